#pragma once

#include "Features/crm_features/shared/presentation/crm_section_parts.h"
#include "Features/layout/logic/dashboard_section.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <optional>

// A new view of the section, built each time the section is selected. Sections whose screens are
// not part of this build yet show a page of their view's name.
QWidget *createSectionPage(DashboardSection section, const QStringList &permissions, DashboardSectionCubit *sections);

class CrmFloatingBar;
class QVariantAnimation;

// The current section's view: it follows DashboardSectionCubit and cross-fades from the old view to
// the new one over 220 ms (the new one eases in, the old one eases out). A section never reuses
// another section's view. A change of section that would lose a changed add or edit page (alone, or the
// section's own) waits for the agent to choose to discard it; one forced by the rights asks nothing. A save
// still running on a page that goes reports in the section area's message bar, whatever section is shown.
class SectionContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int crossFadeMs = 220;

    SectionContent(DashboardSectionCubit *sections, QStringList permissions, QWidget *parent);
    ~SectionContent() override;

    // A hand-off page whose right is gone closes with the rights.
    void setPermissions(const QStringList &permissions);
    QWidget *page() const { return page_; }
    DashboardSection shownSection() const { return shown_; }

    // A hand-off of the phone panel to section: the section where the rail offers it (it takes what was handed
    // over), else the page handed to alone (openHandOffAlone). A page alone that the agent changed gives way
    // only when they choose to discard it, here as on every other path; a hand-off that comes while they are
    // asked waits for the answer, the newest first, and so does one that comes while they keep the page.
    void openHandOff(DashboardSection section);

    // For a hand-off of the phone panel to a section the rail does not offer: the page it hands to (the
    // add or edit page) alone, over the current section, which comes back when the page is done. A page
    // the agent changed is replaced only when they choose to discard it. False when nothing waits or the
    // rights refuse it. A change of section closes the page, after the same question when it has changes.
    bool openHandOffAlone(DashboardSection section);
    void closeHandOffAlone();
    QWidget *handOffPage() const { return alone_; }
    // Where a save that outlived its page reports, whatever section is shown then.
    CrmFloatingBar *messageBar() const { return bar_; }

Q_SIGNALS:
    // shownSection() changed: it trails the chosen section while the agent is asked about a changed page.
    void shownSectionChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void followSection();
    void showSection(bool animate);
    // Builds the view of the section chosen now; it shows at once unless a page alone is over it.
    void replacePage(bool animate);
    void raiseBars();
    // The shown section's own add or edit page, if one is open.
    QWidget *sectionFormPage() const;
    // The question before page, a changed add or edit page, gives way; none for any other page, or while its save
    // runs.
    static std::optional<crm_section::DiscardQuestion> questionFor(QWidget *page);
    // Asks before a change of section leaves a changed page: the page alone first, then the section's own (but
    // not discarded, the one the agent just let go). False when nothing would be lost.
    bool askBeforeLeaving(const QWidget *discarded = nullptr);
    QCoro::Task<void> askThenGo(QPointer<QWidget> page, crm_section::DiscardQuestion question);
    // The page alone is done: what waited for it opens.
    void handOffPageDone(DashboardSection section);
    bool openWaiting();

    DashboardSectionCubit *sections_;
    QStringList permissions_;
    crm_section::DiscardQuestionGate *discardGate_; // whether to discard a changed page
    CrmFloatingBar *bar_;
    DashboardSection shown_ = DashboardSection::overview;
    QWidget *page_ = nullptr;
    QPointer<QWidget> alone_;
    DashboardSection aloneSection_ = DashboardSection::overview;
    QString aloneRight_;
    // The newest hand-off that came while the agent was asked, or kept the changed page alone.
    std::optional<DashboardSection> waiting_;
};
