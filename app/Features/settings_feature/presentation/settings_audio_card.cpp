/*
 * Builds the audio devices card and runs the coroutines behind its buttons. They share the view's
 * AudioCardState: a click changes its flags, awaits the device or permission service, then writes
 * the result back. Permission checks and device loading end in a rebuild of the view, while the
 * two hardware tests change their controls in place. The view can be deleted during any co_await,
 * so the coroutines hold it through a QPointer and test that before touching the state again. The
 * selector at the end knows nothing of the view and reports a choice through a callback.
 */
#include "Features/settings_feature/presentation/compact_settings_view.h"
#include "Features/settings_feature/presentation/settings_parts.h"
#include "Features/settings_feature/presentation/settings_tabs.h"
#include "Features/settings_feature/presentation/settings_texts.h"
#include "core/utils/run_detached.h"
#include "core/widgets/wheel_safe_combo_box.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include <functional>

using namespace settings_texts;

namespace {

const QColor grantedGreen(0x10, 0xB9, 0x81);
const QColor deniedAmber(0xF5, 0x9E, 0x0B);
const QColor blockedRed(0xEF, 0x44, 0x44);
const QColor testBlue(0x3B, 0x82, 0xF6);
const QColor unknownGrey(0x9E, 0x9E, 0x9E);
const QColor stateAmber(0xB4, 0x53, 0x09); // the amber that reads on a light card

using ViewGuard = QPointer<CompactSettingsView>;
DesktopPermissionService &hardware() { return DesktopPermissionService::instance(); }

bool soundServerUsable(const AudioCardState &audio) { return AudioDeviceService::soundServerUsable(audio.soundServer); }

// One check at a time; asked for while one runs, one more follows it. Without a usable sound server
// nothing is asked: a check could only answer blocked, and the badge tells of the server instead.
QCoro::Task<void> checkMicPermission(ViewGuard view) {
    if (!view)
        co_return;
    // A call that finds a check running leaves just a flag for the loop below. Three calls during
    // one check set the same flag, so one further check follows, not three.
    if (view->state().audio.permissionCheckRunning) {
        view->state().audio.permissionCheckAgain = true;
        co_return;
    }
    view->state().audio.permissionCheckRunning = true;
    view->state().audio.checkingPermission = true;
    do {
        // Cleared before the check starts, so that a request arriving during the co_await is still
        // seen by the loop's condition.
        view->state().audio.permissionCheckAgain = false;
        // Leaves micPermission at its last value, and still passes through the lines after the
        // loop, which clear the running flag and rebuild.
        if (!soundServerUsable(view->state().audio))
            break;
        const DesktopPermissionStatus status = co_await hardware().checkMicrophonePermission();
        if (!view)
            co_return;
        view->state().audio.micPermission = status;
    } while (view->state().audio.permissionCheckAgain);
    // Nothing suspends between the loop's last test and this point, so on the view's thread no
    // request can slip in between and be lost.
    AudioCardState &audio = view->state().audio;
    audio.permissionCheckRunning = false;
    // checkingPermission is shared with requestMicPermission and keeps the grant button disabled.
    // If a check ends while the user's request is still open, it stays true here, and the request
    // clears it when it ends.
    audio.checkingPermission = audio.requestingPermission;
    view->rebuild();
}

// The view must be alive at the call, as the first line uses it without a test; the button's
// handler checks that. The rebuild before the co_await is what shows the button as busy while the
// system's answer is awaited.
QCoro::Task<void> requestMicPermission(ViewGuard view) {
    view->state().audio.requestingPermission = true;
    view->state().audio.checkingPermission = true;
    view->rebuild();
    const DesktopPermissionStatus status = co_await hardware().requestMicrophonePermission();
    if (!view)
        co_return;
    AudioCardState &audio = view->state().audio;
    audio.micPermission = status;
    audio.requestingPermission = false;
    // The mirror of the end of checkMicPermission: a check still running keeps the button busy and
    // clears the flag itself.
    audio.checkingPermission = audio.permissionCheckRunning;
    view->rebuild();
    // The device lists are read again after the answer, whatever it was. This also starts another
    // permission check, since loadAudioDevices runs one.
    runDetached(view->loadAudioDevices());
}

// The id is taken by value so that it lives in the coroutine's frame until choose has finished. No
// rebuild follows, because the combo box already shows the entry the user picked.
QCoro::Task<void> selectDevice(ViewGuard view, bool microphone, QString id) {
    co_await view->state().audio.devices.choose(microphone, id);
}

// The test's button and level row show the test's state in place: the card keeps its layout.
void showMicTest(CompactSettingsView &view) {
    const AudioCardState &audio = view.state().audio;
    if (QPushButton *mic = view.micTestButton()) {
        mic->setText(plain(audio.testingMic ? stopTest : testMic));
        mic->setStyleSheet(settings_parts::buttonStyle(testBlue, audio.testingMic));
        // A running test can be stopped even if the sound server has become unusable meanwhile;
        // starting one needs a usable server.
        mic->setEnabled(audio.testingMic || soundServerUsable(audio));
    }
    if (SettingsLevelRow *row = view.levelRow()) {
        row->setLevel(audio.micLevel);
        row->setVisible(audio.testingMic);
    }
}

// One button starts and stops, and testingMic decides which. The view must be alive at the call,
// and the audio reference is not used after a co_await, where the view may be gone.
QCoro::Task<void> toggleMicTest(ViewGuard view) {
    AudioCardState &audio = view->state().audio;
    if (audio.testingMic) {
        co_await hardware().stopMicTest();
        if (!view)
            co_return;
        // Cleared after the stop has finished, so until then the button goes on offering to stop.
        view->state().audio.testingMic = false;
        showMicTest(*view);
        co_return;
    }
    // Set before the start is awaited, so a second click while the microphone is still opening
    // takes the stopping branch above instead of starting twice.
    audio.testingMic = true;
    showMicTest(*view);
    // Named before the co_await: g++ 12 destroys a closure made inside it twice (CONVENTIONS.md), and
    // a second destruction of this one's guard releases the view's guard record early, so that the
    // view's own deletion later writes to freed memory.
    std::function<void(double)> showLevel = [view](double level) {
        // A level that arrives after the test was stopped, or after the view was deleted, is
        // dropped.
        if (view && view->state().audio.testingMic)
            view->showMicLevel(level);
    };
    QCoro::Task<bool> starting = hardware().startMicTest(std::move(showLevel));
    const bool started = co_await std::move(starting);
    // A successful start leaves testingMic set, and the next click ends the test. A failed one
    // falls through and puts the button and level row back.
    if (!view || started)
        co_return;
    view->state().audio.testingMic = false;
    showMicTest(*view);
}

// A test's button, as wide as the wider of its two texts in the font it is shown with, so that the
// change of text when the test starts or stops leaves it where it is, under the pointer.
class SteadyButton : public QPushButton {
public:
    SteadyButton(const QString &shown, const QString &other, QColor colour, bool filled)
        : QPushButton(shown), texts_{shown, other} {
        setCursor(Qt::PointingHandCursor);
        setMinimumHeight(36);
        setStyleSheet(settings_parts::buttonStyle(colour, filled));
    }
    QSize sizeHint() const override {
        // Applies the style sheet's font before measuring; without it a hint asked for before the
        // first show could be computed in another font.
        ensurePolished();
        QSize text;
        // expandedTo keeps the larger width and the larger height. Texts of 60 by 16 and 84 by 16
        // give 84 by 16, whichever of them is showing.
        for (const QString &one : texts_)
            text = text.expandedTo(fontMetrics().size(Qt::TextShowMnemonic, one));
        QStyleOptionButton option;
        initStyleOption(&option);
        option.rect.setSize(text);
        // The style adds its own padding and frame around the measured text, so the result fits
        // the button as drawn.
        return style()->sizeFromContents(QStyle::CT_PushButton, &option, text, this);
    }
    // Equal to the size hint, so a narrow row cannot squeeze the button to a width that depends on
    // the current text.
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    QStringList texts_;
};

// As the microphone's: the speaker test's button shows its state in place, so the card keeps its layout and the
// page stays where it is when the tone starts and ends.
void showSpeakerTest(CompactSettingsView &view) {
    const bool testing = view.state().audio.testingSpeaker;
    // Found by name at the moment of use, as a rebuild replaces the button. The name must match
    // the one audioCard sets; if none is found, nothing happens.
    if (auto *sound = view.findChild<QPushButton *>(QStringLiteral("testSound"))) {
        sound->setText(plain(testing ? playing : testSound));
        sound->setStyleSheet(settings_parts::buttonStyle(grantedGreen, testing));
        sound->setEnabled(testing || soundServerUsable(view.state().audio));
    }
}

QCoro::Task<void> toggleSpeakerTest(ViewGuard view) {
    AudioCardState &audio = view->state().audio;
    // A click during the tone puts the button back at once without waiting for the tone.
    // speakerToneSounding stays set until the tone's own callback clears it, so the two flags can
    // differ for a while.
    if (audio.testingSpeaker) {
        audio.testingSpeaker = false;
        showSpeakerTest(*view);
        co_return;
    }
    audio.testingSpeaker = true;
    audio.speakerToneSounding = true;
    showSpeakerTest(*view);
    std::function<void()> toneEnded = [view] { // named first, as above
        if (!view)
            return;
        view->state().audio.testingSpeaker = false;
        view->state().audio.speakerToneSounding = false;
        showSpeakerTest(*view);
    };
    QCoro::Task<void> tone = hardware().playSpeakerTestTone(std::move(toneEnded));
    // No code after this uses the view, so no guard test is needed; the end of the tone is handled
    // by the callback.
    co_await std::move(tone);
}

// Ties the general selector below to this view: it supplies the translated texts, the view's
// current choices and a callback that stores the pick.
QWidget *deviceSelector(CompactSettingsView &view, bool microphone, const SettingsLook &look) {
    const settings_parts::DeviceSelectorTexts texts{pick(&view, microphone ? settings_texts::microphone : speaker),
                                                    pick(&view, systemDefault), pick(&view, noDevices),
                                                    pick(&view, notConnected)};
    return settings_parts::deviceSelector(microphone, view.state().audio.devices, texts, look,
                                          [microphone, guard = ViewGuard(&view)](QString id) {
                                              if (guard)
                                                  runDetached(selectDevice(guard, microphone, id));
                                          });
}

// The permission's badge; while no sound server can be used, that in its place, in grey as a permission
// that cannot be told: the microphone is not refused.
QWidget *permissionBadge(const QWidget *context, const AudioCardState &audio) {
    QString text = plain(unknown);
    QColor colour = unknownGrey;
    SymbolIcon icon = SymbolIcon::help;
    // Without a usable server the last known permission is ignored and the unknown case applies.
    // With granted stored and the server absent, the badge is grey with a warning sign and the
    // server's text, since the lines after the switch replace only text and icon.
    switch (soundServerUsable(audio) ? audio.micPermission : DesktopPermissionStatus::unknown) {
    case DesktopPermissionStatus::granted:
        text = plain(granted);
        colour = grantedGreen;
        icon = SymbolIcon::check;
        break;
    case DesktopPermissionStatus::denied:
    case DesktopPermissionStatus::permanentlyDenied:
        text = plain(denied);
        colour = deniedAmber;
        icon = SymbolIcon::warning;
        break;
    case DesktopPermissionStatus::systemBlocked:
        text = plain(systemBlocked);
        colour = blockedRed;
        icon = SymbolIcon::cancel;
        break;
    case DesktopPermissionStatus::unknown:
        break;
    }
    if (audio.soundServer == kivora::media::SoundServerState::Absent) {
        text = pick(context, noSoundServer);
        icon = SymbolIcon::warning;
    } else if (audio.soundServer == kivora::media::SoundServerState::NotAnswering) {
        text = pick(context, soundServerSilent);
        icon = SymbolIcon::warning;
    }
    auto *box = new QWidget;
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    row->addWidget(symbol_icon::label(icon, 14, colour));
    QLabel *badge = settings_parts::badge(text, colour);
    badge->setObjectName(QStringLiteral("micPermissionBadge"));
    row->addWidget(badge);
    return box;
}

} // namespace

