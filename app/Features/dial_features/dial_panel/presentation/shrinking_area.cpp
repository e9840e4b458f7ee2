/*
 * Lets a call view's content shrink to its layout's minimum height and scroll below that.
 * ShrinkingArea wraps the content in a LeastHeightPage, whose height for a width sets how far the
 * content can give way.
 */
#include "Features/dial_features/dial_panel/presentation/shrinking_area.h"

#include <QResizeEvent>
#include <QVBoxLayout>

LeastHeightPage::LeastHeightPage(QWidget *parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 0, 0, 0);
}

void LeastHeightPage::setContent(QWidget *content) {
    if (content_ == content)
        return;
    if (content_) {
        column_->removeWidget(content_);
        // Taken out of the layout, the widget is still a child of the page and would stay visible
        // at its old place.
        content_->hide();
    }
    content_ = content;
    if (content_)
        column_->addWidget(content_);
}

int LeastHeightPage::heightForWidth(int width) const { return column_->totalMinimumHeightForWidth(width); }

ShrinkingArea::ShrinkingArea(const QString &name, QWidget *content, QWidget *parent) : QScrollArea(parent) {
    setObjectName(name);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Ignored vertically, so the content's size hint cannot push the neighbouring parts.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    // Keys typed during a call are the view's (DTMF): a click in the area must not take them.
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *page = new LeastHeightPage;
    page->setContent(content);
    setWidget(page);
}

void ShrinkingArea::resizeEvent(QResizeEvent *event) {
    const bool room = event->size().height() >= leastUseful;
    // The policy and page visibility are settled before the base class handles the new size;
    // height 39 shows nothing, 40 shows the page.
    setVerticalScrollBarPolicy(room ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    widget()->setVisible(room);
    QScrollArea::resizeEvent(event);
}
