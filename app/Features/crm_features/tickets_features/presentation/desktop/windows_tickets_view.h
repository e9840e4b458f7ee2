#pragma once

#include "Features/crm_features/shared/presentation/crm_section_parts.h"
#include "Features/crm_features/tickets_features/logic/display_ticket_cubit.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class CrmFloatingBar;
class ListFiller;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class QStackedWidget;
class QHBoxLayout;

// The tickets section of the desktop workspace: the tenant's tickets page by page in a table or on a board of
// three columns, search, status chips, and the add and edit pages in place of the list. It makes and closes
// its own list state holder, so every visit starts afresh.
namespace crm_section {
class LateWrites;
}

class WindowsTicketsView : public QWidget {
    Q_OBJECT
public:
    enum class PageMode { list, add, edit };

    explicit WindowsTicketsView(QWidget *parent = nullptr);
    ~WindowsTicketsView() override;

    DisplayTicketCubit *cubit() const { return cubit_; }
    PageMode mode() const { return mode_; }
    bool isBoard() const { return board_; }
    void setBoard(bool board);
    QScrollArea *tableScroll() const { return scroll_; }
    QWidget *content() const; // the table, the board, or the loading, empty or error view
    QLineEdit *searchBox() const { return search_; }
    QLabel *countLabel() const { return count_; }
    QWidget *inlinePage() const { return inline_; }
    CrmFloatingBar *messageBar() const { return bar_; }

    // Asks first; true when the ticket was deleted.
    QCoro::Task<bool> handleDeleteTicket(QString idText);
    // The same for any view over a DisplayTicketCubit, its message bar found above context.
    static QCoro::Task<bool> confirmDelete(QWidget *context, DisplayTicketCubit *list, QString idText);
    void openAddPage();
    void openEditPage(const Ticket &ticket);
    void backToList(bool reload);
    void pickStatus(int64_t statusId);

    // What to ask before shown, a ticket page, gives way to another section: none while the agent has not changed
    // it, or while its save runs (its outcome is reported wherever the agent is then).
    static std::optional<crm_section::DiscardQuestion> questionBeforeLeaving(QWidget *shown);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool hasPermission(const QString &name) const;
    void watchPermissions();
    void render();
    void renderChips();
    void renderContent();
    void fillView();
    QWidget *buildHeader();
    QWidget *buildSearchAndFilters();
    QWidget *emptyState();
    void onScroll();
    std::function<void()> backToListAction(bool reload);
    std::function<void()> reloadAction();
    void showPage(QWidget *page, PageMode mode);

    DisplayTicketCubit *cubit_;
    crm_section::LateWrites *lateWrites_; // where a delete still running when the view goes reports
    QStackedLayout *modes_;
    QWidget *list_;
    QWidget *inline_ = nullptr;
    PageMode mode_ = PageMode::list;
    bool board_ = false;
    bool settingContent_ = false;
    ListFiller *filler_ = nullptr;
    QLabel *count_ = nullptr;
    QLineEdit *search_ = nullptr;
    QHBoxLayout *chipRow_ = nullptr;
    QWidget *chips_ = nullptr;
    QPushButton *tableToggle_ = nullptr;
    QPushButton *boardToggle_ = nullptr;
    QWidget *addButton_ = nullptr;
    QStackedWidget *contentStack_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *boardHolder_ = nullptr;
    CrmFloatingBar *bar_;
    QPointer<QObject> permissionSource_;
};
