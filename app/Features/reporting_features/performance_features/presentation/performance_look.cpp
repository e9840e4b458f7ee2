/*
 * Turns the figures of a report into the words, colours and dates shown for them, as free
 * functions that keep no state. Rates are percentages on a 0 to 100 scale, and every bound belongs
 * to the band it opens. Dates go through one reader that accepts both the filter's form and ISO
 * text; the label functions hand back what it cannot read unchanged.
 */
#include "Features/reporting_features/performance_features/presentation/performance_look.h"

#include "Features/crm_features/shared/data/call_time.h"
#include "Features/crm_features/shared/logic/date_range_draft.h"
#include "Features/reporting_features/performance_features/data/performance_models.h"

#include <QStringList>

namespace performance_look {

namespace {
const QColor emerald{0x10, 0xB9, 0x81};
const QColor blue{0x3B, 0x82, 0xF6};
const QColor amber{0xF5, 0x9E, 0x0B};

// Takes the first bound the rate reaches, so the bounds must come in falling order. With 90, 75
// and 60, a rate of 75 is GOOD and 74.9 is FAIR. Zero, a negative rate and NaN fail every test and
// end as NO DATA.
Grade gradeOf(double rate, double excellent, double good, double fair) {
    if (rate >= excellent)
        return {QStringLiteral("EXCELLENT"), emerald};
    if (rate >= good)
        return {QStringLiteral("GOOD"), blue};
    if (rate >= fair)
        return {QStringLiteral("FAIR"), amber};
    if (rate > 0)
        return {QStringLiteral("NEEDS WORK"), red};
    return {QStringLiteral("NO DATA"), QColor()};
}

std::optional<QDateTime> readFilterDate(const QString &text) {
    // The filter's own form first, as a wall-clock time: a local one is invalid where daylight saving starts
    // at midnight.
    if (const std::optional<QDateTime> written = DateRangeDraft::tryParse(text))
        return written;
    // A blank after a ten-character date becomes the T of the ISO form: "2024-03-05 14:00" is read
    // as "2024-03-05T14:00".
    QString iso = text.trimmed();
    if (iso.size() > 10 && iso.at(10) == QLatin1Char(' '))
        iso[10] = QLatin1Char('T');
    // A zoneless ISO time is its wall clock too; a zoned one the moment it names.
    const std::optional<call_time::IsoTime> parsed = call_time::readIso(iso);
    return parsed ? std::optional<QDateTime>(parsed->time) : std::nullopt;
}
} // namespace

Grade inboundGrade(double rate) { return gradeOf(rate, 90, 75, 60); }
Grade outboundGrade(double rate) { return gradeOf(rate, 80, 60, 40); }

QColor medalColour(int rank) {
    switch (rank) {
    case 1:
        return {0xFF, 0xD7, 0x00};
    case 2:
        return {0xC0, 0xC0, 0xC0};
    case 3:
        return {0xCD, 0x7F, 0x32};
    default:
        return {};
    }
}

QColor failRateColour(double rate) { return rate >= 30 ? red : rate >= 15 ? orange : green; }
QColor dropRateColour(double rate) { return rate >= 10 ? red : rate >= 5 ? orange : green; }

QString queueRateText(int64_t answered, int64_t total) {
    return total < 1 ? QStringLiteral("0.0") : QString::number(double(answered) / double(total) * 100.0, 'f', 1);
}

// The colour follows the rounded figure, so it agrees with what is on screen: 2399 of 3000 is
// 79.97, shows as "80.0" and is green. Text that is not a number counts as 0 and is red.
QColor queueRateColour(const QString &rateText) {
    bool read = false;
    double rate = rateText.toDouble(&read);
    if (!read)
        rate = 0;
    return rate >= 80 ? green : rate >= 60 ? orange : red;
}

// Seconds are dropped once there is a full hour: 3725 gives "1h 2m talk time". Zero gives "0s talk
// time".
QString talkTimeText(int64_t seconds) {
    const int64_t hours = seconds / 3600;
    const int64_t minutes = seconds % 3600 / 60;
    const int64_t rest = seconds % 60;
    if (hours > 0)
        return QStringLiteral("%1h %2m talk time").arg(hours).arg(minutes);
    if (minutes == 0)
        return QStringLiteral("%1s talk time").arg(rest);
    return QStringLiteral("%1m %2s talk time").arg(minutes).arg(rest);
}

QString dateRangeLabel(const QString &range) {
    // The blanks around the hyphen belong to the separator, so the hyphens inside a date do not
    // split it.
    const QStringList ends = range.split(QStringLiteral(" - "));
    if (ends.size() != 2)
        return range;
    const std::optional<QDateTime> from = readFilterDate(ends[0]);
    const std::optional<QDateTime> to = readFilterDate(ends[1]);
    if (!from || !to)
        return range;
    return from->toString(QStringLiteral("d/M/yyyy")) + QStringLiteral(" - ") +
           to->toString(QStringLiteral("d/M/yyyy"));
}

QString shortDate(const QString &date) {
    QDate day = QDate::fromString(date.left(10), Qt::ISODate);
    // Longer text has to read as a whole. Otherwise a good date followed by unreadable characters
    // would pass on its first ten; here the day becomes invalid and the text is returned as it
    // came.
    if (date.size() > 10) {
        const std::optional<QDateTime> moment = readFilterDate(date);
        day = moment ? moment->date() : QDate();
    }
    return day.isValid() ? day.toString(QStringLiteral("d/M")) : date;
}

std::optional<QString> panelDateText(const std::optional<QDateTime> &date) {
    if (!date)
        return std::nullopt;
    return date->toString(QStringLiteral("yyyy-M-d HH:mm:ss"));
}

QString percentText(double value, int decimals) { return QString::number(value, 'f', decimals) + QLatin1Char('%'); }

QString countWithShare(int64_t count, int64_t total, int decimals) {
    const double share = total < 1 ? 0 : double(count) / double(total) * 100.0;
    return QStringLiteral("%1 (%2)").arg(count).arg(percentText(share, decimals));
}

int64_t wholeNumber(const std::optional<QString> &text) { return performance::wholeCount(text); }

} // namespace performance_look