// Both the device lists and the microphone permission are refreshed. The two run side by side and
// each rebuilds the view when it ends, so neither waits for the other.
QCoro::Task<void> CompactSettingsView::loadAudioDevices() {
    QPointer<CompactSettingsView> self(this);
    state_.audio.loadingDevices = true;
    runDetached(checkMicPermission(self));
    try {
        QCoro::Task<AudioDeviceChoices> loading = AudioDeviceChoices::load(state_.audio.devices.labelsSeen);
        // Loaded into a local first, so the old lists stay in place until the new ones are
        // complete and the view is known to exist.
        AudioDeviceChoices loaded = co_await std::move(loading);
        if (!self)
            co_return;
        state_.audio.devices = std::move(loaded);
    } catch (...) {
        // The lists and choices stay as they were; only the loading ends.
    }
    // Tested again because a failing load also arrives here, and the view may have been deleted
    // before it failed.
    if (!self)
        co_return;
    state_.audio.loadingDevices = false;
    rebuild();
}

// Gathers several requests into one: calls made before the event loop runs the queued lambda find
// the flag set and return. The view is the call's context, so Qt drops the lambda if the view is
// deleted first.
void CompactSettingsView::checkMicPermissionSoon() {
    if (state_.audio.permissionCheckQueued)
        return;
    state_.audio.permissionCheckQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the check starts, so a request made while it runs can be queued and
            // is not swallowed.
            state_.audio.permissionCheckQueued = false;
            runDetached(checkMicPermission(this));
        },
        Qt::QueuedConnection);
}

