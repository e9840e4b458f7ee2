/*
 * Draws a list of tickets in two ways: as a table whose header and rows share one set of column
 * widths, and as a board that sorts the tickets into lanes by status. Both views are built whole
 * in their constructors from the rows they are given, so a changed list, permission or loading
 * state needs a new view. Small helpers make the cells, badges and action buttons. A click hands a
 * copy of the ticket to the caller's callbacks, and the views change no ticket themselves. What
 * was drawn can be read back as text through the const methods.
 */
#include "Features/crm_features/tickets_features/presentation/desktop/ticket_list_views.h"

#include "Features/crm_features/shared/presentation/crm_buttons.h"
#include "Features/crm_features/shared/presentation/crm_icons.h"
#include "Features/crm_features/shared/presentation/crm_list_parts.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/shared/presentation/table_columns.h"
#include "Features/crm_features/tickets_features/presentation/desktop/ticket_look.h"
#include "Features/layout/presentation/workspace_look.h"
#include "core/theme/active_theme.h"
#include "core/utils/bidi_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using ticket_display::KanbanColumn;

// The created date as the rows show it: a left-to-right isolate, so that it reads as a date in Arabic too.
QString ticketDateText(const Ticket &ticket) {
    // Only a real date is wrapped. Without one, whatever shortDate gives for a missing date is
    // shown as it is.
    return ticket.createdAt() ? ltrIsolated(ticket_display::shortDate(ticket.createdAt()))
                              : ticket_display::shortDate(ticket.createdAt());
}

// Id 42 reads "#42" and a ticket without an id reads "#N/A", so this text is for showing and does
// not tell two tickets without ids apart.
QString ticketIdText(const Ticket &ticket) {
    return QStringLiteral("#") + (ticket.id() ? QString::number(*ticket.id()) : QStringLiteral("N/A"));
}

// A fixed text cell that does not elide. The board uses it for the short id at the top of a card,
// where elidedCell would be more than is needed.
QLabel *ticketCell(const QString &text, const QColor &colour, QWidget *parent, bool bold = false) {
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 13px; %2 }")
                             .arg(colour.name(), bold ? QStringLiteral("font-weight: 600;") : QString()));
    // With an ignored width the layout pays no heed to the text's own length, so a long text
    // cannot push its row or card wider.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // QLabel guesses the format by default and would render text that looks like HTML as markup.
    label->setTextFormat(Qt::PlainText);
    crm_page::alignToStart(label);
    return label;
}

// A cell that elides its text, with the full text as its tooltip.
QLabel *elidedCell(const QString &text, const QColor &colour, QWidget *parent, bool bold = false) {
    auto *label = crm_list::elidedLabel(text, parent);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 13px; %2 }")
                             .arg(colour.name(), bold ? QStringLiteral("font-weight: 600;") : QString()));
    return label;
}

// Makes the box of buttons at the end of a row or card. It is returned even when neither button
// applies, so the actions cell is still there and the columns before it keep their places.
QWidget *ticketActions(const Ticket &ticket, const TicketRowActions &actions, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The stretch comes before the buttons and takes the spare width, which pushes them to the far
    // end.
    row->addStretch(1);
    if (actions.canEdit) {
        auto *edit = new WindowsIconButton(CrmIcon::edit, QStringLiteral("Edit"), 32, ticket_look::amber, box);
        edit->setObjectName(QStringLiteral("editTicketButton"));
        // The ticket and the callbacks are captured by value, because the references passed in
        // need not outlive the constructor while a click comes much later. The callback is called
        // unchecked, so canEdit must come with an edit function, and canDelete likewise with
        // remove. With box as the context, the connection ends when the box is destroyed.
        QObject::connect(edit, &QAbstractButton::clicked, box, [ticket, actions] { actions.edit(ticket); });
        row->addWidget(edit);
    }
    if (actions.canDelete && ticket.id()) { // nothing to delete without an id
        auto *remove = new WindowsIconButton(CrmIcon::trash, QStringLiteral("Delete"), 32, crm_colors::red, box);
        remove->setObjectName(QStringLiteral("deleteTicketButton"));
        QObject::connect(remove, &QAbstractButton::clicked, box, [ticket, actions] { actions.remove(ticket); });
        row->addWidget(remove);
    }
    return box;
}

constexpr int ticketIconColumn = 32;
// Fixed, not fitted, so a row that lacks the delete button because its ticket has no id still
// lines up with the others.
constexpr int ticketActionsColumn = 84;
// A badge's most: an ordinary status or priority ("Awaiting customer", "In Progress", 120 px) shows whole, a tenant's
// unusually long one ("Waiting for third-party vendor", 190 px) elides, with the whole text as its tooltip.
constexpr int ticketBadgeMost = 140;
// What the subject and the description keep when the row is short: a few words of the subject, the start of the
// description. Beside the phone panel at 1280 px the whole row then still fits the page.
constexpr int ticketSubjectLeast = 96;
constexpr int ticketDescriptionLeast = 48;

