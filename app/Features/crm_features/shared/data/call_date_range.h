#pragma once

#include <QString>

#include <optional>

// The "daterange" text of a call-list request: "start - end", only when both ends are given.
inline std::optional<QString> callDateRange(const std::optional<QString> &start, const std::optional<QString> &end) {
    if (!start || !end)
        return std::nullopt;
    return *start + QStringLiteral(" - ") + *end;
}
