#pragma once

#include "Features/crm_features/contacts_features/data/contacts_response.h"
#include "Features/crm_features/contacts_features/logic/display_contacts_cubit.h"
#include "Features/crm_features/shared/presentation/crm_section_parts.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class CrmFloatingBar;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class WindowsAddContactPage;
class WindowsEditContactPage;
class ContactStatusChips;
class ListFiller;

// The contacts section of the desktop workspace: the tenant's contacts page by page in a table or a grid,
// search, a status filter, Call, and the add and edit pages in place of the list. It makes and closes its
// own list state holder, so every visit starts afresh.
namespace crm_section {
class LateWrites;
}

class WindowsContactsView : public QWidget {
    Q_OBJECT
public:
    enum class PageMode { list, add, edit };

    explicit WindowsContactsView(QWidget *parent = nullptr);
    ~WindowsContactsView() override;

    DisplayContactsCubit *cubit() const { return cubit_; }
    PageMode mode() const { return mode_; }
    bool isGrid() const { return grid_; }
    void setGrid(bool grid);
    QScrollArea *listScroll() const { return scroll_; }
    QWidget *content() const; // the table, the grid, or the loading, empty or error view
    QLineEdit *searchBox() const { return search_; }
    ContactStatusChips *chips() const { return chips_; }
    QLabel *countLabel() const { return count_; }
    QWidget *inlinePage() const { return inline_; }
    // The question to ask before shown, a contact add or edit page, goes with changes in it; none when it may go.
    static std::optional<crm_section::DiscardQuestion> questionBeforeLeaving(QWidget *shown);
    CrmFloatingBar *messageBar() const { return bar_; }

    // Asks first; true when the contact was deleted.
    QCoro::Task<bool> handleDeleteLead(QString idText);
    // The same for any view over a DisplayContactsCubit, its message bar found above context.
    static QCoro::Task<bool> confirmDelete(QWidget *context, DisplayContactsCubit *list, QString idText);
    void callContact(const Contact &contact);
    void openAddPage();
    void openEditPage(const Contact &contact);
    void backToList(bool reload);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::function<void()> reloadAction();
    bool hasPermission(const QString &name) const;
    void watchPermissions();
    void render();
    void renderContent(bool force);
    QWidget *buildHeader();
    QWidget *buildSearchAndFilters();
    QWidget *emptyState();
    void onScroll();
    void fillView();

    DisplayContactsCubit *cubit_;
    crm_section::LateWrites *lateWrites_; // where a delete still running when the view goes reports
    QStackedLayout *modes_;
    QWidget *list_;
    QWidget *inline_ = nullptr;
    PageMode mode_ = PageMode::list;
    bool grid_ = false;
    bool settingContent_ = false;
    ListFiller *filler_ = nullptr;
    QLabel *count_ = nullptr;
    QLineEdit *search_ = nullptr;
    QWidget *chipsHolder_ = nullptr;
    ContactStatusChips *chips_ = nullptr;
    QWidget *headerActions_ = nullptr;
    QPushButton *tableToggle_ = nullptr;
    QPushButton *gridToggle_ = nullptr;
    QWidget *addButton_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    CrmFloatingBar *bar_;
    QPointer<QObject> permissionSource_;
    // What the content shows now, to rebuild it only when that changes.
    struct Shown;
    std::unique_ptr<Shown> shown_;
};
