#pragma once

#include "Features/settings_feature/data/settings_service.h"
#include "Features/settings_feature/logic/audio_device_choices.h"
#include "Features/settings_feature/logic/facility_flags.h"
#include "core/services/desktop_permission_service.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class MessageBarArea;
class QPushButton;
class QScrollArea;
class SettingsLevelRow;

// The audio card's state: device lists and choices, the sound server, the microphone permission, the two tests.
struct AudioCardState {
    AudioDeviceChoices devices;
    bool loadingDevices = false;
    // While it is absent or does not answer, the card says so in place of the permission.
    kivora::media::SoundServerState soundServer = kivora::media::SoundServerState::Connecting;
    DesktopPermissionStatus micPermission = DesktopPermissionStatus::unknown;
    bool checkingPermission = false; // a check or a request runs
    bool requestingPermission = false;
    // One check at a time: changes while one runs bring one more after it.
    bool permissionCheckRunning = false;
    bool permissionCheckAgain = false;
    bool permissionCheckQueued = false;
    // The microphones the permission was last checked against: a default change alone opens none.
    QStringList microphonesChecked;
    bool testingMic = false;
    double micLevel = 0;
    bool testingSpeaker = false;
    bool speakerToneSounding = false; // a tone this view started, until it ends
};

// What the settings view shows besides the stores it reads at every build.
struct SettingsViewState {
    int selectedTab = 0;
    QString appVersion;
    FacilityFlags facilities;
    AudioCardState audio;
    NavigationShortcuts shortcuts;
};

// The settings screen: a header with a close button, five tabs (Profile, Facilities, Shortcuts,
// Appearance, About) and the selected tab's content, scrolling. The workspace shows it as its settings
// section and the phone-only window slides it in. Closing it stops a running microphone test and
// the speaker tone it started.
class CompactSettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int tabCount = 5;

    CompactSettingsView(bool isDark, std::function<void()> onBack, QWidget *parent = nullptr);
    ~CompactSettingsView() override;

    bool isDark() const { return isDark_; }
    SettingsViewState &state() { return state_; }
    int selectedTab() const { return state_.selectedTab; }
    void selectTab(int index);
    QWidget *content() const { return content_; }
    // Builds the selected tab again from the state and the stores.
    void rebuild();

    // The signed-in user's permission names from the workspace above; nullopt without one.
    std::optional<QStringList> permissions() const;
    // A message at the foot of the view for 4 seconds.
    void showMessage(const QString &text, const QColor &background);
    MessageBarArea *messageBar() const { return messageBar_; }

    // The microphone test's button and level row, while the Facilities tab shows them; the test's
    // start and stop change them in place, so that nothing on the page moves under the pointer.
    void setMicTestControls(QPushButton *button, SettingsLevelRow *row);
    QPushButton *micTestButton() const;
    SettingsLevelRow *levelRow() const;
    void showMicLevel(double level);

    // Loads the device lists and the chosen ids (and checks the microphone permission on the side).
    QCoro::Task<void> loadAudioDevices();
    // Checks the microphone permission again on the loop's next turn, once for a burst of device changes.
    void checkMicPermissionSoon();

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildTabBar();
    QWidget *buildTab();
    void placeMessageBar();

    bool isDark_;
    std::function<void()> onBack_;
    SettingsViewState state_;
    QWidget *header_ = nullptr;
    QWidget *tabBar_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QPointer<QWidget> content_;
    MessageBarArea *messageBar_ = nullptr;
    QPointer<SettingsLevelRow> levelRow_;
    QPointer<QPushButton> micTestButton_;
    int keptScroll_ = -1; // a rebuild's position, restored once the new page is tall enough
    bool followsPermissions_ = false;
    std::optional<QStringList> shownPermissions_;
};
