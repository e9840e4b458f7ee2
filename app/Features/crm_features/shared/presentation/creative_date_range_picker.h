#pragma once

#include "Features/crm_features/shared/presentation/date_range_filter.h"

// The date-range picker of the compact call lists: the date-range panel as a bottom sheet, without an upper
// date limit.
class CreativeDateRangePicker {
public:
    static QCoro::Task<void> show(QWidget *context, DateRangeFilter::OnApply onApply, QString title,
                                  std::optional<QString> initialStartDate = std::nullopt,
                                  std::optional<QString> initialEndDate = std::nullopt) {
        return DateRangeFilter::showMobile(context, std::move(initialEndDate), std::move(initialStartDate),
                                           std::nullopt, std::move(onApply), std::move(title));
    }
};
