#pragma once

#include "libs/base/result.h"

#include <QHash>
#include <QString>

// Values of the installation's environment file (KEY=VALUE lines).
class EnvironmentFile {
public:
    static EnvironmentFile &instance();

    // Loads the file; fails with the reason when it is missing, unreadable or empty.
    kivora::Result<> load(const QString &path);
    bool isLoaded() const { return loaded_; }
    QString value(const QString &key, const QString &fallback = {}) const { return values_.value(key, fallback); }
    const QHash<QString, QString> &values() const { return values_; }

    // KEY=VALUE lines; blank lines and # comments skipped; "export " prefixes and matching quotes removed.
    static QHash<QString, QString> parse(const QString &text);

private:
    bool loaded_ = false;
    QHash<QString, QString> values_;
};
