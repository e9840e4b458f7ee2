/*
 * Awaits overlay tasks for the tests and records their end in an Outcome, and collects the
 * animations and timers beneath a view so that a test can see them go. The test owns the Outcome
 * and must keep it alive until the task has ended, since the coroutine writes through a plain
 * pointer.
 */
#pragma once

#include "core/shell/app_startup.h"

#include <QAbstractAnimation>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <any>
#include <optional>

namespace overlay_test {

// Starts task and records when (and with what) it completes.
template <typename T>
struct Outcome {
    bool done = false;
    std::optional<T> value;
};

inline QCoro::Task<void> watch(QCoro::Task<void> task, Outcome<bool> *outcome) {
    co_await task;
    outcome->done = true;
    outcome->value = true;
}

inline QCoro::Task<void> watch(QCoro::Task<std::any> task, Outcome<std::any> *outcome) {
    std::any result = co_await task;
    outcome->value = result;
    outcome->done = true;
}

inline QCoro::Task<void> ignoreResult(QCoro::Task<std::any> task) {
    std::any result = co_await task;
    Q_UNUSED(result);
}

// Every animation and timer that view owns, to check that none outlives it.
inline QList<QPointer<QObject>> timersOf(const QObject *view) {
    QList<QPointer<QObject>> found;
    for (QAbstractAnimation *animation : view->findChildren<QAbstractAnimation *>())
        found << animation;
    for (QTimer *timer : view->findChildren<QTimer *>())
        found << timer;
    // ClockTimer is matched by its class name in the meta-object, so its header is not needed
    // here.
    for (QObject *object : view->findChildren<QObject *>()) {
        if (object->inherits("ClockTimer"))
            found << object;
    }
    return found;
}

// True for an empty list too, so a test should first check that something was found.
inline bool allGone(const QList<QPointer<QObject>> &objects) {
    return std::all_of(objects.begin(), objects.end(), [](const QPointer<QObject> &p) { return p.isNull(); });
}

} // namespace overlay_test
