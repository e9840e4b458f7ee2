#pragma once

#include "Features/crm_features/missed_display/logic/missed_calls_cubit.h"
#include "Features/crm_features/shared/presentation/call_list_page.h"
#include "Features/crm_features/shared/presentation/late_writes.h"

#include <set>

// The desktop page of missed calls: the call-list frame with the missed columns and cards, the ring
// details of a call opened in table and cards together, call back through the dial pad, and mark done.
class WindowsMissedCallsView : public CallListPage {
    Q_OBJECT
public:
    using Model = CubitCallListModel<MissedCallsCubit, MissedCall>;

    // Expects a MissedCallsCubit provided above parent.
    explicit WindowsMissedCallsView(bool embedded, QWidget *parent);

    Model *model() const { return model_; }
    // The key of the row whose ring details are open: its callid, else its position.
    static QString keyOf(const MissedCall &call, int position);
    void toggleExpansion(const QString &key);
    bool isExpanded(const QString &key) const { return expandedCards_.count(key) > 0; }
    void callBack(const MissedCall &call);
    QCoro::Task<void> markDone(MissedCall call);
    // How the holder's last mark as done ended, with the bar's text for it: none while one runs. The page's
    // provider hands a mark still running over with it (see crm_section::LateWrites).
    static crm_section::WriteOutcomeOf writeOutcome(const MissedCallsCubit *cubit);

protected:
    QWidget *tableRow(int row, QWidget *parent) override;
    QWidget *card(int row, QWidget *parent) override;
    int tableRowHeight(int row) const override;
    QWidget *loadingView(QWidget *parent) override;
    QWidget *errorView(const QString &message, std::function<void()> retry, QWidget *parent) override;
    QWidget *emptyView(bool isSearchResult, const QString &query, std::function<void()> clear,
                       QWidget *parent) override;

private:
    WindowsMissedCallsView(Model *model, bool embedded, QWidget *parent);
    QWidget *doneBadge(const MissedCall &call, bool compact, QWidget *parent) const;
    QWidget *eventBadge(const MissedCall &call, QWidget *parent) const;

    Model *model_;
    std::set<QString> expandedCards_;
};
