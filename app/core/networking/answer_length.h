#pragma once

#include <QtGlobal>

#include <optional>

class QNetworkReply;

// The length an answer declared, when fewer bytes than that arrived: a connection lost half-way can end
// without an error on Qt's side. Nothing for an answer without a declared length, a compressed one (it
// declares its compressed length), the answer to HEAD, nor a 204 or 304.
std::optional<qint64> declaredLengthNotReached(const QNetworkReply &reply, qint64 received);