namespace settings_tabs {

QWidget *audioCard(CompactSettingsView &view) {
    const SettingsLook look = SettingsLook::of(view.isDark());
    const AudioCardState &audio = view.state().audio;
    const ViewGuard guard(&view);
    QVBoxLayout *column = nullptr;
    QWidget *card = settings_parts::card(look, &column);
    card->setObjectName(QStringLiteral("audioDevicesCard"));

    auto *head = new QHBoxLayout;
    QLabel *heading = nullptr;
    head->addWidget(settings_parts::iconText(SymbolIcon::headset, 20, pick(&view, audioDevices), look.text, &heading));
    heading->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 600;").arg(look.text.name()));
    head->addWidget(settings_parts::badge(pick(&view, badgeWindows), testBlue));
    head->addStretch(1);
    auto *refresh = new QPushButton(audio.loadingDevices ? QStringLiteral("…") : QString());
    refresh->setObjectName(QStringLiteral("refreshDevices"));
    if (!audio.loadingDevices) {
        refresh->setIcon(symbol_icon::icon(SymbolIcon::refresh, look.muted, refresh, 16));
        refresh->setProperty("symbolIcon", QString::fromLatin1(symbol_icon::name(SymbolIcon::refresh)));
    }
    refresh->setToolTip(pick(&view, refreshDevices));
    refresh->setFixedSize(32, 32);
    refresh->setStyleSheet(settings_parts::buttonStyle(look.muted, false));
    refresh->setEnabled(!audio.loadingDevices);
    // The load is started first and sets loadingDevices; the rebuild then shows the button
    // disabled with dots, which also keeps it from being clicked twice.
    QObject::connect(refresh, &QPushButton::clicked, &view, [guard] {
        if (guard) {
            runDetached(guard->loadAudioDevices());
            guard->rebuild();
        }
    });
    head->addWidget(refresh);
    column->addLayout(head);
    column->addWidget(settings_parts::note(pick(&view, audioDescription), look));
    if (!soundServerUsable(audio)) {
        const bool absent = audio.soundServer == kivora::media::SoundServerState::Absent;
        column->addWidget(settings_parts::iconNote(
            SymbolIcon::warning, pick(&view, absent ? noSoundServerLine : soundServerSilentLine), look,
            view.isDark() ? deniedAmber : stateAmber, QStringLiteral("soundServerLine")));
    }
    column->addWidget(deviceSelector(view, true, look));
    column->addWidget(deviceSelector(view, false, look));

    auto *divider = new QFrame;
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(look.border.name(QColor::HexArgb)));
    column->addWidget(divider);
    column->addWidget(settings_parts::infoRow(plain(microphonePermission), permissionBadge(&view, audio), look));

