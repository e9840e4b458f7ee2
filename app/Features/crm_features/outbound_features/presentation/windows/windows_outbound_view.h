#pragma once

#include "Features/crm_features/outbound_features/logic/outbound_cubit.h"
#include "Features/crm_features/shared/presentation/call_list_page.h"

class RecordingSaves;

// The desktop page of outbound calls: the call-list frame with the outbound columns and cards, the outcome
// badge, play and save of a playable recording, and call back through the dial pad.
class WindowsOutboundView : public CallListPage {
    Q_OBJECT
public:
    using Model = CubitCallListModel<OutboundCubit, OutboundCall>;

    // Expects an OutboundCubit provided above parent.
    explicit WindowsOutboundView(bool embedded, QWidget *parent);

    Model *model() const { return model_; }
    RecordingSaves *saves() const { return saves_; }
    // The linkedid, else the recording address: what the row holds, the same after a next page.
    static QString downloadIdFor(const OutboundCall &call);
    static bool hasPlayableRecording(const OutboundCall &call);
    QCoro::Task<void> play(OutboundCall call);
    // Saves the recording of the shown row.
    QCoro::Task<void> downloadRecording(int row);
    void callBack(const OutboundCall &call);

protected:
    QWidget *tableRow(int row, QWidget *parent) override;
    QWidget *card(int row, QWidget *parent) override;
    QWidget *loadingView(QWidget *parent) override;
    QWidget *errorView(const QString &message, std::function<void()> retry, QWidget *parent) override;
    QWidget *emptyView(bool isSearchResult, const QString &query, std::function<void()> clear,
                       QWidget *parent) override;

private:
    WindowsOutboundView(Model *model, bool embedded, QWidget *parent);
    QWidget *outcomeBadge(const OutboundCall &call, QWidget *parent) const;
    QWidget *timeCell(const std::optional<QString> &text, const QColor &accent, QWidget *parent) const;

    Model *model_;
    RecordingSaves *saves_;
};
