#pragma once

#include <QWidget>

// The desktop softphone as one view over the process's DialPanelController: in the workspace's
// side panel or alone in the phone-only window. Removing it never touches the call.
class DesktopDialPanel : public QWidget {
    Q_OBJECT
public:
    explicit DesktopDialPanel(bool isPhoneOnly, QWidget *parent = nullptr);

    bool isPhoneOnly() const { return isPhoneOnly_; }

private:
    bool isPhoneOnly_;
};
