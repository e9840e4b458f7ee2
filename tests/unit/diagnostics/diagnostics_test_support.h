/*
 * Gives the diagnostics tests a data folder of their own, plus helpers to read and write whole
 * files there.
 */
#pragma once

#include "core/app/app_paths.h"
#include "support/await_task.h"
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

using task_test::await;

// Points the application-support folder at a fresh temporary folder for one test.
class TemporaryAppData {
public:
    TemporaryAppData() {
        AppPaths::applyApplicationIdentity();
        // Must happen before the code under test looks up its folders; child processes started
        // afterwards can inherit the variable too.
        qputenv("XDG_DATA_HOME", dir_.path().toUtf8());
    }
    QString supportFolder() const { return AppPaths::applicationSupportDirectory(); }
    QString logFolder() const { return supportFolder() + QStringLiteral("/kivora_logs"); }
    QString crashFolder() const { return AppPaths::crashDirectory(); }

private:
    QTemporaryDir dir_;
};

// A file that cannot be opened reads as empty.
inline QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces old content; a short write throws as well.
inline void writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
}
