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
    // A new number while shown: what was typed stays; an empty phone or mobile takes the number.
    void setPrefill(const QString &phone, bool hidePhoneFields);

protected:
    void save() override;

private:
    void render();
    void applyPrefill();

    AddLeadCubit *cubit_;
    std::optional<QString> prefillPhone_;
    bool hidePhoneFields_;
    bool wasAdding_ = false;
};