// The ID, priority, status and date show whole, or tickets cannot be told apart (a "2/1/20…" could be any year):
// they take their widest cells before the subject and the description grow past their least, and a page too
// narrow for that scrolls the table. Past that the subject grows to its whole text and the description takes the
// rest; short of room the description gives way first, then the subject.
std::shared_ptr<TableColumns> ticketTableColumns() {
    using Column = TableColumns::Column;
    // The position in this list is the column's index. The numbers the header passes to addCell
    // and the order of the cells in each row must both follow it, so a column added or moved here
    // has to be added or moved in those two places as well.
    return std::make_shared<TableColumns>(
        QList<Column>{Column{.stretch = 0, .fixed = ticketIconColumn},                      // the status icon
                      Column{.fitted = true},                                               // ID
                      Column{.stretch = 3, .least = ticketSubjectLeast},                    // subject
                      Column{.stretch = 2, .least = ticketDescriptionLeast, .givesWay = 1}, // description
                      Column{.fitted = true, .most = ticketBadgeMost},                      // priority
                      Column{.fitted = true, .most = ticketBadgeMost},                      // status
                      Column{.fitted = true},                                               // created
                      Column{.stretch = 0, .fixed = ticketActionsColumn}},                  // actions
        6);
}

// Equal stretches on both sides keep the spinner in the middle whatever the table's width.
QWidget *ticketSpinnerRow(QWidget *parent) {
    auto *holder = new QWidget(parent);
    auto *row = new QHBoxLayout(holder);
    row->addStretch(1);
    row->addWidget(crm_page::spinner(20, ticket_look::amber, holder));
    row->addStretch(1);
    return holder;
}

} // namespace

// Stacks the header, one line per ticket and, at the end, either the failed widget or a spinner.
// With an empty list only the header and that last part are shown.
TicketTableView::TicketTableView(const QList<Ticket> &rows, const TicketRowActions &actions, bool loadingMore,
                                 QWidget *failed, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("ticketTable"));
    // The colours are read once and written into the style sheets below, so those keep the theme
    // that was active when the view was built.
    const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of());
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 16);
    column->setSpacing(0);

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("ticketTableHeader"));
    // Selecting by object name keeps the background and rounding off the labels inside. HexArgb
    // carries the colour's alpha, which the plain name() would drop.
    header->setStyleSheet(QStringLiteral("QWidget#ticketTableHeader { background: %1; border-radius: 8px; }")
                              .arg(look.hover.name(QColor::HexArgb)));
    // One shared object serves the header and every row. Giving each line its own would let the
    // columns drift apart, since a fitted column has to know the cells of all lines.
    const auto widths = ticketTableColumns();
    auto *headerRow = new TableLineLayout(widths, header);
    headerRow->setContentsMargins(12, 10, 12, 10);
    // The null stands for column 0, so titles.size() is the index of the next title: "ID" gets 1,
    // "Subject" 2 and so on to "Created" with 6. The actions in column 7 stay untitled.
    QList<QWidget *> titles{nullptr}; // the status icon's column has no title
    for (const char *title : {"ID", "Subject", "Description", "Priority", "Status", "Created"}) {
        QLabel *cell = elidedCell(QString::fromLatin1(title), look.mutedText, header, true);
        headerRow->addCell(cell, int(titles.size()));
        titles << cell;
    }
    column->addWidget(header);

    for (int i = 0; i < rows.size(); ++i) {
        const Ticket &ticket = rows.at(i);
        auto *line = new QWidget(this);
        line->setObjectName(QStringLiteral("ticketRow"));
        QColor stripe = look.hover;
        // Even rows are fully transparent and odd rows get half the hover colour's alpha: a hover
        // alpha of 0.10 gives 0.05 on rows 1, 3, 5.
        stripe.setAlphaF(i % 2 ? stripe.alphaF() * 0.5 : 0.0);
        // Asks Qt to paint the background given in the style sheet on this bare QWidget.
        line->setAttribute(Qt::WA_StyledBackground);
        line->setStyleSheet(QStringLiteral("QWidget#ticketRow { background: %1; border-radius: 6px; }")
                                .arg(stripe.name(QColor::HexArgb)));
        auto *row = new TableLineLayout(widths, line);
        row->setContentsMargins(12, 8, 12, 8);
        auto *icon = new QLabel(line);
        icon->setPixmap(
            crmIcon(CrmIcon::notes, 18, ticket_look::statusColor(ticket.statusName()), devicePixelRatioF()));
        // Wraps a badge so that it keeps its own width at the start of a wider column, with the
        // stretch taking the rest. The badges are made without a parent, and setParent gives them
        // to the cell, which then owns them.
        auto badges = [&](QLabel *badge) -> QWidget * {
            auto *cell = new QWidget(line);
            cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            auto *box = new QHBoxLayout(cell);
            box->setContentsMargins(0, 0, 0, 0);
            badge->setParent(cell);
            box->addWidget(badge);
            box->addStretch(1);
            return cell;
        };
        // Eight cells in the order of ticketTableColumns. A braced list is evaluated from left to
        // right, so the labels also become children of the line in column order, and rowTexts
        // reads them back in that order.
        const QList<QWidget *> cells{
            icon,
            elidedCell(ticketIdText(ticket), ticket_look::amber, line, true),
            elidedCell(ticket.name().value_or(QStringLiteral("No subject")), look.text, line),
            elidedCell(ticket.description().value_or(QStringLiteral("N/A")), look.mutedText, line),
            badges(ticket_look::priorityBadge(ticket.priorityId(), nullptr)),
            badges(ticket_look::statusBadge(ticket.statusName(), nullptr)),
            elidedCell(ticketDateText(ticket), look.mutedText, line),
            ticketActions(ticket, actions, line)};
        for (QWidget *cell : cells)
            row->addWidget(cell);
        column->addWidget(line);
        // The pointers are only for looking rows up later. The lines belong to the table as their
        // parent.
        rows_ << line;
    }
    // A failed page takes precedence over the spinner, so the two never show together. Adding the
    // widget to this layout also makes the table its parent.
    if (failed)
        column->addWidget(failed);
    else if (loadingMore)
        column->addWidget(ticketSpinnerRow(this));
    // Takes the spare height, so a few rows stay together at the top and do not spread over the
    // page.
    column->addStretch(1);
}

