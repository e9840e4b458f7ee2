#pragma once

#include "core/services/shared_pref.h"
#include "support/await_task.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <QCoroTask>

#include <exception>
#include <optional>
#include <stdexcept>

namespace server_test {

using task_test::await;

// A fresh preference store: its own INI file and its own credential-store service name.
inline QString openFreshPreferences(const QTemporaryDir &dir) {
    const QString file = dir.filePath(QStringLiteral("preferences.ini"));
    await(SharedPref::init({file, QStringLiteral("kivora-test-") + QUuid::createUuid().toString(QUuid::Id128)}));
    return file;
}

// The same, in a folder used before: its file is removed once the edits of earlier tests have landed.
inline QString openEmptiedPreferences(const QTemporaryDir &dir) {
    await(SharedPref::preferences().flush());
    QFile::remove(dir.filePath(QStringLiteral("preferences.ini")));
    return openFreshPreferences(dir);
}

} // namespace server_test
