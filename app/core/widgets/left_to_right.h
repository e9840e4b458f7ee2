#pragma once

class QAction;
class QIcon;
class QLineEdit;
class QWidget;

// A field or a selectable label that shows a value alone (a phone number, an e-mail address, a domain)
// cannot carry directional isolates: they would reach what is typed, sent or copied. Such a widget reads
// left to right in both languages instead, and keeps its text on the side where the page starts reading:
// the right in Arabic. Takes QLineEdit and QLabel, whose alignment follows later changes of language; any other
// widget (a field with its icon and chip) only turns left to right.
void keepLeftToRight(QWidget *widget);

// An icon at the start of a field kept left to right, on the side where the page starts reading: the field's
// leading side in English, its trailing side in Arabic, as the other fields of the page have theirs.
QAction *addPageLeadingIcon(QLineEdit *field, const QIcon &icon);
