/*
 * Keeps the whole text in full_ and cuts it afresh on each new text and resize, so widening the
 * label brings letters back.
 */
#include "Features/dial_features/dial_panel/presentation/elided_label.h"

#include "core/widgets/least_elided_width.h"

ElidedLabel::ElidedLabel(QWidget *parent) : QLabel(parent) { setTextFormat(Qt::PlainText); }

void ElidedLabel::setFullText(const QString &text) {
    full_ = text;
    // The minimum width is worked out from the full text, so the layout has to ask for it again.
    updateGeometry();
    elide();
}

QSize ElidedLabel::minimumSizeHint() const {
    // Never squeezed to the ellipsis alone: a letter of the name or number stays.
    const QMargins margins = contentsMargins();
    return {leastElidedWidth(fontMetrics(), full_) + margins.left() + margins.right() + 2 * margin(),
            QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent *event) {
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide() { setText(fontMetrics().elidedText(full_, Qt::ElideRight, qMax(0, width()))); }
