/*
 * Turns each request, answer and failure into text rows and prints them as a titled box. URLs,
 * headers and bodies pass through the redaction functions before they become rows. Request bodies
 * show at most their keys, while answer bodies keep their unmasked values. Answers and failures
 * that carry a response share the same row builder.
 */
#include "core/networking/request_logger.h"

#include "core/networking/log_redaction.h"
#include "core/utils/print_line.h"

#include <QStringList>

namespace {

constexpr qsizetype boxWidth = 90;

void printBox(const QString &title, const QStringList &rows) {
    printLine(QStringLiteral("╔╣ ") + title);
    // The left border and its space take two columns, leaving 88 for text: a row of 200 characters
    // prints as pieces of 88, 88 and 24. An empty row prints nothing.
    constexpr qsizetype textWidth = boxWidth - 2;
    for (const QString &row : rows) {
        for (qsizetype at = 0; at < row.size(); at += textWidth)
            printLine(QStringLiteral("║ ") + row.mid(at, textWidth));
    }
    // One corner plus 89 bars gives the full width of 90.
    printLine(QStringLiteral("╚") + QString(boxWidth - 1, QChar(0x2550)));
}

QStringList responseRows(const HttpResponse &response) {
    QStringList rows{QStringLiteral("%1 %2").arg(response.statusCode).arg(QString::fromLatin1(response.statusText)),
                     QString::fromUtf8(response.request.method) + QLatin1Char(' ') +
                         redaction::urlForLog(response.request.url)};
    if (!response.headers.empty())
        rows << QStringLiteral("Headers: ") + redaction::headersForLog(response.headers);
    if (!response.body.isEmpty())
        rows << QStringLiteral("Body: ") + redaction::bodyForLog(response.body);
    return rows;
}

QString failureName(HttpFailureKind kind) {
    switch (kind) {
    case HttpFailureKind::connectionTimeout:
        return QStringLiteral("connection timeout");
    case HttpFailureKind::sendTimeout:
        return QStringLiteral("send timeout");
    case HttpFailureKind::receiveTimeout:
        return QStringLiteral("receive timeout");
    case HttpFailureKind::badCertificate:
        return QStringLiteral("bad certificate");
    case HttpFailureKind::badResponse:
        return QStringLiteral("bad response");
    case HttpFailureKind::cancel:
        return QStringLiteral("cancelled");
    case HttpFailureKind::connectionError:
        return QStringLiteral("connection error");
    // Without a default label, the compiler can warn when a new kind is not handled here; a value
    // outside the enum still gets the text below.
    case HttpFailureKind::other:
        break;
    }
    return QStringLiteral("other");
}

} // namespace

void RequestLogger::onRequest(HttpRequest &request) {
    QStringList rows{QString::fromUtf8(request.method) + QLatin1Char(' ') + redaction::urlForLog(request.url)};
    if (!request.headers.empty())
        rows << QStringLiteral("Headers: ") + redaction::headersForLog(request.headers);
    if (request.body && !request.body->isEmpty())
        rows << QStringLiteral("Body: ") + redaction::requestBodyForLog(*request.body);
    printBox(QStringLiteral("Request"), rows);
}

void RequestLogger::onResponse(const HttpResponse &response) {
    printBox(QStringLiteral("Response"), responseRows(response));
}

void RequestLogger::onError(HttpException &failure) {
    QStringList rows{failureName(failure.kind()) + QStringLiteral(": ") + failure.message()};
    // The response rows already name the method and URL, so the request line is added only when no
    // response came, as after a time-out.
    if (failure.response())
        rows << responseRows(*failure.response());
    else
        rows << QString::fromUtf8(failure.request().method) + QLatin1Char(' ') +
                    redaction::urlForLog(failure.request().url);
    printBox(QStringLiteral("Failure"), rows);
}
