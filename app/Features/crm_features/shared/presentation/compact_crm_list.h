#pragma once

#include "Features/crm_features/shared/presentation/crm_compact_parts.h"
#include "Features/crm_features/shared/presentation/crm_section_parts.h"
#include "core/utils/run_detached.h"

#include <QPointer>
#include <QWidget>

class ListFiller;
class QLineEdit;

// The body of a compact CRM list page: hero header, search, status chips and the cards, with pull to
// refresh, paging near the end and the loading, error and empty states. It shows what its page hands in;
// the page's list state holder does the work through the bound actions.
class CompactCrmList : public QWidget {
    Q_OBJECT
public:
    struct Binding {
        QString searchHint;
        QString emptyTitle;
        QString emptyMessage;
        QString filteredTitle;
        QString filteredMessage;
        std::function<void()> refresh;
        std::function<void()> loadMore;
        std::function<void()> retryLoadMore; // the failed next page again
        std::function<bool()> canLoadMore;   // whether loadMore would ask now (none: the model alone decides)
        std::function<void(const QString &)> search;
        std::function<void()> resetSearch;
        crm_compact::StatusFilters::Actions filters;
        std::function<void()> add;
    };
    struct Card {
        QString key; // "contact_12"
        crm_compact::ListCard::Inputs inputs;
        crm_compact::ListCard::Actions actions;
    };
    struct Model {
        bool isLoading = false;
        bool isLoadingMore = false;
        bool hasMoreData = false;
        std::optional<QString> loadMoreError; // a next page failed: the cards stay, with its Retry
        QString errorMessage;
        bool filtered = false; // a search text or a status is in effect
        bool canAdd = false;
        QList<crm_compact::StatusOption> options;
        QList<int64_t> selected;
        bool isLoadingStatuses = false;
        QString statusError;
        QList<Card> cards;
        QString cardsKey; // changes whenever the cards would
    };

    CompactCrmList(const crm_compact::Palette &palette, Binding binding, QWidget *parent);
    void show(const Model &model);

    crm_compact::HeroHeader *header() const { return header_; }
    QLineEdit *searchField() const { return search_; }
    crm_compact::StatusFilters *filters() const { return filters_; }
    crm_compact::PullList *list() const { return list_; }
    // "spinner", "error", "cards" or "empty".
    QString contentKind() const { return kind_; }
    QList<crm_compact::ListCard *> cards() const;
    crm_compact::ListCard *card(const QString &key) const;

private:
    void onScroll();
    void fillView();

    const crm_compact::Palette &palette_;
    Binding binding_;
    crm_compact::HeroHeader *header_;
    QLineEdit *search_;
    crm_compact::StatusFilters *filters_;
    crm_compact::PullList *list_;
    Model model_;
    QString kind_;
    QString shown_;
    bool placing_ = false;
    ListFiller *filler_ = nullptr;
};

// What tells the cards of one CRM entity apart.
struct RecordCardLook {
    QString keyPrefix;     // "contact_"
    const char *statusKey; // the row's status object
    QString callTooltip;   // "Call contact"
    QColor callColor;
};
// The card of one record row: title, avatar, status, lines and a call (at once, by the record, the number never
// shown) when the row has a number; the page adds edit, tap and swipe.
CompactCrmList::Card recordCard(QWidget *page, const Json &row, std::optional<int64_t> id, const QString &title,
                                QList<crm_compact::CardField> lines, const RecordCardLook &look, bool canEdit);

// The search hint and empty texts of a list of people records ("contacts", "leads").
CompactCrmList::Binding recordListTexts(const QString &records, const QString &emptyMessage);

// The actions of a compact list bound to its list state holder (a CrmListCubit).
template <typename ListCubit>
void bindListActions(CompactCrmList::Binding &binding, ListCubit *list) {
    QPointer<ListCubit> cubit(list);
    binding.refresh = [cubit] {
        if (cubit)
            runDetached(cubit->fetchPage(1));
    };
    binding.loadMore = [cubit] {
        if (cubit)
            runDetached(cubit->loadMore());
    };
    binding.canLoadMore = [cubit] { return cubit && cubit->canLoadMore(); };
    binding.retryLoadMore = [cubit] {
        if (cubit)
            runDetached(cubit->retryLoadMore());
    };
    binding.search = [cubit](const QString &text) {
        if (cubit)
            cubit->search(text);
    };
    binding.resetSearch = [cubit] {
        if (cubit)
            cubit->resetSearch();
    };
    binding.filters.selectAll = [cubit] {
        if (cubit)
            cubit->clearStatusFilters();
    };
    binding.filters.toggle = [cubit](int64_t id) {
        if (cubit)
            cubit->toggleStatusFilter(id);
    };
    binding.filters.retry = [cubit] {
        if (cubit)
            runDetached(cubit->fetchStatuses());
    };
}

// What a compact list shows of a list state besides its cards.
template <typename ListState>
CompactCrmList::Model listModelOf(const ListState &state, bool canAdd) {
    CompactCrmList::Model model;
    // Until the first page has answered (the status chips load first) the list is loading, not empty.
    model.isLoading = state.isLoading || (!state.response && state.errorMessage.isEmpty());
    model.isLoadingMore = state.isLoadingMore;
    model.hasMoreData = state.hasMoreData;
    model.loadMoreError = state.loadMoreError;
    model.errorMessage = state.errorMessage;
    model.filtered = !state.searchQuery.isEmpty() || !state.selectedStatusIds.isEmpty();
    model.canAdd = canAdd;
    for (const auto &status : state.statuses) {
        const QString label = status.name.trimmed();
        model.options << crm_compact::StatusOption{status.id, label.isEmpty() ? QStringLiteral("Status") : label,
                                                   std::nullopt};
    }
    model.selected = state.selectedStatusIds;
    model.isLoadingStatuses = state.isLoadingStatuses;
    model.statusError = state.statusError;
    return model;
}

// Asks confirm (a delete routine that answers whether the row went) and tells the swiped card the answer.
template <typename Confirm>
std::function<void(std::function<void(bool)>)> swipeToDelete(QWidget *context, QString idText, Confirm confirm) {
    QPointer<QWidget> page(context);
    return [page, idText, confirm](std::function<void(bool)> answer) {
        runDetached([](QPointer<QWidget> page, QString idText, Confirm confirm,
                       std::function<void(bool)> answer) -> QCoro::Task<void> {
            bool removed = false;
            if (page) {
                QCoro::Task<bool> deleting = confirm(page.data(), std::move(idText));
                removed = co_await std::move(deleting);
            }
            answer(removed);
        }(page, idText, confirm, std::move(answer)));
    };
}
