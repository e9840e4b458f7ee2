#pragma once

#include "Features/crm_features/answerd_features/logic/answerd_calls_cubit.h"
#include "Features/crm_features/shared/presentation/call_list_page.h"

class RecordingSaves;

// The desktop page of answered calls: the call-list frame with the answered columns and cards; play opens the
// recording listen dialog, save writes the recording where the user picks, call back fills the dial pad, and
// a card without a recording opens the call's details.
class WindowsAnsweredCallsView : public CallListPage {
    Q_OBJECT
public:
    using Model = CubitCallListModel<AnswerdCallsCubit, AnsweredCall>;

    // Expects an AnswerdCallsCubit provided above parent.
    explicit WindowsAnsweredCallsView(bool embedded, QWidget *parent);

    Model *model() const { return model_; }
    RecordingSaves *saves() const { return saves_; }
    // The call's linkedid, else its recording address: what the row holds, the same after a next page.
    static QString downloadIdFor(const AnsweredCall &call);
    QCoro::Task<void> play(AnsweredCall call);
    // Saves the recording of the shown row.
    QCoro::Task<void> downloadRecording(int row);
    void callBack(const AnsweredCall &call);
    void showCallDetails(const AnsweredCall &call);

protected:
    QWidget *tableRow(int row, QWidget *parent) override;
    QWidget *card(int row, QWidget *parent) override;
    QWidget *loadingView(QWidget *parent) override;
    QWidget *errorView(const QString &message, std::function<void()> retry, QWidget *parent) override;
    QWidget *emptyView(bool isSearchResult, const QString &query, std::function<void()> clear,
                       QWidget *parent) override;

private:
    WindowsAnsweredCallsView(Model *model, bool embedded, QWidget *parent);

    Model *model_;
    RecordingSaves *saves_;
};
