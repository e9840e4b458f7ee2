/*
 * Covers a window with a dimmed child widget that holds the content. present() sizes and shows it,
 * and a window resize, seen through an event filter, places it again. Barrier clicks, Escape and
 * the content's buttons all end in dismiss(), after which the panel is gone.
 */
#include "Features/auth_feature/presentation/widgets/overlay_panel.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

OverlayPanel::OverlayPanel(QWidget *anchor, QWidget *content, Placement placement)
    : QWidget(anchor->window()), content_(content), placement_(placement) {
    setObjectName(QStringLiteral("overlayPanel"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus);
    content_->setParent(this);
    parentWidget()->installEventFilter(this);
    hide();
}

QList<OverlayPanel *> OverlayPanel::openPanels(const QWidget *widget) {
    QList<OverlayPanel *> panels;
    // Panels are parented to the window itself, so searching direct children is enough.
    for (OverlayPanel *panel : widget->window()->findChildren<OverlayPanel *>(Qt::FindDirectChildrenOnly)) {
        if (panel->isVisible() && !panel->closing_)
            panels << panel;
    }
    return panels;
}

void OverlayPanel::present() {
    place();
    show();
    raise();
    content_->setFocus();
    // Without focus on the content, the panel takes it so that Escape still reaches keyPressEvent.
    if (!content_->hasFocus())
        setFocus();
}

void OverlayPanel::dismiss(bool byButton) {
    if (closing_)
        return;
    // Set before the signal, so a handler that calls dismiss() again returns early and closed() is
    // emitted once. Deletion comes last, through close().
    closing_ = true;
    hide();
    Q_EMIT closed(byButton);
    close();
}

void OverlayPanel::place() {
    setGeometry(parentWidget()->rect());
    const QSize want = content_->sizeHint();
    // Keeps at least 16 pixels free on each side: a window 360 wide allows content up to 328.
    const int width = qMin(want.width(), this->width() - 32);
    const int height = content_->hasHeightForWidth() ? content_->heightForWidth(width) : want.height();
    if (placement_ == Placement::bottom)
        content_->setGeometry((this->width() - width) / 2, this->height() - height, width, height);
    else
        content_->setGeometry((this->width() - width) / 2, (this->height() - height) / 2, width, height);
}

void OverlayPanel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 128));
}

void OverlayPanel::mousePressEvent(QMouseEvent *event) {
    if (!content_->geometry().contains(event->position().toPoint()))
        dismiss(false);
}

void OverlayPanel::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss(false);
        return;
    }
    QWidget::keyPressEvent(event);
}

bool OverlayPanel::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && (event->type() == QEvent::Resize))
        place();
    return QWidget::eventFilter(watched, event);
}
