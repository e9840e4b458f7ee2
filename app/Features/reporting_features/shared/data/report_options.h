#pragma once

#include "core/utils/json_utils.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

// The agent and group (queue) choices the reports offer. An id, written in decimal, is what a report sends
// back as "user_ext" or "group_ext". Readers throw json::JsonError on a value of the wrong kind.
struct Group {
    std::optional<int64_t> id;
    std::optional<QString> name;

    static Group fromJson(const Json &json);
    Json toJson() const;
    friend bool operator==(const Group &, const Group &) = default;
};

struct AgentUser {
    std::optional<int64_t> id;
    std::optional<QString> name;
    std::optional<QString> email;

    static AgentUser fromJson(const Json &json);
    Json toJson() const;
    friend bool operator==(const AgentUser &, const AgentUser &) = default;
};

struct GroupsResponse {
    std::optional<bool> success;
    std::optional<QList<Group>> groups;
    std::optional<QString> message;

    // "data" is either {"groups": [...]} or the list itself.
    static GroupsResponse fromJson(const Json &json);
    Json toJson() const;
    friend bool operator==(const GroupsResponse &, const GroupsResponse &) = default;
};

struct AgentUserResponse {
    std::optional<bool> success;
    std::optional<QList<AgentUser>> agents;
    std::optional<QString> message;

    // "data" is either {"agents": [...]} (older servers: {"users": [...]}) or the list itself.
    static AgentUserResponse fromJson(const Json &json);
    // Always writes the list under "agents".
    Json toJson() const;
    friend bool operator==(const AgentUserResponse &, const AgentUserResponse &) = default;
};
