/*
 * Fixes the outbound texts, form and icon of the shared loading, error and empty views, so that
 * the compact screen and the desktop page show the same ones. Retry and clear are handed in by the
 * page and moved on to the base view.
 */
#pragma once

#include "Features/crm_features/shared/presentation/call_list_state_views.h"

// The outbound list's loading, error and empty views.
namespace outbound_features {

class AnsweredCallsLoadingState : public call_list_views::LoadingView {
public:
    explicit AnsweredCallsLoadingState(QWidget *parent = nullptr)
        : LoadingView(QStringLiteral("Loading outbound calls..."), call_list_views::StateForm::outbound, parent) {}
};

// The message is shown as given by the caller; only the form is fixed here.
class MissedCallsErrorState : public call_list_views::ErrorView {
public:
    MissedCallsErrorState(const QString &message, std::function<void()> onRetry, QWidget *parent = nullptr)
        : ErrorView(message, std::move(onRetry), call_list_views::StateForm::outbound, parent) {}
};

class OutboundCallsEmptyState : public call_list_views::EmptyView {
public:
    // A search without matches quotes the query: searching for 555 gives No outbound calls match
    // "555". Otherwise the texts say that the list itself is empty, and searchQuery is not used.
    OutboundCallsEmptyState(bool isSearchResult, const QString &searchQuery, std::function<void()> onClearSearch,
                            QWidget *parent = nullptr)
        : EmptyView(isSearchResult ? call_list_views::EmptyTexts{QStringLiteral("No results found"),
                                                                 QStringLiteral("No outbound calls match \"") +
                                                                     searchQuery + QLatin1Char('"')}
                                   : call_list_views::EmptyTexts{QStringLiteral("No outbound calls"),
                                                                 QStringLiteral("When you have outbound calls, they "
                                                                                "will appear here")},
                    isSearchResult, std::move(onClearSearch), call_list_views::icons::outboundCall, parent) {}
};

} // namespace outbound_features
