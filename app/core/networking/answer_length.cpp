/*
 * Compares the bytes received with the length an HTTP answer declared, to spot a body cut short.
 */
#include "core/networking/answer_length.h"

#include <QNetworkReply>
#include <QNetworkRequest>

std::optional<qint64> declaredLengthNotReached(const QNetworkReply &reply, qint64 received) {
    const QVariant declared = reply.header(QNetworkRequest::ContentLengthHeader);
    if (!declared.isValid() || !reply.rawHeader("content-encoding").isEmpty())
        return std::nullopt;
    // HEAD can also be sent as a custom verb, which operation() does not report as HeadOperation.
    const bool head = reply.operation() == QNetworkAccessManager::HeadOperation ||
                      reply.request().attribute(QNetworkRequest::CustomVerbAttribute).toByteArray() == "HEAD";
    // Answers that never carry a body, whatever length they name.
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Declared 1000 with 400 received gives 1000; with 1000 received it gives nothing.
    if (head || status == 204 || status == 304 || received >= declared.toLongLong())
        return std::nullopt;
    return declared.toLongLong();
}