    auto *permissionButtons = new QHBoxLayout;
    // The dots stand for either a check or a request in progress, as both set checkingPermission.
    QPushButton *grant = audio.checkingPermission
                             ? settings_parts::button(QStringLiteral("…"), grantedGreen, false)
                             : settings_parts::button(SymbolIcon::shield, plain(grantVerify), grantedGreen, false);
    grant->setObjectName(QStringLiteral("grantVerify"));
    grant->setEnabled(!audio.checkingPermission);
    QObject::connect(grant, &QPushButton::clicked, &view, [guard] {
        if (guard)
            runDetached(requestMicPermission(guard));
    });
    permissionButtons->addWidget(grant, 1);
    QPushButton *privacy = settings_parts::button(plain(osPrivacy), look.muted, false);
    privacy->setObjectName(QStringLiteral("osPrivacy"));
    QObject::connect(privacy, &QPushButton::clicked, &view, [] { hardware().openSystemPrivacySettings(); });
    permissionButtons->addWidget(privacy);
    column->addLayout(permissionButtons);

    auto *testRow = new QHBoxLayout;
    auto *caption = new QLabel(plain(hardwareTest));
    caption->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(look.text.name()));
    testRow->addWidget(caption);
    testRow->addStretch(1);
    // The text shown comes first and the other one second. Both are needed even though one is
    // visible, since the width is taken from the pair.
    auto *sound =
        new SteadyButton(plain(audio.testingSpeaker ? playing : testSound),
                         plain(audio.testingSpeaker ? testSound : playing), grantedGreen, audio.testingSpeaker);
    sound->setObjectName(QStringLiteral("testSound"));
    // The tests need the sound server: without one answering they could only fail, or wait on it.
    sound->setEnabled(audio.testingSpeaker || soundServerUsable(audio));
    QObject::connect(sound, &QPushButton::clicked, &view, [guard] {
        if (guard)
            runDetached(toggleSpeakerTest(guard));
    });
    testRow->addWidget(sound);
    auto *mic = new SteadyButton(plain(audio.testingMic ? stopTest : testMic),
                                 plain(audio.testingMic ? testMic : stopTest), testBlue, audio.testingMic);
    mic->setObjectName(QStringLiteral("testMic"));
    mic->setEnabled(audio.testingMic || soundServerUsable(audio));
    QObject::connect(mic, &QPushButton::clicked, &view, [guard] {
        if (guard)
            runDetached(toggleMicTest(guard));
    });
    testRow->addWidget(mic);
    column->addLayout(testRow);
    // The level row's place is kept while no test runs, so that starting one moves nothing.
    auto *level = new SettingsLevelRow(audio.micLevel);
    QSizePolicy keepPlace = level->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    level->setSizePolicy(keepPlace);
    level->setVisible(audio.testingMic);
    column->addWidget(level);
    // Every new card hands its own button and row to the view, because showMicTest reaches them
    // through it and must not write to those of a replaced card.
    view.setMicTestControls(mic, level);
    return card;
}

} // namespace settings_tabs

