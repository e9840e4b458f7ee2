#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Which errors the crash manager treats as fatal, kept as data. Both lists are tested, in order,
// against an error's description in lower case: its type name, ": ", and its text.
namespace FailureMarkers {

// Texts of failures the application survives: network drops, media and UI glitches. Tested first.
const QStringList &nonFatal();

struct FatalMarker {
    QString text;         // the text that marks the failure
    QStringList cppTypes; // the C++ failures of the same kind, as their type names appear
};
const std::vector<FatalMarker> &fatal();

// "std::bad_alloc: std::bad_alloc" for a type and a text.
QString description(const QString &type, const QString &text);

// The first non-fatal marker the description contains.
std::optional<QString> firstNonFatalMarker(const QString &description);
// Whether the description contains a fatal marker; non-fatal markers are not consulted here.
bool containsFatalMarker(const QString &description);

} // namespace FailureMarkers
