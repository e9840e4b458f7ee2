/*
 * Converts the inbound and outbound traffic answers between JSON and the structs, in both
 * directions. Reading goes through Fields, which wraps one JSON object and gives optional values
 * by key; nested objects and lists are read by small functions, so a bad value deep inside throws
 * out of fromJson and no partly filled response is returned. Writing mirrors this with the orNull
 * and listOrNull helpers, which put null in place of an absent value. Since reading treats null as
 * absent, the written form reads back with the same gaps.
 */
#include "Features/reporting_features/traffic_display/data/traffic_models.h"
#include "core/utils/whole_number.h"

#include <cmath>

namespace traffic {
namespace {

// Reads one object's fields strictly; every reader gives none for an absent or null key.
class Fields {
public:
    // Keeps a reference, so the JSON must outlive this reader. An empty array where an object
    // belongs, such as "data": [], throws too.
    explicit Fields(const Json &object) : object_(object) {
        if (!object.is_object())
            throw json::JsonError("traffic value is not an object");
    }

    // Folds a missing key and an explicit null into one null pointer. The typed readers start here
    // and check the kind of a value only once it is known to be present.
    const Json *at(const char *key) const {
        const Json *value = json::field(object_, key);
        return value && !value->is_null() ? value : nullptr;
    }
    std::optional<int64_t> count(const char *key) const {
        const Json *value = at(key);
        return value ? std::optional<int64_t>(countOf(*value, key)) : std::nullopt;
    }
    // Keeps the fraction, unlike count: 87.5 stays 87.5. A number sent as text, such as "87.5",
    // fails.
    std::optional<double> real(const char *key) const {
        const Json *value = at(key);
        if (!value)
            return std::nullopt;
        if (!value->is_number())
            fail(key);
        return value->get<double>();
    }
    std::optional<QString> text(const char *key) const {
        const Json *value = at(key);
        return value ? std::optional<QString>(textOf(*value, key)) : std::nullopt;
    }
    // Takes JSON true and false alone; 0, 1 or "true" fail.
    std::optional<bool> flag(const char *key) const {
        const Json *value = at(key);
        if (!value)
            return std::nullopt;
        if (!value->is_boolean())
            fail(key);
        return value->get<bool>();
    }
    // The key is captured for the error text, so a bad element is reported under the list's name
    // without its position.
    std::optional<Counts> counts(const char *key) const {
        return list<int64_t>(key, [key](const Json &element) { return countOf(element, key); });
    }
    // An absent list stays absent while an empty one becomes an empty QStringList, so callers can
    // tell the two apart.
    std::optional<QStringList> texts(const char *key) const {
        const auto read = list<QString>(key, [key](const Json &element) { return textOf(element, key); });
        return read ? std::optional<QStringList>(QStringList(*read)) : std::nullopt;
    }
    // A list of any values, null ones too.
    std::optional<QList<Json>> anything(const char *key) const {
        const Json *value = at(key);
        if (!value)
            return std::nullopt;
        if (!value->is_array())
            fail(key);
        // Copies the elements without looking at their kind; the one demand made here is that the
        // value is an array.
        return QList<Json>(value->begin(), value->end());
    }
    // T appears only in the return type, so callers must name it. The temporary Fields ends when
    // read returns; read must give back values and not keep the Fields.
    template <typename T, typename Read>
    std::optional<T> object(const char *key, Read read) const {
        const Json *value = at(key);
        if (!value)
            return std::nullopt;
        return read(Fields(*value));
    }
    // Passes the raw element rather than a Fields, because elements may be plain numbers or
    // strings. That is why readPeriod and readOutItem build their own Fields while readTime is
    // given one.
    template <typename T, typename Read>
    std::optional<QList<T>> list(const char *key, Read read) const {
        const Json *value = at(key);
        if (!value)
            return std::nullopt;
        if (!value->is_array())
            fail(key);
        QList<T> items;
        for (const Json &element : *value) {
            // Skipping a null would shift the later values against their labels, so [4, null, 7]
            // fails the whole read.
            if (element.is_null())
                fail(key);
            items << read(element);
        }
        return items;
    }

private:
    // Does not return, so callers can use the value right after their check. The text names the
    // key alone: a bad "answered" under months and one under days read the same.
    [[noreturn]] static void fail(const char *key) {
        throw json::JsonError(std::string("traffic field of the wrong kind: ") + key);
    }
    // The optional from wholeNumber is empty when the value cannot be held as a 64-bit count, and
    // that is turned into the same error as a wrong kind.
    static int64_t countOf(const Json &value, const char *key) {
        const std::optional<int64_t> count = json::wholeNumber(value); // nothing past 64 bits
        if (!count)
            fail(key);
        return *count;
    }
    // The bytes are decoded as UTF-8; the QStringList writer below encodes back to UTF-8.
    static QString textOf(const Json &value, const char *key) {
        if (!value.is_string())
            fail(key);
        return QString::fromStdString(value.get<std::string>());
    }

