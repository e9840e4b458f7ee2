/*
 * Lays a fixed set of widgets out in rows chosen by the available width, and fades a page in. The
 * constructor and every resize ask the chooser for an arrangement index; place() rebuilds the row
 * layouts for it, on a resize only when the index differs from current_. The pieces themselves
 * outlive each rebuild and are merely shown or hidden.
 */
#include "Features/reporting_features/shared/presentation/report_layout.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

ResponsiveReportGrid::ResponsiveReportGrid(QList<QWidget *> pieces, QList<Arrangement> arrangements, Chooser choose,
                                           int spacing, QWidget *parent)
    : QWidget(parent), pieces_(std::move(pieces)), arrangements_(std::move(arrangements)), choose_(std::move(choose)),
      spacing_(spacing), column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(spacing);
    for (QWidget *piece : pieces_)
        piece->setParent(this);
    // width() is read before a parent layout has sized the grid, so this choice may be
    // provisional; resizeEvent() corrects it.
    place(choose_(width()));
}

void ResponsiveReportGrid::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const int wanted = choose_(event->size().width());
    if (wanted != current_)
        place(wanted);
}

void ResponsiveReportGrid::place(int index) {
    current_ = index;
    // takeAt() hands over the items. Deleting a widget's layout item leaves the widget alive, so
    // the pieces can be placed again.
    while (QLayoutItem *item = column_->takeAt(0)) {
        if (QLayout *row = item->layout()) {
            while (QLayoutItem *inner = row->takeAt(0))
                delete inner;
        }
        delete item;
    }
    QList<bool> used(pieces_.size(), false);
    // An index out of range yields an empty arrangement, which hides every piece.
    const Arrangement &arrangement = arrangements_.value(index);
    for (const auto &rowPieces : arrangement.rows) {
        auto *row = new QHBoxLayout;
        row->setSpacing(spacing_);
        for (const auto &[piece, share] : rowPieces) {
            used[piece] = true;
            row->addWidget(pieces_[piece], share, arrangement.topAligned ? Qt::AlignTop : Qt::Alignment());
        }
        column_->addLayout(row);
    }
    for (int i = 0; i < pieces_.size(); ++i)
        pieces_[i]->setVisible(used[i]);
}

void fadeInReportPage(QWidget *page) {
    auto *fade = new QGraphicsOpacityEffect(page);
    fade->setOpacity(0);
    page->setGraphicsEffect(fade);
    auto *fadeIn = new QVariantAnimation(page);
    fadeIn->setDuration(600);
    fadeIn->setStartValue(0.0);
    fadeIn->setEndValue(1.0);
    fadeIn->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(fadeIn, &QVariantAnimation::valueChanged, fade,
                     [fade](const QVariant &value) { fade->setOpacity(value.toDouble()); });
    // Replacing the effect also deletes it, and the connection above goes with it because fade is
    // its context object.
    QObject::connect(fadeIn, &QVariantAnimation::finished, page, [page] { page->setGraphicsEffect(nullptr); });
    fadeIn->start(QAbstractAnimation::DeleteWhenStopped);
}
