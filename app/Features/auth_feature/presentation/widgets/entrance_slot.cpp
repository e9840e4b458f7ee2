/*
 * Animates a child widget into place from a progress value that the caller drives through
 * setProgress. Each call eases the progress separately for opacity and for position, then sets the
 * child's geometry by hand. The slot has no layout, so it forwards the child's size hints and
 * places the child again on resize or layout requests.
 */
#include "Features/auth_feature/presentation/widgets/entrance_slot.h"

#include "core/widgets/animation_curves.h"

#include <QEasingCurve>
#include <QEvent>
#include <QGraphicsOpacityEffect>

EntranceSlot::EntranceSlot(QWidget *part, double slideFrom, Interval slide, Interval fade, QWidget *parent)
    : QWidget(parent), part_(part), slideFrom_(slideFrom), slide_(slide), fade_(fade) {
    // Reparenting gives the slot ownership of the part.
    part_->setParent(this);
    setSizePolicy(part_->sizePolicy());
    setProgress(0.0);
}

double EntranceSlot::easeOutWithin(double progress, Interval interval) {
    static const QEasingCurve curve(QEasingCurve::OutQuad);
    return curves::interval(curve, interval.begin, interval.end, progress);
}

void EntranceSlot::setProgress(double progress) {
    progress_ = progress;
    const double opacity = easeOutWithin(progress, fade_);
    if (opacity >= 1.0) {
        // Steady state draws directly: an effect renders through an off-screen image.
        if (opacity_)
            part_->setGraphicsEffect(nullptr);
    } else {
        // Removing an effect from the widget deletes it, and the QPointer then becomes null.
        // Progress may therefore fall again after reaching the end, and a new effect is made here.
        if (!opacity_) {
            opacity_ = new QGraphicsOpacityEffect(part_);
            part_->setGraphicsEffect(opacity_);
        }
        opacity_->setOpacity(opacity);
    }
    place();
}

void EntranceSlot::place() {
    const double slid = easeOutWithin(progress_, slide_);
    // The offset shrinks to 0 as the slide completes. With slideFrom 0.3, a height of 200 and an
    // eased value of 0.75, the part sits 15 pixels low.
    const int offset = qRound((1.0 - slid) * slideFrom_ * height());
    part_->setGeometry(0, offset, width(), height());
}

QSize EntranceSlot::sizeHint() const { return part_->sizeHint(); }
QSize EntranceSlot::minimumSizeHint() const { return part_->minimumSizeHint(); }
bool EntranceSlot::hasHeightForWidth() const { return part_->hasHeightForWidth(); }
int EntranceSlot::heightForWidth(int width) const { return part_->heightForWidth(width); }

bool EntranceSlot::event(QEvent *event) {
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void EntranceSlot::resizeEvent(QResizeEvent *) { place(); }