// Collects the texts of one row from its labels, in the order they were added. QList::value gives
// null for a row out of range, which ends in an empty list.
QStringList TicketTableView::rowTexts(int row) const {
    QStringList texts;
    if (QWidget *line = rows_.value(row)) {
        for (QLabel *label : line->findChildren<QLabel *>()) {
            // An eliding label may be showing a shortened text, so its whole text is taken from
            // the property. The other labels count only when they have text, which leaves out the
            // status icon.
            if (auto *elided = qobject_cast<ElidedLabel *>(label))
                texts << elided->property("fullText").toString();
            else if (!label->text().isEmpty())
                texts << label->text();
        }
    }
    return texts;
}

// Builds one panel per lane, each with a head, a count and its own scroll area of cards, and notes
// the ids and the count of each lane as it goes for cardIds and countText.
TicketBoardView::TicketBoardView(const QList<Ticket> &rows, const TicketRowActions &actions, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("ticketBoard"));
    const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of());
    struct Column {
        KanbanColumn column;
        const char *title;
        QColor colour;
    };
    // The order here is the order of the lanes on screen. The three colours repeat the blue,
    // orange and green of ticket_look::toneColor as literals, so a change there does not reach the
    // board.
    const Column columns[] = {{KanbanColumn::open, "Open", QColor(0x21, 0x96, 0xF3)},
                              {KanbanColumn::waitingForResponse, "Waiting for Response", QColor(0xFF, 0x98, 0x00)},
                              {KanbanColumn::closed, "Closed Tickets", QColor(0x4C, 0xAF, 0x50)}};
    auto *board = new QHBoxLayout(this);
    board->setContentsMargins(0, 0, 0, 16);
    board->setSpacing(16);
    for (const Column &lane : columns) {
        QList<Ticket> cards;
        // Each lane goes through all the rows and keeps its own, so the cards stay in the order of
        // the list passed in.
        for (const Ticket &ticket : rows)
            if (ticket_display::kanbanColumn(ticket.statusName()) == lane.column)
                cards << ticket;
        auto *panel = new QWidget(this);
        panel->setObjectName(QStringLiteral("boardColumn"));
        panel->setAttribute(Qt::WA_StyledBackground);
        // cardStyle selects by object name, so this string has to match the name set on the panel,
        // or the frame and colour are lost.
        panel->setStyleSheet(ticket_look::cardStyle(QStringLiteral("boardColumn")));
        auto *column = new QVBoxLayout(panel);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(10);
        auto *head = new QHBoxLayout;
        auto *dot = new QLabel(panel);
        dot->setFixedSize(10, 10);
        // A radius of half the 10 px side turns the square label into a round dot.
        dot->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 5px; }").arg(lane.colour.name()));
        head->addWidget(dot);
        auto *title = new QLabel(QString::fromLatin1(lane.title), panel);
        title->setStyleSheet(
            QStringLiteral("QLabel { color: %1; font-size: 14px; font-weight: 700; }").arg(look.text.name()));
        head->addWidget(title, 1);
        const QString count = QString::number(cards.size());
        head->addWidget(ticket_look::badge(count, lane.colour, panel, 15));
        column->addLayout(head);
        // Keyed by the enum's integer value, not by the lane's position. A lane without cards
        // still gets an entry, with no ids and the count "0".
        ids_[int(lane.column)] = {};
        counts_[int(lane.column)] = count;

        auto *scroll = new QScrollArea(panel);
        scroll->setObjectName(QStringLiteral("boardColumnScroll"));
        // The list follows the width of the viewport. As the horizontal bar is off, anything wider
        // would be cut, which is why the card texts wrap, elide or ignore their width.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        auto *list = new QWidget;
        list->setAutoFillBackground(false);
        auto *stack = new QVBoxLayout(list);
        stack->setContentsMargins(0, 0, 4, 0);
        stack->setSpacing(10);
        // An empty lane shows a faded icon and a line of text in place of cards. The loop below
        // then adds nothing.
        if (cards.isEmpty()) {
            auto *icon = new QLabel(list);
            QColor faded = look.mutedText;
            faded.setAlphaF(0.5);
            icon->setPixmap(crmIcon(CrmIcon::notes, 40, faded, devicePixelRatioF()));
            stack->addSpacing(24);
            stack->addWidget(icon, 0, Qt::AlignHCenter);
            auto *none = new QLabel(QStringLiteral("No tickets"), list);
            none->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 13px; }").arg(look.mutedText.name()));
            stack->addWidget(none, 0, Qt::AlignHCenter);
        }
        for (const Ticket &ticket : cards) {
            // Stores the same text the card shows, in the same order as the cards.
            ids_[int(lane.column)] << ticketIdText(ticket);
            auto *card = new QWidget(list);
            card->setObjectName(QStringLiteral("ticketCard"));
            card->setAttribute(Qt::WA_StyledBackground);
            card->setStyleSheet(QStringLiteral("QWidget#ticketCard { background: %1; border: 1px solid %2;"
                                               " border-radius: 10px; }")
                                    .arg(look.page.name(QColor::HexArgb), look.border.name(QColor::HexArgb)));
            auto *body = new QVBoxLayout(card);
            body->setContentsMargins(12, 10, 12, 10);
            body->setSpacing(6);
            auto *top = new QHBoxLayout;
            top->addWidget(ticketCell(ticketIdText(ticket), lane.colour, card, true), 1);
            top->addWidget(ticket_look::priorityBadge(ticket.priorityId(), card));
            body->addLayout(top);
            auto *subject = new QLabel(ticket.name().value_or(QStringLiteral("No subject")), card);
            subject->setWordWrap(true);
            subject->setTextFormat(Qt::PlainText);
            subject->setMaximumHeight(subject->fontMetrics().lineSpacing() * 2 + 6);
            subject->setStyleSheet(
                QStringLiteral("QLabel { color: %1; font-size: 14px; font-weight: 600; }").arg(look.text.name()));
            body->addWidget(subject);
            // Adds one line with a small icon and a text that elides. The layout is made without a
            // parent, and body->addLayout takes it over together with its labels.
            auto iconLine = [&](CrmIcon glyph, const QString &text) {
                auto *line = new QHBoxLayout;
                auto *icon = new QLabel(card);
                icon->setPixmap(crmIcon(glyph, 14, look.mutedText, devicePixelRatioF()));
                line->addWidget(icon);
                line->addWidget(elidedCell(text, look.mutedText, card), 1);
                body->addLayout(line);
            };
            iconLine(CrmIcon::notes, ticket.description().value_or(QStringLiteral("N/A")));
            iconLine(CrmIcon::calendar, ticketDateText(ticket));
            auto *foot = new QHBoxLayout;
            foot->addWidget(ticket_look::statusBadge(ticket.statusName(), card));
            // The stretch gives the actions box all the width left beside the badge, and the box
            // pushes its buttons to the far edge.
            foot->addWidget(ticketActions(ticket, actions, card), 1);
            body->addLayout(foot);
            stack->addWidget(card);
        }
        stack->addStretch(1);
        // Called once the list has its layout, as QScrollArea requires. The list was made without
        // a parent, and the scroll area owns it from here on.
        scroll->setWidget(list);
        column->addWidget(scroll, 1);
        // Every lane has the same stretch, so the board's spare width is shared equally between
        // them.
        board->addWidget(panel, 1);
    }
}

// A column with no entry gives an empty list here, and an empty text in countText.
QStringList TicketBoardView::cardIds(KanbanColumn column) const { return ids_.value(int(column)); }

QString TicketBoardView::countText(KanbanColumn column) const { return counts_.value(int(column)); }
