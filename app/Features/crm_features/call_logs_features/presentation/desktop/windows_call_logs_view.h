#pragma once

#include "Features/crm_features/call_logs_features/logic/call_logs_view_handoffs.h"
#include "Features/crm_features/call_logs_features/logic/display_call_log_cubit.h"
#include "Features/crm_features/call_logs_features/presentation/desktop/call_log_form_page.h"
#include "Features/crm_features/shared/presentation/crm_section_parts.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class ContactStatusChips;
class CrmFloatingBar;
class ListFiller;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedLayout;

// The call-logs section of the desktop workspace: the tenant's call logs page by page in a table or a grid,
// search, outcome chips, Call, Edit and Delete, and the add and edit pages in place of the list. It makes
// and closes its own list state holder, and takes the calls the phone panel hands over, each into a fresh
// add page.
namespace crm_section {
class LateWrites;
}

class WindowsCallLogsView : public QWidget {
    Q_OBJECT
public:
    enum class PageMode { list, add, edit };

    explicit WindowsCallLogsView(QWidget *parent = nullptr);
    ~WindowsCallLogsView() override;

    DisplayCallLogCubit *cubit() const { return cubit_; }
    PageMode mode() const { return mode_; }
    bool isGrid() const { return grid_; }
    void setGrid(bool grid);
    QScrollArea *listScroll() const { return scroll_; }
    QWidget *content() const; // the table, the grid, or the loading, empty or error view
    QLineEdit *searchBox() const { return search_; }
    ContactStatusChips *chips() const { return chips_; }
    QLabel *countLabel() const { return count_; }
    CallLogFormPage *inlinePage() const { return inline_; }
    CrmFloatingBar *messageBar() const { return bar_; }

    // Asks first; true when the call log was deleted.
    QCoro::Task<bool> handleDeleteCallLog(QString idText);
    void callCallLog(const CallLog &row);
    void openAddPage(CallLogForm::Prefill prefill = {});
    void openEditPage(const CallLog &row);
    void backToList(bool reload);

    // Takes the call the phone panel handed over for an agent whose rail offers no call logs: the add
    // page alone, with no list behind it; done closes it. shown is the hand-off page already open: while
    // the agent has changed it, it comes back with the question to ask first, and the new call waits.
    static crm_section::HandOffPage takeHandOffAlone(QWidget *shown, const QStringList &permissions,
                                                     std::function<void()> done);
    // What to ask before shown, a call-log page, gives way to another section or to another section's hand-off:
    // none while the agent has not changed it, or while its save runs (its outcome is reported wherever the agent
    // is).
    static std::optional<crm_section::DiscardQuestion> questionBeforeLeaving(QWidget *shown);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool hasPermission(const QString &name) const;
    void watchPermissions();
    void render();
    void renderContent();
    QWidget *buildHeader();
    QWidget *buildSearchAndFilters();
    QWidget *emptyState();
    void onScroll();
    void fillView();
    void takeHandoff();
    QCoro::Task<void> openHandedOff(CallLogHandoff handoff);
    void showInline(CallLogFormPage *page, PageMode mode);

    DisplayCallLogCubit *cubit_;
    crm_section::LateWrites *lateWrites_; // where a delete still running when the view goes reports
    QStackedLayout *modes_;
    QWidget *list_;
    QPointer<CallLogFormPage> inline_;
    PageMode mode_ = PageMode::list;
    bool keepingForm_ = false; // the agent kept a changed form over a new call's hand-off
    bool grid_ = false;
    bool settingContent_ = false;
    ListFiller *filler_ = nullptr;
    bool watchingHandoffs_ = false;
    QLabel *count_ = nullptr;
    QLineEdit *search_ = nullptr;
    QWidget *chipsHolder_ = nullptr;
    ContactStatusChips *chips_ = nullptr;
    QPushButton *tableToggle_ = nullptr;
    QPushButton *gridToggle_ = nullptr;
    QWidget *addButton_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    CrmFloatingBar *bar_;
    crm_section::DiscardQuestionGate *discardGate_; // a newer hand-off waits for the answer
    QPointer<QObject> permissionSource_;
    struct Shown;
    std::unique_ptr<Shown> shown_;
};
