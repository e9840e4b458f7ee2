#pragma once

#include <QString>

// Phone numbers, extensions, e-mail addresses, web addresses and file paths read left to right in both
// languages. Set in right-to-left text as they are, a leading "+" or "/" takes the paragraph's direction and
// moves to the other end ("+971556667788" shows as "971556667788+"), and groups of digits swap places. A
// value wrapped in a left-to-right isolate keeps its own order wherever it stands and leaves the order of the
// text around it alone. The isolate is for showing only: a value that is sent, dialled, copied or opened is
// the plain one.

// value between a left-to-right isolate (U+2066) and its end (U+2069). Empty stays empty; a value that is
// one isolate already is returned as it is.
QString ltrIsolated(const QString &value);
// value between a first-strong isolate (U+2068) and its end: for a value that is a name or a number, whichever
// the server sent. A name keeps the direction of its own script, and a number, having none, reads left to
// right. Empty stays empty.
QString firstStrongIsolated(const QString &value);
// text without any directional isolate mark (U+2066 to U+2069): what it says, for the clipboard or a field.
QString withoutIsolates(QString text);
