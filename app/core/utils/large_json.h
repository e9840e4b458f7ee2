#pragma once

#include "core/utils/json_utils.h"

#include <QByteArray>

#include <optional>

// Large answers (the dashboard and the performance reports) are parsed with simdjson and handed to their
// readers as the same ordered Json tree that json::tryParse gives, so the readers and their strict rules stay
// as they are. Measured on a 2.4 MB report: nlohmann's own parser 54–60 ms, simdjson plus building the tree
// 10 ms. Text simdjson refuses (malformed, an integer beyond 64 bits) goes to nlohmann's parser, which then
// decides, so both give the same tree or the same refusal. A pure function: safe on a worker thread.
namespace json {

std::optional<Json> tryParseLarge(const QByteArray &text);

} // namespace json
