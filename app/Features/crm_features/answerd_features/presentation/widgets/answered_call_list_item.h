/*
 * Turns an answered call into a compact recorded-call row, its look worked out against the time at
 * which the row is built.
 */
#pragma once

#include "Features/crm_features/shared/presentation/compact_call_card.h"

// One row of the compact answered list.
class AnsweredCallListItem : public RecordedCallItem {
public:
    explicit AnsweredCallListItem(const AnsweredCall &call, QWidget *parent = nullptr)
        : RecordedCallItem(compact_rows::answeredLook(call, QDateTime::currentDateTime()), parent) {
        setObjectName(QStringLiteral("answeredCallListItem"));
    }
};
