/*
 * Shows tickets as a narrow scrolling list, with pages for viewing and editing one ticket and a
 * coroutine that opens the add form in a side panel. State lives in the cubit: pulls, typing,
 * scrolling and finished edits call it, its stateChanged signal runs render(), and render() swaps
 * the content when a fingerprint of what is shown has changed. Row callbacks hold copies of their
 * ticket, so a later state cannot pull the data from under them. Callbacks that may outlast a
 * widget hold a QPointer and test it first.
 */
#include "Features/crm_features/tickets_features/presentation/mobile/mobile_tickets_page.h"

#include "Features/crm_features/shared/presentation/compact_crm_list.h"
#include "Features/crm_features/shared/presentation/crm_icons.h"
#include "Features/crm_features/shared/presentation/crm_list_parts.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/shared/presentation/crm_section_parts.h"
#include "Features/crm_features/shared/presentation/list_filler.h"
#include "Features/crm_features/tickets_features/logic/display_ticket_cubit.h"
#include "Features/crm_features/tickets_features/logic/ticket_display.h"
#include "Features/crm_features/tickets_features/presentation/desktop/windows_ticket_pages.h"
#include "Features/crm_features/tickets_features/presentation/desktop/windows_tickets_view.h"
#include "Features/crm_features/tickets_features/presentation/mobile/edit_ticket_form.h"
#include "Features/layout/presentation/workspace_look.h"
#include "core/routing/navigator.h"
#include "core/theme/active_theme.h"
#include "core/widgets/find_above.h"
#include "core/widgets/side_panel_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

WorkspaceLook compactTicketsLook() { return WorkspaceLook::of(ActiveTheme::of()); }

// The #AARRGGBB form keeps the alpha of a see-through border or panel colour in a style sheet;
// plain name() would drop it.
QString compactTicketCss(const QColor &color) { return color.name(QColor::HexArgb); }

// A title bar: a leading button that closes the page, the title, and room for trailing buttons.
QHBoxLayout *compactTicketTitleBar(QWidget *page, CrmIcon leading, const QString &title, QWidget **bar) {
    const WorkspaceLook look = compactTicketsLook();
    *bar = new QWidget(page);
    (*bar)->setObjectName(QStringLiteral("ticketsTitleBar"));
    auto *row = new QHBoxLayout(*bar);
    row->setContentsMargins(8, 8, 8, 8);
    QToolButton *close = crm_compact::iconButton(leading, look.text, QStringLiteral("titleBarLeading"), *bar);
    QObject::connect(close, &QAbstractButton::clicked, page, [page] {
        // The bar is built inside the page's constructor, before a page made without a parent can
        // have a navigator above it, so the search waits for the click.
        if (Navigator *navigator = findAbove<Navigator>(page))
            navigator->pop();
    });
    row->addWidget(close);
    auto *label = new QLabel(title, *bar);
    label->setObjectName(QStringLiteral("titleBarTitle"));
    label->setTextFormat(Qt::PlainText);
    // Ignored drops the text's own width from the layout, so a long ticket name is cut off instead
    // of widening the page.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 18px; font-weight: 600; }").arg(look.text.name()));
    row->addWidget(label, 1);
    return row;
}

// Absent and null both give nullopt, which the details page shows as N/A. Text comes back without
// quotes and other types as JSON text: 7 becomes "7", true becomes "true". An empty string stays
// an empty value, not a missing one.
std::optional<QString> compactTicketMember(const Json &record, const char *key) {
    const auto it = record.find(key);
    if (it == record.end() || it->is_null())
        return std::nullopt;
    return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}

QString compactTicketStatus(const Ticket &ticket) { return ticket_display::statusText(ticket.statusName()); }

