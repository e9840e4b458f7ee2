/*
 * Shows a list page's state as a header, search field, status chips and one content area holding a
 * spinner, an error, an empty text or cards. Each call of show() stores the model, refreshes the
 * surrounding controls and rebuilds the content only when a key made from the model differs from
 * the last one. Further pages are requested from scrolling and from a ListFiller, both of which
 * read the stored model and go through the bound actions. The free functions at the end prepare
 * texts and cards for pages that list records.
 */
#include "Features/crm_features/shared/presentation/compact_crm_list.h"

#include "Features/crm_features/shared/logic/crm_phone_visibility.h"
#include "Features/crm_features/shared/presentation/crm_detail_scaffold.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/shared/presentation/crm_section_parts.h"
#include "Features/crm_features/shared/presentation/list_filler.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QVBoxLayout>

// The parts are built from binding_, not from the parameter, which has been moved from by then;
// this relies on binding_ being declared before them in the class. The palette is kept by
// reference, so it must outlive the widget.
CompactCrmList::CompactCrmList(const crm_compact::Palette &palette, Binding binding, QWidget *parent)
    : QWidget(parent), palette_(palette), binding_(std::move(binding)),
      header_(new crm_compact::HeroHeader(palette, binding_.refresh, binding_.add, this)),
      search_(crm_compact::searchBar(binding_.searchHint, binding_.search, binding_.resetSearch, this)),
      filters_(new crm_compact::StatusFilters(palette, binding_.filters, this)),
      list_(new crm_compact::PullList(binding_.refresh, this)) {
    setObjectName(QStringLiteral("compactCrmList"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(header_);
    auto *controls = new QVBoxLayout;
    controls->setContentsMargins(16, 0, 16, 0);
    controls->setSpacing(10);
    controls->addWidget(search_);
    controls->addWidget(filters_);
    column->addLayout(controls);
    column->addWidget(list_, 1);
    list_->setIndicatorColor(palette.primary);
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, &CompactCrmList::onScroll);
    ListFiller::Hooks fill;
    // Read whenever the filler asks, so it judges by the latest model_ and kind_. A failed next
    // page blocks it, which leaves the repeat to Retry, and an unset canLoadMore counts as yes.
    fill.canLoad = [this] {
        return kind_ == QLatin1String("cards") && !model_.isLoading && !model_.isLoadingMore && model_.hasMoreData &&
               !model_.loadMoreError && (!binding_.canLoadMore || binding_.canLoadMore());
    };
    fill.rowCount = [this] { return int(model_.cards.size()); };
    fill.loadMore = [this] {
        if (binding_.loadMore)
            binding_.loadMore();
    };
    filler_ = new ListFiller(list_, this, std::move(fill));
}

void CompactCrmList::show(const Model &model) {
    // Stored before anything else because the filler's hooks and onScroll() read model_, not the
    // argument.
    model_ = model;
    if (model.isLoading)
        filler_->restart();
    header_->show(int(model.cards.size()), model.isLoading, model.canAdd);
    if (!model.isLoading)
        list_->reloadFinished();
    search_->setPlaceholderText(binding_.searchHint);
    // The header and chips are updated ahead of the key check below, so a change in the count, the
    // selection or the status error still shows when the content stays as it is.
    filters_->show(model.options, model.selected, model.isLoadingStatuses, model.statusError);

    // Loading and errors take over the content only when there are no cards. A reload or a failure
    // with cards present keeps the kind at "cards", so the user does not lose the list.
    QString kind;
    if (model.isLoading && model.cards.isEmpty())
        kind = QStringLiteral("spinner");
    else if (!model.errorMessage.isEmpty() && model.cards.isEmpty())
        kind = QStringLiteral("error");
    else if (!model.cards.isEmpty())
        kind = QStringLiteral("cards");
    else
        kind = QStringLiteral("empty");
    const QString key = kind + QChar(0x1F) + model.cardsKey + QChar(0x1F) + model.errorMessage + QChar(0x1F) +
                        QString::number(model.filtered) + QString::number(model.isLoadingMore) + QChar(0x1F) +
                        model.loadMoreError.value_or(QStringLiteral("\x01"));
    if (key == shown_)
        return;
    // Must be worked out before kind_ is overwritten and while the old cards are still in the
    // list, since cards() counts the widgets on screen. Going from 20 cards to 40, or staying at
    // 20, gives true; going from 20 to 15 gives false.
    const bool grew = kind_ == QLatin1String("cards") && kind == kind_ && model.cards.size() >= cards().size();
    shown_ = key;
    kind_ = kind;
    QWidget *view = nullptr;
    if (kind == QLatin1String("spinner")) {
        view = crm_page::loadingView(QString(), palette_.primary, nullptr);
    } else if (kind == QLatin1String("error")) {
        view = crm_compact::errorState(palette_, model.errorMessage, binding_.refresh);
    } else if (kind == QLatin1String("empty")) {
        view = crm_compact::emptyState(palette_, model.filtered ? binding_.filteredTitle : binding_.emptyTitle,
                                       model.filtered ? binding_.filteredMessage : binding_.emptyMessage);
    } else {
        view = new QWidget;
        view->setObjectName(QStringLiteral("compactCards"));
        auto *column = new QVBoxLayout(view);
        column->setContentsMargins(16, 0, 16, 16);
        column->setSpacing(10);
        for (const Card &card : model.cards) {
            auto *widget = new crm_compact::ListCard(palette_, card.inputs, card.actions, view);
            // Lets card() find the widget again by its record key.
            widget->setProperty("cardKey", card.key);
            column->addWidget(widget);
        }
        // The failure comes first: with both an error and isLoadingMore set, the Retry row shows
        // and not the progress footer.
        if (model.loadMoreError)
            column->addWidget(crm_section::loadMoreFailure(model.loadMoreError, binding_.retryLoadMore));
        else if (model.isLoadingMore)
            column->addWidget(crm_compact::loadMoreFooter(palette_, view));
        // Takes up the spare height, so a few cards stay at the top at their own size.
        column->addStretch(1);
    }
    // The callback may run after this widget is gone, hence the guarded pointer. onScroll()
    // ignores scroll changes while placing_ is set, so moving the content does not request a page.
    QPointer<CompactCrmList> self(this);
    crm_section::placeContent(list_, view, grew, &placing_, this, [self] {
        if (self)
            self->fillView();
    });
}

void CompactCrmList::fillView() { filler_->schedule(); }

// Looked up from the current content each time, so the result is empty while a spinner, error or
// empty view is in place.
QList<crm_compact::ListCard *> CompactCrmList::cards() const {
    QWidget *content = list_->widget();
    return content ? content->findChildren<crm_compact::ListCard *>() : QList<crm_compact::ListCard *>();
}

// Null when no card on screen has the key; if several share it, the first one found is returned.
crm_compact::ListCard *CompactCrmList::card(const QString &key) const {
    for (crm_compact::ListCard *card : cards())
        if (card->property("cardKey").toString() == key)
            return card;
    return nullptr;
}

void CompactCrmList::onScroll() {
    // A failed next page is asked for again by its Retry, not by every scroll step at the end.
    if (placing_ || model_.isLoading || model_.isLoadingMore || !model_.hasMoreData || model_.loadMoreError)
        return;
    if (crm_section::nearListEnd(list_))
        binding_.loadMore();
}

// Fills in the texts only; the actions stay unset until the page binds them. The phone setting is
// read once here, so "contacts" gives "Search contacts by name or email" when phones are hidden.
CompactCrmList::Binding recordListTexts(const QString &records, const QString &emptyMessage) {
    CompactCrmList::Binding binding;
    binding.searchHint = crmShouldShowPhones() ? QStringLiteral("Search %1 by name, phone, or email").arg(records)
                                               : QStringLiteral("Search %1 by name or email").arg(records);
    binding.emptyTitle = QStringLiteral("No %1 yet").arg(records);
    binding.emptyMessage = emptyMessage;
    binding.filteredTitle = QStringLiteral("No matching %1").arg(records);
    binding.filteredMessage = QStringLiteral("Try clearing filters or adjusting your search.");
    return binding;
}

CompactCrmList::Card recordCard(QWidget *page, const Json &row, std::optional<int64_t> id, const QString &title,
                                QList<crm_compact::CardField> lines, const RecordCardLook &look, bool canEdit) {
    CompactCrmList::Card card;
    // Prefix "contact_" with id 12 gives "contact_12". Rows without an id get the bare prefix and
    // therefore share one key.
    card.key = look.keyPrefix + (id ? QString::number(*id) : QString());
    card.inputs.title = title;
    card.inputs.avatarText = title;
    card.inputs.statusLabel = crm_compact::statusName(row, look.statusKey).value_or(QString());
    card.inputs.statusColor = crm_compact::colorOf(crm_compact::statusColorText(row, look.statusKey));
    card.inputs.fields = std::move(lines);
    card.inputs.showEdit = canEdit;
    // Without a callable number the card gets neither the call button nor its action.
    if (const std::optional<QString> number = crm_compact::callableNumber(row)) {
        card.inputs.showAction = true;
        card.inputs.actionTooltip = look.callTooltip;
        card.inputs.actionColor = look.callColor;
        // The card's action can outlive the page; once the page is gone, a press does nothing.
        QPointer<QWidget> context(page);
        card.actions.action = [context, number, title] {
            if (context)
                CrmDetailScaffold::placeCall(*number, title);
        };
    }
    return card;
}
