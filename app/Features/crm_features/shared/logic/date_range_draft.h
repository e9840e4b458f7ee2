#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>

// The range being edited in the date-range panel: two ends as local wall-clock times, in either order while
// editing, and whether times of day are used. Hands back the ordered range as two texts in the API date format.
//
// The ends are kept as wall-clock values (a date and a time in a zone-free QDateTime), never as local instants:
// where daylight saving starts at midnight (Asia/Beirut, Africa/Cairo, America/Havana, ...) that day has no
// local 00:00:00, Qt 6.4 makes such a local QDateTime invalid, and its text comes out empty.
class DateRangeDraft {
public:
    enum class Preset { today, yesterday, last7, last30, thisMonth, allTime };

    // "yyyy-M-d HH:mm:ss": what the panel takes and gives, and what the call lists send.
    static const QString &apiFormat();
    // The API format, "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd" and "yyyy-M-d", in that order; none for none,
    // the empty text or a text none of them reads. The result is a wall-clock value (see wallClock).
    static std::optional<QDateTime> tryParse(const std::optional<QString> &text);
    // A day and a time as written, valid on every day in every zone; its date(), time() and toString() give
    // them back unchanged. Not an instant: never convert it to another zone.
    static QDateTime wallClock(QDate day, QTime time);
    // The first day the calendar offers.
    static QDate firstCalendarDay() { return QDate(2023, 1, 1); }

    // An unreadable start is today at 00:00:00, an unreadable end today at 23:59:59; times are off exactly
    // when the start is at midnight and the end at 23:59 (any second).
    DateRangeDraft(const std::optional<QString> &initialStart, const std::optional<QString> &initialEnd,
                   std::optional<QDateTime> maxDate, const QDateTime &now);

    const QDateTime &start() const { return start_; }
    const QDateTime &end() const { return end_; }
    bool includeTime() const { return includeTime_; }

    // A preset from now, each end capped at the day of maxDate, 23:59:59.
    void applyPreset(Preset preset, const QDateTime &now);
    // The calendar's last day: the day of maxDate, else now + 24 hours.
    QDateTime calendarLastDay(const QDateTime &now) const;
    // The days chosen on the calendar, keeping the ends' times while times are used, else whole days.
    void setDays(QDate first, QDate last);
    // Off puts both ends on whole days; on keeps them.
    void setIncludeTime(bool include);
    // Hour and minute of an end on the same day; the start at second 0, the end at second 59.
    void setStartTime(int hour, int minute);
    void setEndTime(int hour, int minute);

    // The earlier end first, both in the API format.
    std::pair<QString, QString> result() const;

private:
    QDateTime start_;
    QDateTime end_;
    bool includeTime_ = false;
    std::optional<QDateTime> maxDate_;
};
