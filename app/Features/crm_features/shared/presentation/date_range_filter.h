#pragma once

#include "Features/crm_features/shared/presentation/date_range_filter_panel.h"
#include "core/utils/completer.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

// The one date-range chooser of the call lists and the reports. The caller passes its current range in and
// receives the new one, as two texts in the API date format, through onApply, at most once per opening.
class DateRangeFilter {
public:
    using OnApply = std::function<void(const QString &start, const QString &end)>;

    // The centred dialog; completes when it closes, whichever way.
    static QCoro::Task<void> showDesktop(QWidget *context, OnApply onApply, QString title,
                                         std::optional<QString> initialStartDate = std::nullopt,
                                         std::optional<QString> initialEndDate = std::nullopt,
                                         std::optional<QDateTime> maxDate = std::nullopt);
    // The bottom sheet of the phone layout; completes when it closes.
    static QCoro::Task<void> showMobile(QWidget *context, std::optional<QString> initialEndDate,
                                        std::optional<QString> initialStartDate, std::optional<QDateTime> maxDate,
                                        OnApply onApply, QString title);

    // The open panel's card over context's window, if any (for tests and the window's own checks).
    static class DateRangeFilterDialog *openDialog(const QWidget *context);

private:
    static QCoro::Task<void> show(QWidget *context, DateRangePanelConfig config);
};

// The panel's card, standing on the window's shared modal barrier as every dialog does: centred in the dialog
// form, along the bottom edge in the sheet form. A click on the barrier, Escape, "Cancel" and the close button
// close it without applying; "Apply filter" closes it after handing the range over.
class DateRangeFilterDialog : public QDialog {
    Q_OBJECT
public:
    DateRangeFilterDialog(QWidget *host, DateRangePanelConfig config);
    ~DateRangeFilterDialog() override;

    DateRangeFilterPanel *panel() const { return panel_; }
    bool isSheet() const { return !isDesktop_; }
    // Completes, on a later turn of the event loop, once the card has closed.
    Completer<bool> closed() const { return closed_; }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return false; }

private:
    void completeLater();

    QPointer<QWidget> host_;
    bool isDesktop_;
    DateRangeFilterPanel *panel_;
    Completer<bool> closed_;
};
