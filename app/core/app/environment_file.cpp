/*
 * Reads KEY=VALUE text into a process-wide table. Values are replaced only after the file has
 * opened and proved to hold more than whitespace, so a failed load leaves the earlier values and
 * the loaded flag as they were.
 */
#include "core/app/environment_file.h"

#include <QFile>

EnvironmentFile &EnvironmentFile::instance() {
    static EnvironmentFile file;
    return file;
}

QHash<QString, QString> EnvironmentFile::parse(const QString &text) {
    QHash<QString, QString> values;
    const auto lines = QStringView(text).split(u'\n');
    for (QStringView line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u"export "))
            line = line.mid(7).trimmed();
        const qsizetype eq = line.indexOf(u'=');
        // Drops lines without "=" and lines with an empty key, such as "=x".
        if (eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed().toString();
        QStringView value = line.mid(eq + 1).trimmed();
        // The length check stops a lone quote from counting as both opening and closing quote.
        if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        // A repeated key keeps its last value.
        values.insert(key, value.toString());
    }
    return values;
}

kivora::Result<> EnvironmentFile::load(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return kivora::Failure(QStringLiteral("%1: %2").arg(path, file.errorString()));
    const QString text = QString::fromUtf8(file.readAll());
    if (text.trimmed().isEmpty())
        return kivora::Failure(QStringLiteral("%1: empty file").arg(path));
    values_ = parse(text);
    loaded_ = true;
    return {};
}
