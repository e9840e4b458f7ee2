#pragma once

#include "Features/crm_features/tickets_features/data/ticket_records.h"
#include "Features/crm_features/tickets_features/logic/ticket_display.h"

#include <QList>
#include <QWidget>

#include <functional>

// What a ticket row or card offers, as the section answers it.
struct TicketRowActions {
    bool canEdit = false;
    bool canDelete = false;
    std::function<void(const Ticket &)> edit;
    std::function<void(const Ticket &)> remove;
};

// The tickets table: a status icon, ID, subject, description, priority, status, created and the actions, one
// row per ticket, a small spinner while a further page loads, or failed in its place (a failed next page with
// its Retry), when given.
class TicketTableView : public QWidget {
public:
    TicketTableView(const QList<Ticket> &rows, const TicketRowActions &actions, bool loadingMore, QWidget *failed,
                    QWidget *parent = nullptr);

    QStringList rowTexts(int row) const;
    QWidget *rowWidget(int row) const { return rows_.value(row); }
    int rowCount() const { return int(rows_.size()); }

private:
    QList<QWidget *> rows_;
};

// The board: three columns (Open, Waiting for Response, Closed Tickets) of cards, each column scrolling on
// its own; it loads no further pages.
class TicketBoardView : public QWidget {
public:
    TicketBoardView(const QList<Ticket> &rows, const TicketRowActions &actions, QWidget *parent = nullptr);

    // The ids (as "#…" texts) of the cards in a column, in order.
    QStringList cardIds(ticket_display::KanbanColumn column) const;
    QString countText(ticket_display::KanbanColumn column) const;

private:
    QHash<int, QStringList> ids_;
    QHash<int, QString> counts_;
};
