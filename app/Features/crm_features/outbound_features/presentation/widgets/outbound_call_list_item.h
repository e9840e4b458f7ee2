/*
 * Builds a compact outbound row from the call and the current time, read once at construction, so
 * the row does not follow the clock.
 */
#pragma once

#include "Features/crm_features/shared/presentation/compact_call_card.h"

// One row of the compact outbound list.
class OutboundCallListItem : public RecordedCallItem {
public:
    explicit OutboundCallListItem(const OutboundCall &call, QWidget *parent = nullptr)
        : RecordedCallItem(compact_rows::outboundLook(call, QDateTime::currentDateTime()), parent) {
        setObjectName(QStringLiteral("outboundCallListItem"));
    }
};
