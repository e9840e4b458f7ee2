#pragma once

#include "Features/crm_features/leads_features/presentation/desktop/lead_form_page_frame.h"

#include <optional>

// The page where an agent creates a lead: the server-described form with the owners and look-ups loaded
// for its choices. Opened with a call's number, it puts the number into "phone" and "mobile" and, while
// numbers are hidden from agents, hides the phone-like fields (their values are still sent).
class WindowsAddLeadPage : public LeadFormPageFrame {
    Q_OBJECT
public:
    WindowsAddLeadPage(std::function<void()> onClose, std::function<void()> onSaved,
                       std::optional<QString> prefillPhone = std::nullopt, bool hidePhoneFields = false,
                       QWidget *parent = nullptr);
    ~WindowsAddLeadPage() override;

    AddLeadCubit *cubit() const { return cubit_; }
    std::optional<QString> prefillPhone() const { return prefillPhone_; }
    // Whether a call's number can come into the page without losing what the agent wrote: the page is
    // untouched, or already holds that number.
    bool takesNumber(const QString &phone) const { return !isChanged() || prefillPhone_ == phone; }
    // A call's number for a page that takes it: "phone" and "mobile" show it in place of the number before
    // (or of nothing), and the page saves for it.
    void setPrefill(const QString &phone, bool hidePhoneFields);

protected:
    void save() override;
    void showEvent(QShowEvent *event) override;

private:
    void render();
    void applyPrefill();

    AddLeadCubit *cubit_;
    std::optional<QString> prefillPhone_;
    bool hidePhoneFields_;
    bool wasAdding_ = false;
    bool leadsAsked_ = false;
};