namespace settings_parts {

QWidget *deviceSelector(bool microphone, const AudioDeviceChoices &choices, const DeviceSelectorTexts &texts,
                        const SettingsLook &look, std::function<void(QString)> onChoose) {
    const QList<AudioDeviceOption> &devices = microphone ? choices.microphones : choices.speakers;
    const QString &chosen = microphone ? choices.selectedMicrophoneId : choices.selectedSpeakerId;
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    QLabel *label = nullptr;
    column->addWidget(settings_parts::iconText(microphone ? SymbolIcon::mic : SymbolIcon::speaker, 16, texts.label,
                                               look.text, &label));
    label->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(look.text.name()));
    auto *combo = new WheelSafeComboBox;
    combo->setObjectName(microphone ? QStringLiteral("microphoneSelector") : QStringLiteral("speakerSelector"));
    combo->setMinimumHeight(34);
    // The last one unplugged is still the chosen one: it shows as not connected, not as "No devices found".
    const std::optional<AudioDeviceOption> gone = choices.goneChoice(microphone);
    // The disabled single entry appears only when there is neither a device nor a remembered
    // choice that has gone.
    if (devices.isEmpty() && !gone) {
        combo->addItem(texts.noDevices, QString());
        combo->setEnabled(false);
    } else {
        combo->addItem(texts.systemDefault, QString());
        for (const AudioDeviceOption &device : devices)
            combo->addItem(device.label, device.deviceId);
        if (gone)
            combo->addItem(texts.notConnected.arg(gone->label), gone->deviceId);
        // findData returns -1 for an id in none of the entries, and max turns that into 0, the
        // system default. With two devices and a gone one the entries are 0 for the default, 1 and
        // 2 for the devices and 3 for the gone one, so a choice that was unplugged selects 3.
        combo->setCurrentIndex(std::max(0, combo->findData(chosen)));
    }
    // activated fires for a user's pick and not for setCurrentIndex, so filling the list does not
    // store a choice.
    QObject::connect(combo, &QComboBox::activated, combo,
                     [combo, onChoose](int index) { onChoose(combo->itemData(index).toString()); });
    column->addWidget(combo);
    return box;
}

} // namespace settings_parts
