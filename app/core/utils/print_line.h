#pragma once

#include <QString>

// One line on standard output. Never pass a secret or a hidden caller number.
void printLine(const QString &line);
