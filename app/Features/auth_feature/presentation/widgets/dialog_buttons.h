#pragma once

#include <QColor>
#include <QPushButton>

// Buttons of the sign-in dialogs and sheets.
namespace dialog_buttons {
// Filled in colour with white text.
QPushButton *filled(const QString &text, const QColor &color, QWidget *parent);
// A quiet text or outlined button in the theme's text colour.
QPushButton *quiet(const QString &text, bool dark, bool outlined, QWidget *parent);
} // namespace dialog_buttons