    const Json &object_;
};

// Serves the plain values: whole numbers, reals and flags. For texts and lists the non-template
// overloads below match as well, and overload resolution prefers them.
template <typename T>
Json orNull(const std::optional<T> &value) {
    return value ? Json(*value) : Json();
}
Json orNull(const std::optional<QString> &value) { return json::textOrNull(value); }
// Absent gives null but an empty list gives [], which keeps the difference that the readers make.
Json orNull(const std::optional<Counts> &values) {
    if (!values)
        return Json();
    Json list = Json::array();
    for (int64_t value : *values)
        list.push_back(value);
    return list;
}
Json orNull(const std::optional<QStringList> &values) {
    if (!values)
        return Json();
    Json list = Json::array();
    for (const QString &value : *values)
        list.push_back(value.toStdString());
    return list;
}
Json orNull(const std::optional<QList<Json>> &values) {
    if (!values)
        return Json();
    Json list = Json::array();
    for (const Json &value : *values)
        list.push_back(value);
    return list;
}
// write is called with the value itself and runs only when there is one, so the write functions
// need no check for absence.
template <typename T, typename Write>
Json orNull(const std::optional<T> &value, Write write) {
    return value ? write(*value) : Json();
}
// Absence is handled for the list as a whole; write is then called once per element, in list
// order.
template <typename T, typename Write>
Json listOrNull(const std::optional<QList<T>> &values, Write write) {
    if (!values)
        return Json();
    Json list = Json::array();
    for (const T &value : *values)
        list.push_back(write(value));
    return list;
}

TrafficFilters readFilters(const Fields &f) { return TrafficFilters{f.text("daterange")}; }
Json writeFilters(const TrafficFilters &v) { return Json{{"daterange", orNull(v.daterange)}}; }

PeriodData readPeriod(const Json &json) {
    const Fields f(json);
    // The braces fill PeriodData by position, so this order must follow the struct's declaration.
    // Swapping "answord" and "missed" would still compile, as both are optional whole numbers, and
    // would silently exchange the counts.
    return PeriodData{f.text("month"),   f.text("day"),      f.text("hourse"), f.count("answord"),
                      f.count("missed"), f.count("offered"), f.text("rate")};
}
// The keys must match those of readPeriod letter for letter; a key spelled differently here would
// be read back as absent.
Json writePeriod(const PeriodData &v) {
    return Json{{"month", orNull(v.month)},     {"day", orNull(v.day)},       {"hourse", orNull(v.hourse)},
                {"answord", orNull(v.answord)}, {"missed", orNull(v.missed)}, {"offered", orNull(v.offered)},
                {"rate", orNull(v.rate)}};
}

// Used for months, days and hours alike, which share one shape. The list reader checks every
// element of "data", so one bad row fails the answer.
TimeData readTime(const Fields &f) {
    return TimeData{f.texts("labels"), f.list<PeriodData>("data", readPeriod),
                    f.object<ChartData>("chart_data", [](const Fields &c) {
                        return ChartData{c.counts("answered"), c.counts("missed")};
                    })};
}
Json writeTime(const TimeData &v) {
    return Json{{"labels", orNull(v.labels)},
                {"data", listOrNull(v.data, writePeriod)},
                {"chart_data", orNull(v.chartData, [](const ChartData &c) {
                     return Json{{"answered", orNull(c.answered)}, {"missed", orNull(c.missed)}};
                 })}};
}

OutTrafficItem readOutItem(const Json &json) {
    const Fields f(json);
    // Positional again, with one more text and two more counts than PeriodData; keep the order in
    // step with OutTrafficItem.
    return OutTrafficItem{f.text("month"),  f.text("day"),   f.text("hourse"),  f.text("label"),    f.count("answord"),
                          f.count("unans"), f.count("busy"), f.count("failed"), f.count("offered"), f.text("rate")};
}
Json writeOutItem(const OutTrafficItem &v) {
    return Json{{"month", orNull(v.month)}, {"day", orNull(v.day)},         {"hourse", orNull(v.hourse)},
                {"label", orNull(v.label)}, {"answord", orNull(v.answord)}, {"unans", orNull(v.unans)},
                {"busy", orNull(v.busy)},   {"failed", orNull(v.failed)},   {"offered", orNull(v.offered)},
                {"rate", orNull(v.rate)}};
}

OutTrafficPeriod readOutPeriod(const Fields &f) {
    return OutTrafficPeriod{f.texts("labels"), f.list<OutTrafficItem>("data", readOutItem),
                            f.object<OutTrafficChartData>("chart_data", [](const Fields &c) {
                                return OutTrafficChartData{c.counts("answered"), c.counts("unanswered"),
                                                           c.counts("busy"), c.counts("failed")};
                            })};
}
Json writeOutPeriod(const OutTrafficPeriod &v) {
    return Json{{"labels", orNull(v.labels)},
                {"data", listOrNull(v.data, writeOutItem)},
                {"chart_data", orNull(v.chartData, [](const OutTrafficChartData &c) {
                     return Json{{"answered", orNull(c.answered)},
                                 {"unanswered", orNull(c.unanswered)},
                                 {"busy", orNull(c.busy)},
                                 {"failed", orNull(c.failed)}};
                 })}};
}

} // namespace

// Only the outermost value must be there, and as an object: {} parses to a response with all four
// members absent. Keys that are not asked for are ignored.
TrafficResponse TrafficResponse::fromJson(const Json &json) {
    const Fields f(json);
    TrafficResponse response;
    response.status = f.flag("status");
    response.data = f.object<TrafficData>("data", [](const Fields &d) {
        return TrafficData{d.object<TimeData>("months", readTime), d.object<TimeData>("days", readTime),
                           d.object<TimeData>("hours", readTime),
                           d.object<Summary>("summary",
                                             [](const Fields &s) {
                                                 // All four are optional whole numbers, so the
                                                 // compiler would not notice a changed order.
                                                 // "missed_percentage" goes through count, so 12.7 is
                                                 // kept as 12.
                                                 return Summary{s.count("total_answered"), s.count("total_missed"),
                                                                s.count("total_calls"), s.count("missed_percentage")};
                                             }),
                           d.object<TrafficFilters>("filters", readFilters)};
    });
    response.message = f.text("message");
    response.errors = f.anything("errors");
    return response;
}

// The data block is written first, or becomes null when absent; the four top-level keys are then
// written in any case.
Json TrafficResponse::toJson() const {
    const Json written = orNull(data, [](const TrafficData &d) {
        return Json{{"months", orNull(d.months, writeTime)},
                    {"days", orNull(d.days, writeTime)},
                    {"hours", orNull(d.hours, writeTime)},
                    {"summary", orNull(d.summary,
                                       [](const Summary &s) {
                                           return Json{{"total_answered", orNull(s.totalAnswered)},
                                                       {"total_missed", orNull(s.totalMissed)},
                                                       {"total_calls", orNull(s.totalCalls)},
                                                       {"missed_percentage", orNull(s.missedPercentage)}};
                                       })},
                    {"filters", orNull(d.filters, writeFilters)}};
    });
    return Json{
        {"status", orNull(status)}, {"data", written}, {"message", orNull(message)}, {"errors", orNull(errors)}};
}

OutTrafficResponse OutTrafficResponse::fromJson(const Json &json) {
    const Fields f(json);
    OutTrafficResponse response;
    response.status = f.flag("status");
    response.data = f.object<OutTrafficData>("data", [](const Fields &d) {
        return OutTrafficData{d.object<OutTrafficPeriod>("months", readOutPeriod),
                              d.object<OutTrafficPeriod>("days", readOutPeriod),
                              d.object<OutTrafficPeriod>("hours", readOutPeriod),
                              d.object<OutTrafficSummary>(
                                  "summary",
                                  [](const Fields &s) {
                                      // "success_rate" is the one member read with real and so
                                      // keeps its fraction, where the inbound percentage loses it.
                                      return OutTrafficSummary{s.count("total_answered"), s.count("total_unanswered"),
                                                               s.count("total_busy"),     s.count("total_failed"),
                                                               s.count("total_calls"),    s.real("success_rate")};
                                  }),
                              d.object<TrafficFilters>("filters", readFilters)};
    });
    response.message = f.text("message");
    response.errors = f.anything("errors");
    return response;
}

// Same layout as the inbound writer, with the outbound period and summary shapes; the filters are
// shared by both.
Json OutTrafficResponse::toJson() const {
    const Json written = orNull(data, [](const OutTrafficData &d) {
        return Json{{"months", orNull(d.months, writeOutPeriod)},
                    {"days", orNull(d.days, writeOutPeriod)},
                    {"hours", orNull(d.hours, writeOutPeriod)},
                    {"summary", orNull(d.summary,
                                       [](const OutTrafficSummary &s) {
                                           return Json{{"total_answered", orNull(s.totalAnswered)},
                                                       {"total_unanswered", orNull(s.totalUnanswered)},
                                                       {"total_busy", orNull(s.totalBusy)},
                                                       {"total_failed", orNull(s.totalFailed)},
                                                       {"total_calls", orNull(s.totalCalls)},
                                                       {"success_rate", orNull(s.successRate)}};
                                       })},
                    {"filters", orNull(d.filters, writeFilters)}};
    });
    return Json{
        {"status", orNull(status)}, {"data", written}, {"message", orNull(message)}, {"errors", orNull(errors)}};
}

} // namespace traffic
