#pragma once

#include "Features/crm_features/tickets_features/data/ticket_records.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <any>
#include <functional>

class EditTicketForm;
class CrmFloatingBar;
class DisplayTicketCubit;
class ListFiller;
class QLineEdit;
namespace crm_compact {
class PullList;
}

// The tickets in one narrow column, the screen of the route "/displayTickets": search, pull to refresh,
// paging, swipe to delete, per-row edit and delete, details on a tap, and the side-panel add page.
class MobileTicketsPage : public QWidget {
public:
    explicit MobileTicketsPage(QWidget *parent = nullptr);
    ~MobileTicketsPage() override;

    DisplayTicketCubit *cubit() const { return cubit_; }
    crm_compact::PullList *list() const { return list_; }
    QLineEdit *searchField() const { return search_; }
    QWidget *addButton() const { return add_; }
    // "loading", "error", "empty" or "rows".
    QString contentKind() const { return kind_; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    QWidget *buildRows();
    void editTicket(const Ticket &ticket);
    void onScroll();

    DisplayTicketCubit *cubit_;
    crm_compact::PullList *list_ = nullptr;
    QLineEdit *search_ = nullptr;
    QWidget *add_ = nullptr;
    CrmFloatingBar *bar_;
    ListFiller *filler_ = nullptr;
    QString kind_;
    QString shown_;
    bool placing_ = false;
};

// The read-only details of one ticket as the list holds it.
class TicketDetailsPage : public QWidget {
public:
    explicit TicketDetailsPage(const Ticket &ticket, QWidget *parent = nullptr);
};

// The compact edit page of one ticket: a title bar over the form in one column; closes itself once saved.
class EditTicketPage : public QWidget {
public:
    explicit EditTicketPage(const Ticket &ticket, QWidget *parent = nullptr);
    EditTicketForm *form() const { return form_; }
    // An update still running when the page goes is reported by section, which then calls reload.
    void reportLateWritesTo(QWidget *section, std::function<void()> reload);

private:
    EditTicketForm *form_;
    QPointer<QWidget> lateSection_;
    std::function<void()> lateReload_;
};

// The desktop add-ticket page in the side panel; completes when the panel closes. A create still running then
// is reported in context's message bar, and reload is called when it ends.
QCoro::Task<std::any> addTicket(QWidget *context, std::function<void()> reload = {});

namespace ticket_details {
// yyyy-MM-dd of a date or date-time as written (never shifted to UTC); "N/A" without one; other text unchanged.
QString formatDate(const std::optional<QString> &text);
// The dot colour of a status system name: in_progress yellow, new green, anything else red.
QColor statusDot(const std::optional<QString> &systemName);
} // namespace ticket_details
