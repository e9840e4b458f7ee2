/*
 * Turns stored sign-in data into the texts and colours the settings show for the agent.
 * ProfileFacts reads names, extension and email with a fallback for each. ConnectionChip takes the
 * presence status while the extension is registered and the connection state otherwise. Both read
 * the preference store on each call and keep nothing between calls.
 */
#include "Features/settings_feature/logic/profile_facts.h"

#include "Features/auth_feature/data/models/login_response.h"
#include "core/services/shared_pref.h"
#include "core/utils/json_utils.h"

namespace {

// Colours are 0xAARRGGBB; the leading FF makes them opaque.
constexpr quint32 chipGreen = 0xFF4CAF50;
constexpr quint32 chipBlue = 0xFF2196F3;
constexpr quint32 chipRed = 0xFFF44336;
constexpr quint32 chipOrange = 0xFFFF9800;

// The fallback replaces only a missing value; a stored empty string is returned as it is.
QString storedProfileText(const char *key, const QString &fallback) {
    return SharedPref::preferences().getString(QString::fromLatin1(key)).value_or(fallback);
}

// The stored status at "currentStatus", or "Available" in green whenever it cannot be read.
ConnectionChip presenceChip() {
    const ConnectionChip available{QStringLiteral("Available"), chipGreen};
    const SharedPref &store = SharedPref::preferences();
    const std::optional<QString> raw = store.getString(QStringLiteral("statuses"));
    if (!raw)
        return available;
    try {
        const std::optional<Json> list = json::tryParse(raw->toStdString());
        const std::int64_t index = store.getInt(QStringLiteral("currentStatus")).value_or(0);
        // The index is checked against the list because the two are stored under separate keys and
        // may disagree: with three statuses, 0 to 2 pass, while 3 or -1 gives "Available".
        if (!list || !list->is_array() || index < 0 || index >= std::int64_t(list->size()))
            return available;
        const Status status = Status::fromJson((*list)[std::size_t(index)]);
        ConnectionChip chip{status.name.value_or(available.text), chipGreen};
        QString hex = status.color.value_or(QString());
        hex.remove(QLatin1Char('#'));
        bool readable = false;
        // The prefix adds full opacity: "#4CAF50" becomes "FF4CAF50". An empty colour would still
        // parse, as plain FF, a fully transparent blue, so emptiness is tested as well. When the
        // colour is unreadable the chip keeps its status name and stays green.
        const qulonglong value = (QStringLiteral("FF") + hex).toULongLong(&readable, 16);
        if (!hex.isEmpty() && readable)
            chip.argb = quint32(value);
        return chip;
    } catch (const std::exception &) {
        // Status data of an unexpected shape can throw while being read; the chip then falls back
        // as a whole, not only its colour.
        return available;
    }
}

} // namespace

ProfileFacts ProfileFacts::read(const QString &userFallback) {
    const QString first = storedProfileText("firstName", userFallback);
    const QString last = storedProfileText("lastName", QString());
    ProfileFacts facts;
    // Trimming removes the joining space when one part is empty: "Ada" without a last name gives
    // "Ada".
    facts.name = (first + QLatin1Char(' ') + last).trimmed();
    if (facts.name.isEmpty())
        facts.name = userFallback;
    // "Ada" and "Lovelace" give "AL". Without a stored first name the initial comes from
    // userFallback; "U" appears only when that text is empty too.
    facts.initials = (first.isEmpty() ? QStringLiteral("U") : first.left(1).toUpper()) + last.left(1).toUpper();
    facts.extension = storedProfileText("sipExtension", QStringLiteral("---"));
    facts.email = storedProfileText("email", QString());
    return facts;
}

ConnectionChip ConnectionChip::of(bool registered, SipConnectionStatus status) {
    // Registration decides first: while registered, the status argument is not looked at.
    if (registered)
        return presenceChip();
    switch (status) {
    case SipConnectionStatus::connecting:
        return {QStringLiteral("Connecting"), chipBlue};
    case SipConnectionStatus::failed:
        return {QStringLiteral("Failed"), chipRed};
    case SipConnectionStatus::connectionLost:
        return {QStringLiteral("Connection Lost"), chipRed};
    case SipConnectionStatus::disconnected:
    // Connected without being registered still shows "Offline", since the extension is not signed
    // on.
    case SipConnectionStatus::connected:
        break;
    }
    return {QStringLiteral("Offline"), chipOrange};
}
