#pragma once

#include <QWidget>

// The nearest T provided above widget: the widget itself or an ancestor, or an object of type T
// that the widget or an ancestor owns as a direct child. nullptr when there is none.
// dynamic_cast, so holders need no Q_OBJECT of their own to be found.
template <typename T>
T *findAbove(const QWidget *widget) {
    for (QWidget *w = const_cast<QWidget *>(widget); w; w = w->parentWidget()) {
        if (auto *self = dynamic_cast<T *>(w))
            return self;
        for (QObject *child : w->children()) {
            if (auto *owned = dynamic_cast<T *>(child))
                return owned;
        }
    }
    return nullptr;
}
