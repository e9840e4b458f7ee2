/*
 * Gives the shared loading, error and empty views the wording of the answered list; the compact
 * screen and the desktop page both build their state views from these classes. They keep no state
 * and add no behaviour, and the retry and clear callbacks are moved on to the base views.
 */
#pragma once

#include "Features/crm_features/shared/presentation/call_list_state_views.h"

// The answered list's loading, error and empty views.
namespace answerd_features {

class AnsweredCallsLoadingState : public call_list_views::LoadingView {
public:
    explicit AnsweredCallsLoadingState(QWidget *parent = nullptr)
        : LoadingView(QStringLiteral("Loading answered calls..."), call_list_views::StateForm::missed, parent) {}
};

// Serves the answered list in spite of its name; the message comes whole from the caller.
class MissedCallsErrorState : public call_list_views::ErrorView {
public:
    MissedCallsErrorState(const QString &message, std::function<void()> onRetry, QWidget *parent = nullptr)
        : ErrorView(message, std::move(onRetry), call_list_views::StateForm::missed, parent) {}
};

// A search for 555 without hits reads: No Answered calls match "555". Outside a search the query
// is ignored and the general text is used.
class AnsweredCallsEmptyState : public call_list_views::EmptyView {
public:
    AnsweredCallsEmptyState(bool isSearchResult, const QString &searchQuery, std::function<void()> onClearSearch,
                            QWidget *parent = nullptr)
        : EmptyView(isSearchResult ? call_list_views::EmptyTexts{QStringLiteral("No results found"),
                                                                 QStringLiteral("No Answered calls match \"") +
                                                                     searchQuery + QLatin1Char('"')}
                                   : call_list_views::EmptyTexts{QStringLiteral("No answered calls"),
                                                                 QStringLiteral("When you have answered calls, they "
                                                                                "will appear here")},
                    isSearchResult, std::move(onClearSearch), call_list_views::icons::answeredCall, parent) {}
};

} // namespace answerd_features
