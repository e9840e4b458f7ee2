/*
 * Three thin classes hand wording, a form or icon and the callbacks to the shared call-list views;
 * they add no state or behaviour of their own, so a change to layout or buttons belongs in those
 * bases.
 */
#pragma once

#include "Features/crm_features/shared/presentation/call_list_state_views.h"

// The missed list's loading, error and empty views.
namespace missed_display {

class MissedCallsLoadingState : public call_list_views::LoadingView {
public:
    explicit MissedCallsLoadingState(QWidget *parent = nullptr)
        : LoadingView(QStringLiteral("Loading missed calls..."), call_list_views::StateForm::missed, parent) {}
};

class MissedCallsErrorState : public call_list_views::ErrorView {
public:
    MissedCallsErrorState(const QString &message, std::function<void()> onRetry, QWidget *parent = nullptr)
        : ErrorView(message, std::move(onRetry), call_list_views::StateForm::missed, parent) {}
};

class MissedCallsEmptyState : public call_list_views::EmptyView {
public:
    // The flag picks the texts and is passed on to the base as well. With true and the query 555
    // the second line reads: No missed calls match "555". With false the query is not used at all.
    MissedCallsEmptyState(bool isSearchResult, const QString &searchQuery, std::function<void()> onClearSearch,
                          QWidget *parent = nullptr)
        : EmptyView(isSearchResult ? call_list_views::EmptyTexts{QStringLiteral("No results found"),
                                                                 QStringLiteral("No missed calls match \"") +
                                                                     searchQuery + QLatin1Char('"')}
                                   : call_list_views::EmptyTexts{QStringLiteral("No missed calls"),
                                                                 QStringLiteral("When you have missed calls, they "
                                                                                "will appear here")},
                    isSearchResult, std::move(onClearSearch), call_list_views::icons::missedCall, parent) {}
};

} // namespace missed_display
