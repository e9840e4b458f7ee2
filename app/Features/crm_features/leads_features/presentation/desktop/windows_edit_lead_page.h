#pragma once

#include "Features/crm_features/leads_features/data/leads_response.h"
#include "Features/crm_features/leads_features/presentation/desktop/lead_form_page_frame.h"

#include <QSet>

#include <optional>

// A lead as the edit page's subtitle names it ("Update details for " and this): its full name, else its first name;
// empty when it has neither.
QString leadShownName(const Lead &lead);
// A lead as its page names it, for an outcome shown once the page has gone: "Lead " and its shown name, else its id
// ("Lead #12"); "Add New Lead", the add page's title, for one not yet created (none).
QString leadRecordName(const std::optional<Lead> &lead);

// The page where an agent edits one lead: the lead's fields with their stored values, filled once, and the
// update of that same lead, which carries only what the agent changed or emptied. Phone-like fields are neither shown
// nor sent while numbers are hidden.
class WindowsEditLeadPage : public LeadFormPageFrame {
    Q_OBJECT
public:
    WindowsEditLeadPage(Lead lead, std::function<void()> onClose, std::function<void()> onSaved,
                        QWidget *parent = nullptr);
    ~WindowsEditLeadPage() override;

    UpdateLeadCubit *cubit() const { return cubit_; }
    const Lead &lead() const { return lead_; }

protected:
    void save() override;

private:
    void render();
    QList<LeadFieldMeta> visibleEditableFields(const QList<LeadFieldMeta> &fields) const;
    QString subtitle() const;

    Lead lead_;
    UpdateLeadCubit *cubit_;
    QSet<QString> prefilledKeys_; // keys the stored lead had a value for
    Json shown_ = Json::object(); // the body the form stood for when it was filled, the base of an update
    bool prefilled_ = false;
    bool ownerOpen_ = false; // the stored owner is not matched to a listed owner yet
    bool wasUpdating_ = false;
};
