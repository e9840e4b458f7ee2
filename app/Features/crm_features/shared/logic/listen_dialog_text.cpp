/*
 * Turns optional call data into the display strings of a recording dialog and the default name of
 * a saved recording, with missing values ending in a neutral text instead of an error, and hands
 * date parsing and the MIME lookup to the two shared helpers.
 */
#include "Features/crm_features/shared/logic/listen_dialog_text.h"

#include "Features/crm_features/shared/logic/call_list_format.h"
#include "Features/crm_features/shared/logic/recording_files.h"

#include <QLocale>
#include <QStringList>

namespace listen_dialog_text {

QString hmsPretty(const std::optional<QString> &text) {
    if (!text || text->isEmpty())
        return QStringLiteral("0s");
    const QStringList parts = text->split(QLatin1Char(':'));
    if (parts.size() < 2)
        return *text;
    // All parts are checked before any is used, since toInt gives 0 on failure and "1:xx" would
    // otherwise read "1m 0s".
    for (const QString &part : parts) {
        bool ok = false;
        part.toInt(&ok);
        if (!ok)
            return *text;
    }
    // Parts count from the end, so "65:07" has no hours and gives "65m 7s"; minutes are not
    // carried over.
    const int hours = parts.size() >= 3 ? parts.at(parts.size() - 3).toInt() : 0;
    const int minutes = parts.at(parts.size() - 2).toInt();
    const int seconds = parts.last().toInt();
    if (hours > 0)
        return QStringLiteral("%1h %2m %3s").arg(hours).arg(minutes).arg(seconds);
    if (minutes > 0)
        return QStringLiteral("%1m %2s").arg(minutes).arg(seconds);
    return QStringLiteral("%1s").arg(seconds);
}

QString formatDateTime(const std::optional<QString> &iso) {
    if (!iso || iso->isEmpty())
        return {};
    return call_list_format::dateTime(iso, QStringLiteral("MMM d, yyyy • h:mm AP"));
}

QString headerSubtitle(const std::optional<QString> &agent, const std::optional<QString> &callTimeIso) {
    const QString date = formatDateTime(callTimeIso);
    if (!agent || agent->isEmpty())
        return date;
    return date.isEmpty() ? *agent : *agent + QStringLiteral("  •  ") + date;
}

QString extensionForMime(const std::optional<QString> &mimeType) {
    return recording_files::extensionForMime(mimeType.value_or(QString()));
}

QString suggestedFileName(const QDateTime &now, const std::optional<QString> &mimeType) {
    QString stamp = now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Windows forbids colons in file names; the extension's own dot is added afterwards and so
    // survives.
    stamp.replace(QLatin1Char(':'), QLatin1Char('-')).replace(QLatin1Char('.'), QLatin1Char('-'));
    return QStringLiteral("call_recording_") + stamp + QLatin1Char('.') + extensionForMime(mimeType);
}

} // namespace listen_dialog_text
