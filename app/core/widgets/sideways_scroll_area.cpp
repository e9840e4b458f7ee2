#include "core/widgets/sideways_scroll_area.h"

#include "core/widgets/sideways_wheel.h"

#include <QEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdlib>

SidewaysScrollArea::SidewaysScrollArea(QWidget *content, QWidget *parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    scrollSidewaysOnShiftOrAltWheel(this);
    setWidgetResizable(true);
    setWidget(content);
    // The page shows through.
    viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    content->installEventFilter(this);
}

bool SidewaysScrollArea::needsBar() const {
    const QWidget *content = widget();
    return content && content->minimumSizeHint().width() > width() - 2 * frameWidth();
}

int SidewaysScrollArea::bandHeight() const {
    const QWidget *content = widget();
    const int rows = content ? content->sizeHint().height() : 0;
    return rows + 2 * frameWidth() + (needsBar() ? horizontalScrollBar()->sizeHint().height() : 0);
}

QSize SidewaysScrollArea::sizeHint() const {
    const QWidget *content = widget();
    return {(content ? content->sizeHint().width() : 0) + 2 * frameWidth(), bandHeight()};
}

QSize SidewaysScrollArea::minimumSizeHint() const { return {horizontalScrollBar()->sizeHint().width(), bandHeight()}; }

bool SidewaysScrollArea::eventFilter(QObject *watched, QEvent *event) {
    // Rows came or went: the page gives the band their height anew.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

void SidewaysScrollArea::resizeEvent(QResizeEvent *event) {
    QScrollArea::resizeEvent(event);
    // Narrowed past the rows' least or widened back: the bar comes or goes, and the band's height with it.
    if (const bool bar = needsBar(); bar != barShown_) {
        barShown_ = bar;
        updateGeometry();
    }
}

void SidewaysScrollArea::wheelEvent(QWheelEvent *event) {
    // Down is the page's, even while the band has yet to grow to rows just added.
    const QPoint angle = event->angleDelta();
    if (std::abs(angle.y()) >= std::abs(angle.x())) {
        event->ignore();
        return;
    }
    QScrollArea::wheelEvent(event);
}