// One ticket: status dot, status and name, notes, edit and delete.
class TicketListItem : public crm_compact::SwipeCard {
public:
    // An empty edit or remove leaves its button out, which is how buildRows() applies permissions
    // to a row. The callbacks are copied into the click handlers, so they live as long as those
    // connections.
    TicketListItem(const Ticket &ticket, std::function<void()> edit, std::function<void()> remove, Gestures gestures,
                   QWidget *parent)
        : crm_compact::SwipeCard(std::move(gestures), parent) {
        setObjectName(QStringLiteral("ticketListItem"));
        swipeFrom_ = swipeTo_ = QColor(0xF4, 0x43, 0x36);
        swipeWord_ = false;
        const WorkspaceLook look = compactTicketsLook();
        auto *row = new QHBoxLayout(face());
        row->setContentsMargins(14, 10, 8, 10);
        row->setSpacing(12);
        auto *dot = new QLabel(face());
        dot->setObjectName(QStringLiteral("ticketDot"));
        dot->setFixedSize(10, 10);
        const QColor colour = ticket_details::statusDot(
            ticket.ticketStatus() ? ticket.ticketStatus()->text("system_name") : std::nullopt);
        dot->setProperty("dotColor", colour.name());
        dot->setStyleSheet(
            QStringLiteral("QLabel { background: %1; border-radius: 5px; border: none; }").arg(colour.name()));
        row->addWidget(dot);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title =
            new QLabel(compactTicketStatus(ticket) + QLatin1Char(' ') + ticket.name().value_or(QString()), face());
        title->setObjectName(QStringLiteral("ticketTitle"));
        title->setTextFormat(Qt::PlainText);
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        title->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 15px; font-weight: 600; border: none; }")
                                 .arg(look.text.name()));
        texts->addWidget(title);
        auto *notes = new QLabel(ticket.notes().value_or(QString()), face());
        notes->setObjectName(QStringLiteral("ticketNotes"));
        notes->setTextFormat(Qt::PlainText);
        notes->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // Keeps one line of height for a ticket without notes, whose empty label could otherwise
        // shrink and make its row lower than the others.
        notes->setMinimumHeight(notes->fontMetrics().height());
        notes->setStyleSheet(
            QStringLiteral("QLabel { color: %1; font-size: 12px; border: none; }").arg(look.mutedText.name()));
        texts->addWidget(notes);
        row->addLayout(texts, 1);
        if (edit) {
            QToolButton *button =
                crm_compact::iconButton(CrmIcon::edit, look.text, QStringLiteral("ticketEdit"), face());
            connect(button, &QAbstractButton::clicked, this, [edit] { edit(); });
            row->addWidget(button);
        }
        if (remove) {
            QToolButton *button = crm_compact::iconButton(CrmIcon::trash, QColor(0xF4, 0x43, 0x36),
                                                          QStringLiteral("ticketDelete"), face());
            connect(button, &QAbstractButton::clicked, this, [remove] { remove(); });
            row->addWidget(button);
        }
    }
};

} // namespace

namespace ticket_details {

QString formatDate(const std::optional<QString> &text) {
    if (!text)
        return QStringLiteral("N/A");
    // As written: a due date must not move a day with the zone it was stored in.
    const std::optional<QDate> date = ticket_display::writtenDate(text);
    return date ? date->toString(QStringLiteral("yyyy-MM-dd")) : *text;
}

// An empty optional compares unequal to both names, so a missing status falls through to red like
// an unknown one. The comparison is exact: "new" is green, "New" is red.
QColor statusDot(const std::optional<QString> &systemName) {
    if (systemName == QLatin1String("in_progress"))
        return QColor(0xFF, 0xEB, 0x3B);
    if (systemName == QLatin1String("new"))
        return QColor(0x4C, 0xAF, 0x50);
    return QColor(0xF4, 0x43, 0x36);
}

} // namespace ticket_details

