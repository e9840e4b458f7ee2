#pragma once

#include <QString>

// The dial view's number editing as plain text rules, apart from the field that shows them.
namespace number_entry {

// What the number field accepts: ASCII digits, "+", "*" and "#".
bool isDialCharacter(QChar c);

// Clipboard text as a number to dial: Arabic-Indic digits become ASCII ones, everything but digits,
// "+", "*" and "#" goes, then, for a plain number without "*" or "#", the country prefixes give way
// to a leading 0 ("+20…", "20…", "0020…"). Empty when nothing is left to insert.
QString normalisePastedNumber(const QString &clipboard);

// A field's text after an edit, with the caret where it stands afterwards.
struct FieldEdit {
    QString text;
    int caret = 0;
    bool operator==(const FieldEdit &) const = default;
};

// The selection of a field: [start, end) with end == start for a bare caret.
struct FieldSelection {
    int start = 0;
    int end = 0;
};

// pasted replaces the selection (at a bare caret it is inserted there); into an empty field it
// becomes the whole text. The caret ends right after it.
FieldEdit insertPasted(const QString &text, FieldSelection selection, const QString &pasted);

// The on-screen backspace: a selected range goes; a caret removes the character before it; a caret
// at the very start removes the last character, so repeated presses keep shortening the number.
FieldEdit backspace(const QString &text, FieldSelection selection);

} // namespace number_entry
