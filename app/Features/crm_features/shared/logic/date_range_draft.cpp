/*
 * Holds a date range while it is edited and turns it into two ordered texts. The constructor reads
 * the initial texts or falls back to today, the presets and setters rebuild the two ends, and
 * result sorts and formats them. Each end they build goes through wallClock, so the ends share one
 * time basis and compare as written. The include-time flag decides whether newly chosen days keep
 * the times already set.
 */
#include "Features/crm_features/shared/logic/date_range_draft.h"

#include <QStringList>

namespace {

QDateTime dayStart(QDate day) { return DateRangeDraft::wallClock(day, QTime(0, 0)); }
// The last whole second of the day, as the API format carries nothing finer.
QDateTime dayEnd(QDate day) { return DateRangeDraft::wallClock(day, QTime(23, 59, 59)); }

} // namespace

// Month and day are not padded: 5 January 2026 at 09:12 is "2026-1-5 09:12:00".
const QString &DateRangeDraft::apiFormat() {
    static const QString format = QStringLiteral("yyyy-M-d HH:mm:ss");
    return format;
}

// UTC serves only as a carrier: it has no daylight-saving gaps, so every time of day exists.
QDateTime DateRangeDraft::wallClock(QDate day, QTime time) { return QDateTime(day, time, Qt::UTC); }

std::optional<QDateTime> DateRangeDraft::tryParse(const std::optional<QString> &text) {
    if (!text || text->isEmpty())
        return std::nullopt;
    // The day and the time are read apart: a local date-time would be invalid in a daylight-saving gap.
    static const QList<std::pair<QString, QString>> patterns{{QStringLiteral("yyyy-M-d"), QStringLiteral("HH:mm:ss")},
                                                             {QStringLiteral("yyyy-MM-dd"), QStringLiteral("HH:mm:ss")},
                                                             {QStringLiteral("yyyy-MM-dd"), QString()},
                                                             {QStringLiteral("yyyy-M-d"), QString()}};
    // Two spaces between day and time make three parts, which no pattern accepts.
    const QStringList parts = text->trimmed().split(QLatin1Char(' '));
    for (const auto &[dayPattern, timePattern] : patterns) {
        // This check also guards parts[1] below, which exists only when there are two parts.
        if (parts.size() != (timePattern.isEmpty() ? 1 : 2))
            continue;
        const QDate day = QDate::fromString(parts[0], dayPattern);
        const QTime time = timePattern.isEmpty() ? QTime(0, 0) : QTime::fromString(parts[1], timePattern);
        if (day.isValid() && time.isValid())
            return wallClock(day, time);
    }
    return std::nullopt;
}

DateRangeDraft::DateRangeDraft(const std::optional<QString> &initialStart, const std::optional<QString> &initialEnd,
                               std::optional<QDateTime> maxDate, const QDateTime &now)
    : start_(tryParse(initialStart).value_or(dayStart(now.date()))),
      end_(tryParse(initialEnd).value_or(dayEnd(now.date()))), maxDate_(std::move(maxDate)) {
    // Seconds of the end are ignored, so an end at 23:59:00 still counts as a whole day and keeps
    // its text until something changes it.
    const bool wholeDays = start_.time() == QTime(0, 0) && end_.time().hour() == 23 && end_.time().minute() == 59;
    includeTime_ = !wholeDays;
}

// Leaves includeTime_ as it is; with times on, a later setDays keeps the preset's 00:00:00 and
// 23:59:59.
void DateRangeDraft::applyPreset(Preset preset, const QDateTime &now) {
    const QDate today = now.date();
    switch (preset) {
    case Preset::today:
        start_ = dayStart(today);
        end_ = dayEnd(today);
        break;
    case Preset::yesterday:
        start_ = dayStart(today.addDays(-1));
        end_ = dayEnd(today.addDays(-1));
        break;
    case Preset::last7:
        // Today is one of the seven days, hence 6 back: on 10 March the range starts on 4 March.
        start_ = dayStart(today.addDays(-6));
        end_ = dayEnd(today);
        break;
    case Preset::last30:
        start_ = dayStart(today.addDays(-29));
        end_ = dayEnd(today);
        break;
    case Preset::thisMonth:
        start_ = dayStart(QDate(today.year(), today.month(), 1));
        // The month's last day may lie after today; only maxDate_ shortens it.
        end_ = dayEnd(QDate(today.year(), today.month(), today.daysInMonth()));
        break;
    case Preset::allTime:
        start_ = dayStart(QDate(2023, 4, 1));
        end_ = dayEnd(today);
        break;
    }
    if (maxDate_) {
        // Rebuilt from the day alone, so the time and zone of maxDate_ do not matter. With 10
        // January as the limit, this month's end moves from 31 January to 10 January 23:59:59.
        const QDateTime cap = dayEnd(maxDate_->date());
        if (end_ > cap)
            end_ = cap;
        if (start_ > cap)
            start_ = cap;
    }
}

QDateTime DateRangeDraft::calendarLastDay(const QDateTime &now) const {
    return maxDate_ ? dayEnd(maxDate_->date()) : now.addSecs(24 * 3600);
}

// The days may come in either order; result sorts the ends.
void DateRangeDraft::setDays(QDate first, QDate last) {
    start_ = includeTime_ ? wallClock(first, start_.time()) : dayStart(first);
    end_ = includeTime_ ? wallClock(last, end_.time()) : dayEnd(last);
}

void DateRangeDraft::setIncludeTime(bool include) {
    includeTime_ = include;
    // Switching off drops the times for good: switching on again starts from 00:00:00 and
    // 23:59:59.
    if (!include) {
        start_ = dayStart(start_.date());
        end_ = dayEnd(end_.date());
    }
}

void DateRangeDraft::setStartTime(int hour, int minute) { start_ = wallClock(start_.date(), QTime(hour, minute, 0)); }

// Second 59 includes the whole chosen minute: 17:30 becomes 17:30:59.
void DateRangeDraft::setEndTime(int hour, int minute) { end_ = wallClock(end_.date(), QTime(hour, minute, 59)); }

std::pair<QString, QString> DateRangeDraft::result() const {
    // Only the output is swapped; the draft's ends stay as edited. On one day, start 18:00:00 and
    // end 09:15:59 come out as 09:15:59 to 18:00:00.
    const bool swapped = end_ < start_;
    const QDateTime &first = swapped ? end_ : start_;
    const QDateTime &last = swapped ? start_ : end_;
    return {first.toString(apiFormat()), last.toString(apiFormat())};
}
