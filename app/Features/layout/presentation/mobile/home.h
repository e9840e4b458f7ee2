#pragma once

#include <QWidget>

namespace kivora::sip {
class UserAgent;
}
class MobileCallTracker;
class WindowsPhoneOnlyView;

// The compact phone-only layout: the phone-only window, plus the call tracking that opens the call
// screen for each new call (MobileCallTracker) and hands it the shared duration and flags.
class Home : public QWidget {
    Q_OBJECT
public:
    Home(kivora::sip::UserAgent &agent, QWidget *parent = nullptr);

    MobileCallTracker *tracker() const { return tracker_; }
    WindowsPhoneOnlyView *phoneView() const { return phoneView_; }

private:
    kivora::sip::UserAgent &agent_;
    MobileCallTracker *tracker_;
    WindowsPhoneOnlyView *phoneView_;
};
