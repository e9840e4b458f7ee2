#pragma once

#include <QString>

class QWidget;

// Names, statuses and messages from the server or a caller are shown as they are, never as markup: a
// lead named "<img src=…>" must not load a picture or change the layout.

// A tooltip that shows text literally. QToolTip renders anything that looks like markup, and an escaped
// text is read as markup only when it happens to contain "&lt;", so the text is always wrapped as rich
// text. Empty text stays empty (no tooltip).
QString plainToolTip(const QString &text);
// Sets widget's tooltip to text, shown literally.
void setPlainToolTip(QWidget *widget, const QString &text);
