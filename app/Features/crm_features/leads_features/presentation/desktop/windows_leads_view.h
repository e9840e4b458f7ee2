#pragma once

#include "Features/crm_features/leads_features/data/leads_response.h"
#include "Features/crm_features/leads_features/logic/display_lead_cubit.h"
#include "Features/crm_features/shared/presentation/crm_section_parts.h"

#include <QColor>
#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

class ContactStatusChips;
class CrmFloatingBar;
class LeadFormPageFrame;
class ListFiller;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedLayout;
class WindowsAddLeadPage;

// The leads section of the desktop workspace: the tenant's leads page by page in a table or a grid, search, a
// status filter, Call, and the add and edit pages in place of the list. It makes and closes its own list
// state holder. It also takes the numbers and leads the phone panel hands over, and tells the phone panel
// when a lead was created for a handed-over number.
namespace crm_section {
class LateWrites;
}

class WindowsLeadsView : public QWidget {
    Q_OBJECT
public:
    enum class PageMode { list, add, edit };

    explicit WindowsLeadsView(QWidget *parent = nullptr);
    ~WindowsLeadsView() override;

    DisplayLeadCubit *cubit() const { return cubit_; }
    PageMode mode() const { return mode_; }
    bool isGrid() const { return grid_; }
    void setGrid(bool grid);
    QScrollArea *listScroll() const { return scroll_; }
    QWidget *content() const;
    QLineEdit *searchBox() const { return search_; }
    QWidget *inlinePage() const { return inline_; }
    QLabel *countLabel() const { return count_; }
    CrmFloatingBar *messageBar() const { return bar_; }

    // Asks first; true when the lead was deleted.
    QCoro::Task<bool> handleDeleteLead(QString idText);
    // The same for any view over a DisplayLeadCubit, its message bar found above context.
    static QCoro::Task<bool> confirmDelete(QWidget *context, DisplayLeadCubit *list, QString idText);
    void callLead(const Lead &lead);
    // handedOverPhone: the phone panel's number, given back through leadCreatedForPhone after a save.
    void openAddPage(std::optional<QString> handedOverPhone = std::nullopt);
    void openEditPage(const Lead &lead);
    void backToList(bool reload);

    // The add page, with the number the phone panel handed over when there is one: back leaves it
    // unsaved; once saved, afterSave runs and then the phone panel hears of its number.
    static WindowsAddLeadPage *newAddPage(std::optional<QString> handedOverPhone, std::function<void()> back,
                                          std::function<void()> afterSave, QWidget *parent = nullptr);
    // Takes what the phone panel handed over for an agent whose rail offers no leads: the edit or add page
    // alone, with no list behind it; done closes it. shown is the hand-off page already open: an add page
    // takes a new number in place when it can; a changed page that would be replaced comes back with the
    // question to ask first. A value the rights refuse is dropped with a message near context.
    static crm_section::HandOffPage takeHandOffAlone(QWidget *shown, const QStringList &permissions, QWidget *context,
                                                     std::function<void()> done);
    // What to ask before shown, a lead page, gives way to another section or to another section's hand-off: none
    // while the agent has not changed it, or while its save runs (its outcome is reported wherever the agent is).
    static std::optional<crm_section::DiscardQuestion> questionBeforeLeaving(QWidget *shown);

    // The number Call dials: phone, else mobile, else an index field keyed phone or mobile.
    static std::optional<QString> callablePhone(const Lead &lead);
    static QString callDisplayName(const Lead &lead);
    // The status a card shows: the "lead_status_id" index field, else the nested status, else "None".
    static QString statusText(const Lead &lead, bool showPhones);
    // none grey, new blue, contacted orange, qualified green, lost red, anything else grey.
    static QColor statusColor(const QString &status, bool dark);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool hasPermission(const QString &name) const;
    bool permissionsReachable() const;
    void takeHandOffs();
    QCoro::Task<void> askThenTakeHandOffs();
    void applyHandOffs();
    static void refuseHandOff(QWidget *context, const QString &key, const QString &english);
    void render();
    void renderContent();
    QWidget *buildHeader();
    QWidget *buildSearchAndFilters();
    QWidget *emptyState();
    void onScroll();
    void fillView();
    void showPage(LeadFormPageFrame *page, PageMode mode);

    DisplayLeadCubit *cubit_;
    crm_section::LateWrites *lateWrites_; // where a delete still running when the view goes reports
    QStackedLayout *modes_;
    QWidget *list_;
    QPointer<QWidget> inline_;
    PageMode mode_ = PageMode::list;
    bool grid_ = false;
    bool settingContent_ = false;
    bool takingHandOffs_ = false;
    bool keepingPage_ = false; // the agent kept a changed page over a hand-off
    QString shownSignature_;
    // What the content shows now: a list that grew at its end keeps its place.
    struct Shown {
        enum class Kind { none, loading, error, empty, rows } kind = Kind::none;
        bool grid = false;
        QStringList rows; // each lead as its JSON text
    };
    Shown shown_;
    ListFiller *filler_ = nullptr;
    QLabel *count_ = nullptr;
    QLineEdit *search_ = nullptr;
    QWidget *chipsHolder_ = nullptr;
    ContactStatusChips *chips_ = nullptr;
    QPushButton *tableToggle_ = nullptr;
    QPushButton *gridToggle_ = nullptr;
    QWidget *addButton_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    CrmFloatingBar *bar_;
    crm_section::DiscardQuestionGate *discardGate_; // hand-offs wait for the answer
    QPointer<QObject> permissionSource_;
};
