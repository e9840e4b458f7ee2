#pragma once

#include "Features/layout/logic/dashboard_section.h"

#include <QCoroTask>
#include <QPointer>
#include <QStringList>
#include <QWidget>

// A new view of the section, built each time the section is selected. Sections whose screens are
// not part of this build yet show a page of their view's name.
QWidget *createSectionPage(DashboardSection section, const QStringList &permissions, DashboardSectionCubit *sections);

class QVariantAnimation;

// The current section's view: it follows DashboardSectionCubit and cross-fades from the old view to
// the new one over 220 ms (the new one eases in, the old one eases out). A section never reuses
// another section's view.
class SectionContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int crossFadeMs = 220;

    SectionContent(DashboardSectionCubit *sections, QStringList permissions, QWidget *parent);

    // A hand-off page whose right is gone closes with the rights.
    void setPermissions(const QStringList &permissions);
    QWidget *page() const { return page_; }
    DashboardSection shownSection() const { return shown_; }

    // For a hand-off of the phone panel to a section the rail does not offer: the page it hands to (the
    // add or edit page) alone, over the current section, which comes back when the page is done. A page
    // the agent changed is replaced only when they choose to discard it. False when nothing waits or the
    // rights refuse it. A change of section closes the page.
    bool openHandOffAlone(DashboardSection section);
    void closeHandOffAlone();
    QWidget *handOffPage() const { return alone_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showSection(bool animate);
    QCoro::Task<void> askThenOpenHandOff(DashboardSection section, QString title, QString text);

    DashboardSectionCubit *sections_;
    QStringList permissions_;
    DashboardSection shown_ = DashboardSection::overview;
    QWidget *page_ = nullptr;
    QPointer<QWidget> alone_;
    QString aloneRight_;
    bool askingDiscard_ = false; // whether to discard the changed page alone for a hand-off
};
