#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>

// The grades, status colours and texts both performance pages derive from their figures.
namespace performance_look {

inline const QColor accent{0x5F, 0xB1, 0x41};
inline const QColor green{0x38, 0x8E, 0x3C};
inline const QColor orange{0xF5, 0x7C, 0x00};
inline const QColor red{0xD3, 0x2F, 0x2F};

struct Grade {
    QString text;
    QColor colour; // invalid for "NO DATA": the caller's secondary text colour
};

// Inbound answer rate: 90 / 75 / 60 / above 0.
Grade inboundGrade(double rate);
// Outbound connect rate: 80 / 60 / 40 / above 0.
Grade outboundGrade(double rate);

// Gold, silver and bronze for ranks 1 to 3; invalid beyond.
QColor medalColour(int rank);

// Fail rate: at least 30 red, at least 15 orange, else green.
QColor failRateColour(double rate);
// Drop rate: at least 10 red, at least 5 orange, else green.
QColor dropRateColour(double rate);
// A queue's answer rate as shown with one decimal ("0.0" without calls), and its colour read back from that
// text: at least 80 green, at least 60 orange, else red.
QString queueRateText(int64_t answered, int64_t total);
QColor queueRateColour(const QString &rateText);

// "1h 2m talk time", "2m 5s talk time", "59s talk time".
QString talkTimeText(int64_t seconds);

// "yyyy-MM-dd HH:mm:ss - yyyy-MM-dd HH:mm:ss" as "d/M/yyyy - d/M/yyyy"; the text unchanged when it does not
// read that way.
QString dateRangeLabel(const QString &range);
// An ISO date or date-time as "d/M"; the text unchanged when it does not read.
QString shortDate(const QString &date);
// The date panel's "yyyy-M-d HH:mm:ss" form of a filter date.
std::optional<QString> panelDateText(const std::optional<QDateTime> &date);

// A count with its share of total, as "5 (25.0%)"; the share is 0 when total is below 1.
QString countWithShare(int64_t count, int64_t total, int decimals);
// A whole number read leniently from the text the server sent (none when absent or not a whole number).
int64_t wholeNumber(const std::optional<QString> &text);
QString percentText(double value, int decimals);

} // namespace performance_look
