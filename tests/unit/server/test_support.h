#pragma once

#include "core/services/shared_pref.h"
#include "support/await_task.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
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

} // namespace server_test
