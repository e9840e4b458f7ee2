#pragma once

#include <QString>

class QWidget;

// A performance page text from the language tables under key; the English text when no table serves context
// or the table has no such key.
QString performanceText(const QWidget *context, const char *key, const char *english);