QCoro::Task<std::any> addTicket(QWidget *context, std::function<void()> reload) {
    // The close callback has to exist before the form it refers to, because the form's constructor
    // takes it. The shared pointer is filled in afterwards, and its QPointer turns null if the
    // form is destroyed first.
    auto page = std::make_shared<QPointer<QWidget>>();
    auto closePanel = [page] {
        if (WindowsSidePanelDialog *panel = *page ? WindowsSidePanelDialog::of(*page) : nullptr)
            panel->pop();
    };
    auto *form = new WindowsAddTicketPage(closePanel, closePanel);
    form->reportLateWritesTo(context, std::move(reload));
    *page = form;
    // Started here and awaited at the end: the close question below has to be attached while the
    // panel is open, and awaiting at once would reach it only after closing.
    QCoro::Task<std::any> shown = showWindowsSidePanelDialog(*page, context, 700, true);
    // A changed ticket asks before a backdrop click or Escape closes the panel.
    if (*page)
        crm_section::askBeforePanelCloses(form, &WindowsTicketsView::questionBeforeLeaving);
    co_return co_await std::move(shown);
}

MobileTicketsPage::MobileTicketsPage(QWidget *parent)
    : QWidget(parent), cubit_(new DisplayTicketCubit(this)), bar_(new CrmFloatingBar(this)) {
    setObjectName(QStringLiteral("MobileTicketsPage"));
    QWidget *titleBar = nullptr;
    QHBoxLayout *titleRow = compactTicketTitleBar(this, CrmIcon::close, QStringLiteral("Select Ticket"), &titleBar);
    auto *add =
        crm_compact::iconButton(CrmIcon::plus, compactTicketsLook().text, QStringLiteral("ticketsAddButton"), titleBar);
    add_ = add;
    connect(add, &QAbstractButton::clicked, this, [this] {
        // The page is a parameter of the lambda and not a capture: parameters are copied into the
        // coroutine frame, while captures would die with the temporary lambda at the first
        // suspension. The QPointer then shows whether the page survived the time the panel was
        // open.
        runDetached([](QPointer<MobileTicketsPage> self) -> QCoro::Task<void> {
            QPointer<DisplayTicketCubit> cubit(self->cubit());
            // Serves a create that ends after the panel has closed; it holds the cubit and not the
            // page, and does nothing once the cubit is gone.
            const auto reload = [cubit] {
                if (cubit)
                    runDetached(cubit->fetchTickets(1));
            };
            QCoro::Task<std::any> shown = addTicket(self, reload);
            co_await std::move(shown);
            if (self)
                runDetached(self->cubit()->fetchTickets(1));
        }(this));
    });
    titleRow->addWidget(add);
    // scaffoldPage() has to run this builder before it returns, because the lines after it already
    // use list_.
    crm_compact::scaffoldPage(this, titleBar, [this](QWidget *parent) {
        auto *body = new QWidget(parent);
        auto *column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        QPointer<DisplayTicketCubit> cubit(cubit_);
        search_ = new QLineEdit(body);
        search_->setObjectName(QStringLiteral("ticketsSearch"));
        search_->setPlaceholderText(QStringLiteral("Search tickets..."));
        search_->addAction(crmIconSet(CrmIcon::search, 18, compactTicketsLook().mutedText), QLineEdit::LeadingPosition);
        search_->setStyleSheet(QStringLiteral("QLineEdit { padding: 8px; border: 1px solid %1; border-radius: 8px; }")
                                   .arg(compactTicketCss(compactTicketsLook().border)));
        // textEdited fires for typing but not for setText(), so filling the field from code starts
        // no search.
        connect(search_, &QLineEdit::textEdited, this, [cubit](const QString &text) {
            if (cubit)
                cubit->searchTickets(text);
        });
        auto *searchRow = new QVBoxLayout;
        searchRow->setContentsMargins(16, 4, 16, 8);
        searchRow->addWidget(search_);
        column->addLayout(searchRow);
        // A pull asks for page 1 again; render() ends the pull through reloadFinished() when the
        // cubit stops loading.
        list_ = new crm_compact::PullList(
            [cubit] {
                if (cubit)
                    runDetached(cubit->fetchTickets(1));
            },
            body);
        column->addWidget(list_, 1);
        return body;
    });
    connect(list_->verticalScrollBar(), &QScrollBar::valueChanged, this, &MobileTicketsPage::onScroll);
    ListFiller::Hooks fill;
    // kind_ is what render() last chose, so a loading, error or empty view stops the filler even
    // if the cubit could load more.
    fill.canLoad = [this] { return kind_ == QLatin1String("rows") && cubit_->canLoadMore(); };
    fill.rowCount = [this] { return int(cubit_->state().filteredRows.size()); };
    fill.loadMore = [this] { runDetached(cubit_->loadMoreTickets()); };
    filler_ = new ListFiller(list_, this, std::move(fill));
    connect(cubit_, &CubitBase::stateChanged, this, &MobileTicketsPage::render);
    // The signal reports later changes, so the state the cubit already has is drawn by hand. This
    // has to stay last, since render() dereferences add_, list_ and filler_.
    render();
}

