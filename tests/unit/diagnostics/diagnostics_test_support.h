#pragma once

#include "core/app/app_paths.h"
#include "support/stdout_capture.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cstdio>
#include <optional>
#include <stdexcept>
#include <unistd.h>

// Awaits a task from a plain test function, running the event loop meanwhile.
template <typename T>
T await(QCoro::Task<T> task, int timeoutMs = 5000) {
    std::optional<T> out;
    bool done = false;
    [](QCoro::Task<T> t, std::optional<T> &o, bool &d) -> QCoro::Task<void> {
        o = co_await std::move(t);
        d = true;
    }(std::move(task), out, done);
    QDeadlineTimer deadline(timeoutMs);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!done)
        throw std::runtime_error("timed out");
    return *out;
}

inline void await(QCoro::Task<void> task, int timeoutMs = 5000) {
    bool done = false;
    [](QCoro::Task<void> t, bool &d) -> QCoro::Task<void> {
        co_await std::move(t);
        d = true;
    }(std::move(task), done);
    QDeadlineTimer deadline(timeoutMs);
    while (!done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!done)
        throw std::runtime_error("timed out");
}

// Points the application-support folder at a fresh temporary folder for one test.
class TemporaryAppData {
public:
    TemporaryAppData() {
        AppPaths::applyApplicationIdentity();
        qputenv("XDG_DATA_HOME", dir_.path().toUtf8());
    }
    QString supportFolder() const { return AppPaths::applicationSupportDirectory(); }
    QString logFolder() const { return supportFolder() + QStringLiteral("/kivora_logs"); }
    QString crashFolder() const { return AppPaths::crashDirectory(); }

private:
    QTemporaryDir dir_;
};

inline QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}
