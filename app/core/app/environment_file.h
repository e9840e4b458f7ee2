#pragma once

#include <QHash>
#include <QString>

// Values of the installation's environment file (KEY=VALUE lines).
class EnvironmentFile {
public:
    static EnvironmentFile &instance();

    // Loads the file; false with the reason in error when it is missing, unreadable or empty.
    bool load(const QString &path, QString *error = nullptr);
    bool isLoaded() const { return loaded_; }
    QString value(const QString &key, const QString &fallback = {}) const { return values_.value(key, fallback); }
    const QHash<QString, QString> &values() const { return values_; }

    // KEY=VALUE lines; blank lines and # comments skipped; "export " prefixes and matching quotes removed.
    static QHash<QString, QString> parse(const QString &text);

private:
    bool loaded_ = false;
    QHash<QString, QString> values_;
};