MobileTicketsPage::~MobileTicketsPage() { cubit_->close(); }

// Permissions may have changed since the constructor or the last show, so they are read again
// here. The repeat is cheap: render() leaves the content in place when its fingerprint is the
// same.
void MobileTicketsPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    crm_compact::followPermissions(this, [this] { render(); });
    render();
}

// Puts the floating bar back on top of its sibling widgets after a resize, so the page content
// does not cover it.
void MobileTicketsPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    bar_->raise();
}

// Turns the cubit's state into what is on screen. The add button and the pull are updated on each
// call; the content is rebuilt only when the key differs from shown_, so a state change that shows
// nothing new leaves the row widgets alone.
void MobileTicketsPage::render() {
    const DisplayTicketState &state = cubit_->state();
    add_->setVisible(crm_page::hasPermission(this, QStringLiteral("tickets.create")));
    // Has to come before the early return below: a reload that brings back the same tickets yields
    // the same key, and the pull would otherwise not be ended.
    if (!state.isLoading)
        list_->reloadFinished();
    else
        filler_->restart();
    // Rows win over the other states, so a reload or a failed reload keeps the old tickets
    // visible. With 3 rows and isLoading set the kind is rows; with 0 rows it is loading. No rows,
    // no error and no response means that no answer has arrived yet, which counts as loading and
    // not as empty.
    QString kind;
    if (state.isLoading && state.filteredRows.isEmpty())
        kind = QStringLiteral("loading");
    else if (!state.errorMessage.isEmpty() && state.filteredRows.isEmpty())
        kind = QStringLiteral("error");
    else if (state.filteredRows.isEmpty())
        kind = state.response ? QStringLiteral("empty") : QStringLiteral("loading");
    else
        kind = QStringLiteral("rows");
    // Holds what the content is built from. The \x01 stands for no load-more error, so that an
    // error with empty text gives a different key. Both row permissions are in it because they
    // decide which buttons the rows get.
    QString key = kind + state.errorMessage + QString::number(state.isLoadingMore) +
                  state.loadMoreError.value_or(QStringLiteral("\x01")) +
                  QString::number(crm_page::hasPermission(this, QStringLiteral("tickets.update"))) +
                  QString::number(crm_page::hasPermission(this, QStringLiteral("tickets.destroy")));
    // The full record goes in, not just the shown name and notes: the row callbacks carry copies
    // of the ticket to the details and edit pages, and a change in a hidden field must replace
    // those copies too.
    for (const Ticket &ticket : state.filteredRows)
        key += QString::fromStdString(ticket.toJson().dump());
    if (key == shown_)
        return;
    // Needs the old kind_, so it comes before the assignment. True whenever rows replace rows,
    // even when a search leaves fewer of them; from loading to rows it is false.
    const bool grew = kind_ == QLatin1String("rows") && kind == kind_;
    shown_ = key;
    kind_ = kind;
    QWidget *view = nullptr;
    if (kind == QLatin1String("loading")) {
        view = crm_page::loadingView(QString(), QColor(0xF5, 0x9E, 0x0B), nullptr);
    } else if (kind == QLatin1String("error")) {
        QPointer<DisplayTicketCubit> cubit(cubit_);
        view = crm_page::errorView(
            QString(), state.errorMessage.isEmpty() ? QStringLiteral("An error occurred") : state.errorMessage,
            [cubit] {
                if (cubit)
                    runDetached(cubit->fetchTickets(1));
            });
    } else if (kind == QLatin1String("empty")) {
        view = crm_page::messageView(QStringLiteral("No tickets found"));
    } else {
        view = buildRows();
    }
    QPointer<ListFiller> filler(filler_);
    crm_section::placeContent(list_, view, grew, &placing_, this, [filler] {
        if (filler)
            filler->schedule();
    });
}

