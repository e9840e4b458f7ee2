#include "core/widgets/wheel_safe_combo_box.h"

#include <QWheelEvent>

WheelSafeComboBox::WheelSafeComboBox(QWidget *parent) : QComboBox(parent) {
    // QComboBox's own WheelFocus would also take the focus on a wheel turn over it.
    setFocusPolicy(Qt::StrongFocus);
}

// Ignored, the event goes up to the enclosing scroll area. The open list is a window of its own and takes
// its wheel there.
void WheelSafeComboBox::wheelEvent(QWheelEvent *event) { event->ignore(); }
