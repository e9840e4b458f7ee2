#pragma once

#include "Features/reporting_features/traffic_display/data/display_traffic_repo.h"
#include "core/utils/cubit.h"

#include <QCoroTask>
#include <QDateTime>

#include <memory>
#include <optional>
#include <variant>

struct DisplayTrafficState {
    bool isLoading = false; // while any load runs
    std::optional<QString> error;
    std::optional<traffic::TrafficResponse> inTrafficData;
    std::optional<traffic::OutTrafficResponse> outTrafficData;
    std::optional<QDateTime> fromDate;
    std::optional<QDateTime> toDate;
    bool hasDateFilter = false;
    bool hasActiveFilters = false;
    bool isOutTraffic = false;
    friend bool operator==(const DisplayTrafficState &, const DisplayTrafficState &) = default;
};

struct LoadInTrafficData {
    std::optional<QDateTime> start, end;
};
struct LoadOutTrafficData {
    std::optional<QDateTime> start, end;
};
struct ChangeTrafficTypeEvent {
    bool isOutTraffic = false;
};
// No dates at all clears the range.
struct ApplyFiltersEvent {
    std::optional<QDateTime> start, end;
};
using DisplayTrafficEvent =
    std::variant<LoadInTrafficData, LoadOutTrafficData, ChangeTrafficTypeEvent, ApplyFiltersEvent>;

// The traffic report's event processor. Events are handled as they come; each direction keeps a request
// generation, so an answer to a superseded load is dropped, and the loading flag stays on while any load runs.
// A failed load keeps the earlier answer beside its error.
class DisplayTrafficBloc : public Cubit<DisplayTrafficState> {
public:
    using State = DisplayTrafficState;

    explicit DisplayTrafficBloc(std::shared_ptr<DisplayTrafficRepo> repo, QObject *parent = nullptr);
    ~DisplayTrafficBloc() override;

    void add(DisplayTrafficEvent event);

    // "yyyy-MM-dd HH:mm:ss.zzz - yyyy-MM-dd HH:mm:ss.zzz", each end's date and time as they are; a missing end
    // reads "null".
    static QString dateRangeText(const std::optional<QDateTime> &start, const std::optional<QDateTime> &end);

private:
    QCoro::Task<void> load(bool outbound, std::optional<QDateTime> start, std::optional<QDateTime> end);
    State next() const;

    std::shared_ptr<DisplayTrafficRepo> repo_;
    int running_ = 0;
    quint64 inGeneration_ = 0;
    quint64 outGeneration_ = 0;
};