QWidget *MobileTicketsPage::buildRows() {
    const DisplayTicketState &state = cubit_->state();
    const bool mayEdit = crm_page::hasPermission(this, QStringLiteral("tickets.update"));
    const bool mayDelete = crm_page::hasPermission(this, QStringLiteral("tickets.destroy"));
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("ticketRows"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(16, 0, 16, 16);
    column->setSpacing(8);
    QPointer<MobileTicketsPage> self(this);
    // The cast is valid only for a MobileTicketsPage. Both uses below pass this page, and further
    // callers would have to do the same.
    auto confirm = [](QWidget *page, QString idText) {
        return WindowsTicketsView::confirmDelete(page, static_cast<MobileTicketsPage *>(page)->cubit(),
                                                 std::move(idText));
    };
    for (const Ticket &ticket : state.filteredRows) {
        const QString idText = ticket.id() ? QString::number(*ticket.id()) : QString();
        std::function<void()> edit, remove;
        // Left empty without the permission, which makes TicketListItem omit the button. The
        // ticket is copied because filteredRows can be replaced while the row is still on screen.
        if (mayEdit)
            edit = [self, ticket] {
                if (self)
                    self->editTicket(ticket);
            };
        // The task from confirm() is moved into the coroutine as a parameter and so lives in its
        // frame until it ends. The bool it yields is not used here.
        if (mayDelete)
            remove = [self, idText, confirm] {
                if (self)
                    runDetached([](QCoro::Task<bool> deleting) -> QCoro::Task<void> {
                        co_await std::move(deleting);
                    }(confirm(self, idText)));
            };
        crm_compact::SwipeCard::Gestures gestures;
        gestures.tap = [self, ticket] {
            if (self)
                crm_compact::pushPage(self, [ticket] { return new TicketDetailsPage(ticket); });
        };
        if (mayDelete)
            gestures.swipe = swipeToDelete(this, idText, confirm);
        auto *row = new TicketListItem(ticket, edit, remove, gestures, view);
        row->setProperty("cardKey", idText);
        column->addWidget(row);
    }
    // A failed load puts its widget at the end of the list in place of the spinner, so at most one
    // of the two follows the rows.
    if (QWidget *failed = crm_section::loadMoreFailure(cubit_))
        column->addWidget(failed);
    else if (state.isLoadingMore)
        column->addWidget(crm_list::smallSpinner(view), 0, Qt::AlignHCenter);
    column->addStretch(1);
    return view;
}

// Two ways lead to a reload: the coroutine at the end handles a page that closes normally, and the
// callback given to the edit page handles an update that finishes after that page has gone.
void MobileTicketsPage::editTicket(const Ticket &ticket) {
    QPointer<MobileTicketsPage> list(this);
    QPointer<DisplayTicketCubit> cubit(cubit_);
    std::optional<QCoro::Task<std::any>> shown = crm_compact::pushPage(this, [ticket, list, cubit] {
        auto *page = new EditTicketPage(ticket);
        page->reportLateWritesTo(list, [cubit] {
            if (cubit)
                runDetached(cubit->fetchTickets(1));
        });
        return page;
    });
    if (!shown)
        return;
    runDetached([](QPointer<MobileTicketsPage> self, QCoro::Task<std::any> shown) -> QCoro::Task<void> {
        // The page's result is ignored, so leaving without saving reloads page 1 as well.
        co_await std::move(shown);
        // Only a list still shown reloads: the navigator also ends its pages when it goes away.
        const Navigator *navigator = self ? findAbove<Navigator>(self) : nullptr;
        if (navigator && navigator->topPage() == self)
            runDetached(self->cubit()->fetchTickets(1));
    }(this, std::move(*shown)));
}

// Loads the next page when the list nears its end. placeContent() gets the address of placing_, so
// that scroll bar jumps during a content swap are not taken for the user's scrolling;
// isLoadingMore stops a second request while one is running.
void MobileTicketsPage::onScroll() {
    if (placing_ || cubit_->state().isLoadingMore)
        return;
    if (crm_section::nearListEnd(list_))
        runDetached(cubit_->loadMoreTickets());
}

TicketDetailsPage::TicketDetailsPage(const Ticket &ticket, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TicketDetailsPage"));
    QWidget *titleBar = nullptr;
    compactTicketTitleBar(this, CrmIcon::back, ticket.name().value_or(QStringLiteral("Ticket Details")), &titleBar);
    const Json &record = ticket.toJson();
    const WorkspaceLook look = compactTicketsLook();
    // Captures locals such as record and look by reference, so the builder has to run before this
    // constructor returns.
    crm_compact::scaffoldPage(this, titleBar, [&](QWidget *parent) {
        auto *scroll = new crm_compact::PullList({}, parent);
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(16, 8, 16, 16);
        column->setSpacing(16);
        using Row = std::pair<QString, std::optional<QString>>;
        // Adds one titled card to the column. A row whose value is nullopt reads N/A, while an
        // empty string leaves the value blank.
        auto card = [&](const QString &title, const QList<Row> &rows) {
            auto *frame = new QFrame(page);
            frame->setObjectName(QStringLiteral("ticketInfoCard"));
            // The id selector confines the border to the card. QLabel derives from QFrame, so a
            // bare QFrame rule would match the texts inside as well.
            frame->setStyleSheet(QStringLiteral("QFrame#ticketInfoCard { background: %1; border: 1px solid %2; "
                                                "border-radius: 12px; }")
                                     .arg(compactTicketCss(look.panel), compactTicketCss(look.border)));
            auto *inner = new QVBoxLayout(frame);
            inner->setContentsMargins(16, 14, 16, 14);
            auto *heading = new QLabel(title, frame);
            heading->setStyleSheet(
                QStringLiteral("QLabel { color: %1; font-size: 18px; font-weight: 700; border: none; }")
                    .arg(look.text.name()));
            inner->addWidget(heading);
            auto *rule = new QFrame(frame);
            rule->setFixedHeight(1);
            rule->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(compactTicketCss(look.border)));
            inner->addWidget(rule);
            for (const auto &[label, value] : rows) {
                auto *line = new QHBoxLayout;
                auto *name = new QLabel(label, frame);
                // One fixed width makes the values of a card start at the same x; top alignment
                // keeps the name beside the first line of a wrapped value.
                name->setFixedWidth(100);
                name->setStyleSheet(QStringLiteral("QLabel { color: %1; border: none; }").arg(look.mutedText.name()));
                line->addWidget(name, 0, Qt::AlignTop);
                auto *text = new QLabel(value.value_or(QStringLiteral("N/A")), frame);
                text->setObjectName(QStringLiteral("detail_") + label);
                text->setTextFormat(Qt::PlainText);
                text->setWordWrap(true);
                text->setStyleSheet(QStringLiteral("QLabel { color: %1; border: none; }").arg(look.text.name()));
                line->addWidget(text, 1);
                inner->addLayout(line);
            }
            column->addWidget(frame);
        };
        auto member = [&](const char *key) { return compactTicketMember(record, key); };
        auto date = [&](const std::optional<QString> &text) {
            return std::optional<QString>(ticket_details::formatDate(text));
        };
        card(QStringLiteral("Ticket Information"), {{QStringLiteral("ID"), member("id")},
                                                    {QStringLiteral("Name"), member("name")},
                                                    {QStringLiteral("Due Date"), date(ticket.dueDate())},
                                                    {QStringLiteral("Status"), compactTicketStatus(ticket)},
                                                    {QStringLiteral("Description"), member("description")},
                                                    {QStringLiteral("Resolution"), member("resolution")},
                                                    {QStringLiteral("Notes"), member("notes")}});
        card(QStringLiteral("Reference Information"), {{QStringLiteral("Owner Type"), member("owned_by_type")},
                                                       {QStringLiteral("Owner ID"), member("owned_by_id")},
                                                       {QStringLiteral("Priority ID"), member("ticket_priority_id")},
                                                       {QStringLiteral("Severity ID"), member("ticket_severity_id")},
                                                       {QStringLiteral("Category ID"), member("ticket_category_id")}});
        card(QStringLiteral("Related IDs"), {{QStringLiteral("Contact ID"), member("contact_id")},
                                             {QStringLiteral("Account ID"), member("account_id")},
                                             {QStringLiteral("Company ID"), member("company_id")},
                                             {QStringLiteral("Parent ID"), member("parent_id")},
                                             {QStringLiteral("Ticket Owner ID"), member("ticket_owner_id")},
                                             {QStringLiteral("Lead ID"), member("lead_id")}});
        card(QStringLiteral("Timestamps"), {{QStringLiteral("Created At"), date(member("created_at"))},
                                            {QStringLiteral("Updated At"), date(member("updated_at"))},
                                            {QStringLiteral("Deleted At"), date(member("deleted_at"))}});
        // The card is left out for a ticket without a status record, instead of being filled with
        // placeholders.
        if (const std::optional<TicketStatus> status = ticket.ticketStatus())
            card(QStringLiteral("Status Details"),
                 {{QStringLiteral("Status Name"), compactTicketStatus(ticket)},
                  {QStringLiteral("Status Created"), date(status->text("created_at"))},
                  {QStringLiteral("Status Updated"), date(status->text("updated_at"))}});
        column->addStretch(1);
        scroll->setWidget(page);
        return scroll;
    });
}

