#pragma once

#include <QString>

#include <exception>

// How a thrown value that is no std::exception reads in diagnostics.
inline const QString nonStandardErrorText = QStringLiteral("non-standard exception");

// The message of a caught error for a console line; fallback when it carries none.
QString errorText(std::exception_ptr error, const QString &fallback = QStringLiteral("unknown error"));
// The message of a caught standard exception.
inline QString errorText(const std::exception &error) { return QString::fromUtf8(error.what()); }
