#pragma once

#include <QWidget>

// Hides a view at once and deletes it once control is back in the event loop: the view may be the
// one whose signal led here (a button in a panel that the click rebuilds).
inline void disposeLater(QWidget *view) {
    if (!view)
        return;
    view->hide();
    view->deleteLater();
}
