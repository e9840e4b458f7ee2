#include "core/widgets/chip_strip.h"

#include "core/widgets/sideways_wheel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QScrollBar>

ChipStrip::ChipStrip(const Look &look, QWidget *parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(look.bar);
    scrollSidewaysOnShiftOrAltWheel(this);
    setWidgetResizable(true);
    setFixedHeight(look.height);
    horizontalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:horizontal { height: 6px; background: transparent; }"
                       "QScrollBar::handle:horizontal { background: %1; border-radius: 3px; min-width: 24px; }"
                       "QScrollBar::add-line, QScrollBar::sub-line { width: 0; }")
            .arg(look.handle.name()));
    auto *chips = new QWidget;
    row_ = new QHBoxLayout(chips);
    row_->setContentsMargins(0, 2, 0, 2);
    row_->setSpacing(8);
    setWidget(chips);
    // The page shows through: the viewport and the row paint nothing of their own.
    viewport()->setAutoFillBackground(false);
    chips->setAutoFillBackground(false);
    chips->installEventFilter(this);
}

QSize ChipStrip::sizeHint() const {
    const QWidget *chips = widget();
    const int frame = 2 * frameWidth();
    return {(chips ? chips->sizeHint().width() : 0) + frame, height()};
}

bool ChipStrip::eventFilter(QObject *watched, QEvent *event) {
    // Chips came or went: the line the strip stands on gives it room for them anew.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}
