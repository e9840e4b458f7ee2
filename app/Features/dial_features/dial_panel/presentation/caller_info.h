#pragma once

#include "Features/dial_features/dial_panel/logic/dial_panel_state.h"

#include <QWidget>

#include <functional>

class CallAvatar;
class CrmActionButton;
class DialPanelController;
class ElidedLabel;
class QLabel;

// The other party of the call: the avatar (pulsing while the call rings or connects), the headline,
// the number under a name while numbers are shown, and the CRM hand-offs once the call runs.
class CallerInfo : public QWidget {
    Q_OBJECT
public:
    using PermissionTest = std::function<bool(const QString &permission)>;

    CallerInfo(DialPanelController &controller, PermissionTest hasPermission, QWidget *parent = nullptr);

    void render(const DialPanelState &state);

    QString headline() const;
    QString numberLine() const;
    // Labels of the CRM buttons on show, in order.
    QStringList crmButtons() const;
    bool isPulsing() const;

private:
    PermissionTest hasPermission_;
    CallAvatar *avatar_;
    ElidedLabel *headline_;
    QLabel *number_;
    CrmActionButton *createLead_;
    CrmActionButton *editLead_;
    CrmActionButton *addCallLog_;
    CrmActionButton *whatsApp_;
};
