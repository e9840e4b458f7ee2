#pragma once

#include "Features/crm_features/leads_features/data/leads_response.h"

#include <QCoroTask>
#include <QWidget>

#include <any>
#include <optional>

class CompactCrmList;
class CrmDetailScaffold;
class DisplayLeadCubit;
class UpdateLeadCubit;

// The leads list for a narrow window, the screen of the route "/displayLeads": the compact list over its own
// leads list state holder, with the side-panel add and edit pages and the details page on a tap.
class MobileLeadsPage : public QWidget {
public:
    explicit MobileLeadsPage(QWidget *parent = nullptr);
    ~MobileLeadsPage() override;

    DisplayLeadCubit *cubit() const { return cubit_; }
    CompactCrmList *list() const { return list_; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void handleAddLead();
    void handleEditLead(const Lead &lead);

    DisplayLeadCubit *cubit_;
    CompactCrmList *list_ = nullptr;
};

// The read-only details of one lead.
class LeadDetailsPage : public QWidget {
public:
    LeadDetailsPage(int64_t leadId, std::optional<QString> title, QWidget *parent = nullptr);
    ~LeadDetailsPage() override;

    UpdateLeadCubit *cubit() const { return cubit_; }
    CrmDetailScaffold *scaffold() const { return scaffold_; }

private:
    void render();

    int64_t leadId_;
    std::optional<QString> title_;
    UpdateLeadCubit *cubit_;
    CrmDetailScaffold *scaffold_ = nullptr;
};

// The desktop add-lead and edit-lead pages in the side panel; complete when it closes (at once, with nothing,
// without the permission).
QCoro::Task<std::any> createLead(QWidget *context);
QCoro::Task<std::any> editLead(QWidget *context, Lead lead);
