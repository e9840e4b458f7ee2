#pragma once

#include "Features/layout/logic/dashboard_section.h"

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

    void setPermissions(const QStringList &permissions) { permissions_ = permissions; }
    QWidget *page() const { return page_; }
    DashboardSection shownSection() const { return shown_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showSection(bool animate);

    DashboardSectionCubit *sections_;
    QStringList permissions_;
    DashboardSection shown_ = DashboardSection::overview;
    QWidget *page_ = nullptr;
};
