#include "services/diagnostics/failure_markers.h"

namespace FailureMarkers {

const QStringList &nonFatal() {
    // Where the texts name the UI toolkit or the SIP library, they are Qt's and ours:
    // QBoxLayout is the flexible row/column, QWidget::update the view-state update call,
    // QInputMethod the text-input client, "widget" the word for a view element, and
    // kivora::sip the namespace of the SIP user-agent library.
    static const QStringList markers{
        QStringLiteral("senddtmf"),
        QStringLiteral("rtpsender is null"),
        QStringLiteral("dtmf"),
        QStringLiteral("qboxlayout overflowed"),
        QStringLiteral("a]qboxlayout"),
        QStringLiteral("socketexception"),
        QStringLiteral("connection refused"),
        QStringLiteral("connection reset"),
        QStringLiteral("broken pipe"),
        QStringLiteral("network is unreachable"),
        QStringLiteral("connection closed"),
        QStringLiteral("connection timed out"),
        QStringLiteral("host lookup"),
        QStringLiteral("semaphore timeout"),
        QStringLiteral("websocket"),
        QStringLiteral("kivora::sip"),
        QStringLiteral("registrator"),
        QStringLiteral("socket_transport"),
        QStringLiteral("bad state"),
        QStringLiteral("stream has already been listened"),
        QStringLiteral("stream controller is closed"),
        QStringLiteral("update() called after dispose"),
        QStringLiteral("mounted"),
        QStringLiteral("set editing state"),
        QStringLiteral("no client is set"),
        QStringLiteral("qinputmethod"),
        QStringLiteral("internal consistency error"),
        QStringLiteral("media stream"),
        QStringLiteral("rtc"),
        QStringLiteral("audio"),
        QStringLiteral("speaker"),
        QStringLiteral("layout"),
        QStringLiteral("paint"),
        QStringLiteral("render"),
        QStringLiteral("widget"),
    };
    return markers;
}

const std::vector<FatalMarker> &fatal() {
    // A stack overflow never arrives as a C++ exception (the host's native handler sees it), so it
    // maps to no type.
    static const std::vector<FatalMarker> markers{
        {QStringLiteral("out of memory"),
         {QStringLiteral("std::bad_alloc"), QStringLiteral("std::bad_array_new_length")}},
        {QStringLiteral("stack overflow"), {}},
        {QStringLiteral("null check operator"),
         {QStringLiteral("std::bad_optional_access"), QStringLiteral("std::bad_weak_ptr")}},
        {QStringLiteral("type 'null' is not a subtype"),
         {QStringLiteral("std::bad_cast"), QStringLiteral("std::bad_any_cast"),
          QStringLiteral("std::bad_variant_access"), QStringLiteral("std::bad_typeid")}},
        {QStringLiteral("nosuchmethoderror"), {QStringLiteral("std::bad_function_call")}},
    };
    return markers;
}

QString description(const QString &type, const QString &text) {
    return (type.isEmpty() ? text : type + QStringLiteral(": ") + text).toLower();
}

std::optional<QString> firstNonFatalMarker(const QString &description) {
    for (const QString &marker : nonFatal()) {
        if (description.contains(marker))
            return marker;
    }
    return std::nullopt;
}

bool containsFatalMarker(const QString &description) {
    for (const FatalMarker &marker : fatal()) {
        if (description.contains(marker.text))
            return true;
        for (const QString &type : marker.cppTypes) {
            if (description.contains(type))
                return true;
        }
    }
    return false;
}

} // namespace FailureMarkers
