#pragma once

#include "Features/auth_feature/data/models/login_response.h"
#include "core/utils/cubit.h"

#include <QCoroTask>
#include <QList>

#include <optional>

struct StatusState {
    enum class Kind { initial, loading, loaded, error };
    Kind kind = Kind::initial;
    // Only while loaded.
    QList<Status> statuses;
    std::optional<Status> selected;

    bool operator==(const StatusState &) const = default;
};

// The company's statuses from the preference store and the one selected, for the compact layout's
// status views. The creator calls parseStatuses at once.
class StatusCubit : public Cubit<StatusState> {
public:
    explicit StatusCubit(QObject *parent = nullptr) : Cubit<StatusState>(StatusState{}, parent) {}

    void parseStatuses();
    // Sends the choice; only a confirmed one is stored and selected. Never throws.
    QCoro::Task<void> updateStatus(Status status);

private:
    QList<Status> statuses_;
    std::optional<Status> selected_;
};