EditTicketPage::EditTicketPage(const Ticket &ticket, QWidget *parent) : QWidget(parent), form_(nullptr) {
    setObjectName(QStringLiteral("EditTicketPage"));
    QWidget *titleBar = nullptr;
    compactTicketTitleBar(this, CrmIcon::back, QStringLiteral("Edit Ticket: ") + ticket.name().value_or(QString()),
                          &titleBar);
    // Closing goes through a checked pointer, so a form that finishes after the page has gone pops
    // nothing.
    QPointer<EditTicketPage> self(this);
    auto close = [self] {
        if (Navigator *navigator = self ? findAbove<Navigator>(self) : nullptr)
            navigator->pop();
    };
    crm_compact::scaffoldPage(this, titleBar, [this, ticket, close](QWidget *parent) {
        form_ = new EditTicketForm(ticket, close, parent);
        // Both values are still empty when the builder runs inside the constructor;
        // reportLateWritesTo() sends the real ones on later. If the builder ran after that call,
        // this line would pass on the stored ones, so either order works.
        form_->reportLateWritesTo(lateSection_, lateReload_);
        return form_;
    });
}

// The values are kept as well as forwarded, for a form that does not exist yet. The form gets a
// copy of lateReload_ because reload has already been moved from.
void EditTicketPage::reportLateWritesTo(QWidget *section, std::function<void()> reload) {
    lateSection_ = section;
    lateReload_ = std::move(reload);
    if (form_)
        form_->reportLateWritesTo(section, lateReload_);
}
