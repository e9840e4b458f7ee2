/*
 * Builds the settings section where call-handling switches, the clear-all key and the call audio
 * devices are changed. A switch goes through a detached coroutine that stores the value first;
 * only a successful write updates the in-memory flags and redraws the cards from them. The key
 * picker records one key press and hands its label to the section, while the audio card loads its
 * device lists on its own and works without the panel. Coroutines hold their widget through a
 * QPointer, because the section can be destroyed while a write or load is pending. The redraws
 * clear the layout and build new widgets, so state that must survive belongs in the section's
 * fields, not in the cards.
 */
#include "Features/layout/logic/bottom_navigation_cubit.h"
#include "Features/settings_feature/data/settings_service.h"
#include "Features/settings_feature/logic/audio_device_choices.h"
#include "Features/settings_feature/logic/facility_flags.h"
#include "Features/settings_feature/logic/settings_cubit.h"
#include "Features/settings_feature/logic/settings_permissions.h"
#include "Features/settings_feature/presentation/settings_panel.h"
#include "Features/settings_feature/presentation/settings_parts.h"
#include "core/utils/run_detached.h"
#include "core/widgets/find_above.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Marks recording on both the chip and the card's border, in place of the accent and the plain
// border colour.
const QColor recordingOrange(0xFF, 0x98, 0x00);

// The readable name of a pressed key: "F5", "Delete", "A"; empty for the keys that only modify others.
QString recordedKeyLabel(const QKeyEvent &event) {
    // An empty result means "keep waiting", so pressing Shift and then A gives nothing for Shift
    // and "A" for the second press. Modifiers held down are not part of the label, since only
    // key() is read. Escape is a key like the others here and does not cancel the recording.
    switch (event.key()) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_CapsLock:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return {};
    // The keys named by hand would come out of QKeySequence in short forms such as "Del", "Esc" or
    // "PgUp". Return and the keypad's Enter share one label.
    case Qt::Key_Delete:
        return QStringLiteral("Delete");
    case Qt::Key_Backspace:
        return QStringLiteral("Backspace");
    case Qt::Key_Escape:
        return QStringLiteral("Escape");
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return QStringLiteral("Enter");
    case Qt::Key_Insert:
        return QStringLiteral("Insert");
    case Qt::Key_PageUp:
        return QStringLiteral("Page Up");
    case Qt::Key_PageDown:
        return QStringLiteral("Page Down");
    default:
        // PortableText does not depend on the interface language, so the stored label stays the
        // same after a change of locale.
        return QKeySequence(event.key()).toString(QKeySequence::PortableText);
    }
}

// The icon of a described facility, by its key.
SymbolIcon facilityIcon(const QString &key) {
    // Matched on the stored key, not on the title; a key missing from this list falls through to
    // the timer icon.
    if (key == QLatin1String("facility_auto_copy_number"))
        return SymbolIcon::clipboard;
    if (key == QLatin1String("facility_auto_answer"))
        return SymbolIcon::robot;
    if (key == QLatin1String("facility_delete_key_clear"))
        return SymbolIcon::keyboard;
    if (key == QLatin1String("facility_always_on_top"))
        return SymbolIcon::pin;
    return SymbolIcon::timer;
}

// Records the clear-all key: a tap on the chip starts recording, the next key that is not a modifier
// (or Tab) is the new key.
class KeyPickerCard : public QFrame {
public:
    KeyPickerCard(QString key, bool isDark, std::function<void(QString)> onKey)
        : key_(std::move(key)), look_(SettingsLook::of(isDark)), onKey_(std::move(onKey)) {
        setObjectName(QStringLiteral("keyPickerCard"));
        // A click can focus the card, but moving through the panel with Tab does not stop on it.
        setFocusPolicy(Qt::ClickFocus);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 12, 16, 12);
        auto *row = new QHBoxLayout;
        QLabel *caption = nullptr;
        row->addWidget(
            settings_parts::iconText(SymbolIcon::keyboard, 18, QStringLiteral("Shortcut Key"), look_.text, &caption),
            1);
        caption->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(look_.text.name()));
        chip_ = new QPushButton;
        chip_->setObjectName(QStringLiteral("keyPickerChip"));
        chip_->setCursor(Qt::PointingHandCursor);
        connect(chip_, &QPushButton::clicked, this, [this] { startRecording(); });
        row->addWidget(chip_);
        column->addLayout(row);
        hint_ = settings_parts::note(QStringLiteral("Press any key on your keyboard to set it as the shortcut"), look_);
        column->addWidget(hint_);
        // Comes last because refresh() uses both chip_ and hint_, which have no value until they
        // are created above.
        refresh();
    }
    bool isRecording() const { return recording_; }

protected:
    // Overrides event() instead of keyPressEvent(), because QWidget::event() would use Tab to move
    // the focus before a key handler saw it. When not recording, everything goes the normal way.
    bool event(QEvent *event) override {
        // Qt sends ShortcutOverride before it looks for a matching shortcut. Accepting it makes Qt
        // deliver the same key as an ordinary KeyPress, and only that second event is recorded.
        const bool keyEvent = event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride;
        if (!recording_ || !keyEvent)
            return QFrame::event(event);
        event->accept(); // while recording every key comes here, Tab and application shortcuts too
        if (event->type() == QEvent::KeyPress) {
            const QString label = recordedKeyLabel(*static_cast<QKeyEvent *>(event));
            // Without a label recording_ stays true, so a modifier or Tab is swallowed and the
            // card goes on waiting.
            if (!label.isEmpty()) {
                // The state changes before the callback, so the card already shows the new key and
                // does not wait for it to be stored.
                recording_ = false;
                key_ = label;
                refresh();
                onKey_(label);
            }
        }
        return true;
    }

private:
    void startRecording() {
        recording_ = true;
        refresh();
        // The click left the focus on the chip, where Space would press the button again instead
        // of being recorded. The card itself must hold the focus for event() to get the keys.
        setFocus(Qt::OtherFocusReason);
    }

    // Derives the whole look from recording_ and key_, so it has to run after either of them
    // changes.
    void refresh() {
        const QColor chipColour = recording_ ? recordingOrange : look_.accent;
        chip_->setText(recording_ ? QStringLiteral("Press a key...") : key_);
        chip_->setIcon(
            symbol_icon::icon(recording_ ? SymbolIcon::hourglass : SymbolIcon::pencil, chipColour, chip_, 14));
        // A button puts its icon on the leading side. Reversing the direction while idle places
        // the pencil after the key's name, on the right in a left-to-right layout; the hourglass
        // keeps the normal side.
        chip_->setLayoutDirection(recording_ ? layoutDirection()
                                             : (isRightToLeft() ? Qt::LeftToRight : Qt::RightToLeft));
        chip_->setStyleSheet(settings_parts::buttonStyle(chipColour, false));
        hint_->setVisible(recording_);
        // The selector names the card because QLabel is a QFrame too, and a plain QFrame rule
        // would put the border around the labels inside. HexArgb keeps the border colour's alpha,
        // which the default name() drops.
        setStyleSheet(QStringLiteral("QFrame#keyPickerCard { background: %1; border: %2px solid %3; "
                                     "border-radius: 14px; }")
                          .arg(look_.card.name(), recording_ ? "2" : "1",
                               recording_ ? recordingOrange.name() : look_.border.name(QColor::HexArgb)));
    }

    QString key_;
    SettingsLook look_;
    std::function<void(QString)> onKey_;
    QPushButton *chip_;
    QLabel *hint_;
    bool recording_ = false;
};

// The microphone and speaker of calls: loads when shown and on its refresh button.
class PanelAudioSection : public QWidget {
public:
    explicit PanelAudioSection(bool isDark) : isDark_(isDark) {
        setObjectName(QStringLiteral("panelAudioSection"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        // Draws the card with the choices still empty; load() then takes over and draws it again
        // in its loading state.
        rebuild();
        runDetached(load(this));
        // The lists follow devices plugged in and out while the section is shown.
        new AudioDeviceChoicesFollower([this] { return choices_.labelsSeen; },
                                       [this](AudioDeviceChoices choices) {
                                           choices_ = std::move(choices);
                                           rebuild();
                                       },
                                       this);
    }

private:
    // Static, with the section passed as a QPointer, so that after the wait the coroutine can tell
    // whether the section still exists. Until the first co_await nothing can have destroyed it,
    // which is why the opening lines do not check.
    static QCoro::Task<void> load(QPointer<PanelAudioSection> self) {
        self->loading_ = true;
        self->rebuild();
        std::optional<AudioDeviceChoices> loaded;
        try {
            QCoro::Task<AudioDeviceChoices> loading = AudioDeviceChoices::load(self->choices_.labelsSeen);
            loaded = co_await std::move(loading);
        } catch (...) {
            // The lists stay as they were.
        }
        if (!self)
            co_return;
        // After a failed load this is empty and the former choices stay. The loading state below
        // ends in both cases, otherwise the refresh button would remain disabled.
        if (loaded)
            self->choices_ = std::move(*loaded);
        self->loading_ = false;
        self->rebuild();
    }

    static QCoro::Task<void> choose(QPointer<PanelAudioSection> self, bool microphone, QString id) {
        co_await self->choices_.choose(microphone, id);
    }

    void rebuild() {
        const SettingsLook look = SettingsLook::of(isDark_);
        // The card is made anew from choices_ and loading_, so nothing kept only in its widgets
        // outlasts a rebuild.
        settings_parts::clearLayout(layout());
        QVBoxLayout *column = nullptr;
        QWidget *card = settings_parts::card(look, &column);
        auto *head = new QHBoxLayout;
        QLabel *heading = nullptr;
        head->addWidget(
            settings_parts::iconText(SymbolIcon::headset, 20, QStringLiteral("Audio Devices"), look.text, &heading));
        heading->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 600;").arg(look.text.name()));
        head->addWidget(settings_parts::badge(QStringLiteral("WINDOWS"), QColor(0x3B, 0x82, 0xF6)));
        head->addStretch(1);
        auto *refresh = new QPushButton(loading_ ? QStringLiteral("…") : QString());
        refresh->setObjectName(QStringLiteral("refreshDevices"));
        if (!loading_)
            refresh->setIcon(symbol_icon::icon(SymbolIcon::refresh, look.muted, refresh, 16));
        refresh->setToolTip(QStringLiteral("Refresh devices"));
        refresh->setFixedSize(32, 32);
        refresh->setStyleSheet(settings_parts::buttonStyle(look.muted, false));
        // Disabled during a load, so a second click cannot start another one beside it.
        refresh->setEnabled(!loading_);
        connect(refresh, &QPushButton::clicked, this, [this] { runDetached(load(this)); });
        head->addWidget(refresh);
        column->addLayout(head);
        column->addWidget(
            settings_parts::note(QStringLiteral("Choose which microphone and speaker this app uses for calls"), look));
        // The microphone's selector comes first, then the speaker's; the same flag later tells
        // choose() which of the two devices to set.
        for (const bool microphone : {true, false}) {
            // The texts are given by position: the caption, the system default entry, the empty
            // list and a device that is not connected. The %1 in the last one is left for the
            // selector to fill.
            const settings_parts::DeviceSelectorTexts texts{
                microphone ? QStringLiteral("Microphone") : QStringLiteral("Speaker"), QStringLiteral("System Default"),
                QStringLiteral("No devices found"), QStringLiteral("%1 (not connected)")};
            column->addWidget(settings_parts::deviceSelector(
                microphone, choices_, texts, look, [microphone, self = QPointer<PanelAudioSection>(this)](QString id) {
                    if (self)
                        runDetached(choose(self, microphone, id));
                }));
        }
        layout()->addWidget(card);
        settings_parts::showBuilt(layout());
    }

    bool isDark_;
    // Its labelsSeen is handed to each new load and to the follower, so it carries over from one
    // set of lists to the next.
    AudioDeviceChoices choices_;
    bool loading_ = false;
};

// The switches of the facilities, read when the section opens; each change is stored before it shows.
class PanelFacilitiesSection : public QWidget {
public:
    // The flags are a copy taken once, here. A change made elsewhere shows up only when the
    // section is built again.
    explicit PanelFacilitiesSection(SettingsPanel &panel) : panel_(&panel), flags_(FacilityFlags::load()) {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(32, 28, 32, 32);
        column->setSpacing(14);
        rebuild();
    }

private:
    using Write = std::function<QCoro::Task<bool>(bool)>;

    // The member pointer lets one coroutine serve all the switches. Turning on the delete key, for
    // example, awaits the write of true, sets flags_.deleteKeyClear and rebuilds, and the rebuild
    // then adds the key picker. If the section has gone meanwhile, the value is still stored and
    // only the redraw is skipped.
    static QCoro::Task<void> storeThenShow(QPointer<PanelFacilitiesSection> self, bool FacilityFlags::*field,
                                           bool value, Write write) {
        const bool stored = co_await write(value);
        if (!self || !stored)
            co_return;
        self->flags_.*field = value;
        self->rebuild();
    }

    // Fits setFlag to the Write signature: reaching the end without an exception counts as stored.
    static QCoro::Task<bool> storeFlag(QString key, bool value) {
        co_await facility_writes::setFlag(key, value);
        co_return true;
    }

    static QCoro::Task<bool> storePhoneOnly(bool value) {
        co_await facility_writes::setForcePhoneOnly(value);
        co_return true;
    }

    // Does not rebuild, since the picker has already redrawn itself with the new key. The flag is
    // still updated, because the next rebuild creates a fresh picker from it.
    static QCoro::Task<void> storeKey(QPointer<PanelFacilitiesSection> self, QString key) {
        co_await facility_writes::setText(FacilityFlags::clearAllShortcutKeyKey, key);
        if (self)
            self->flags_.clearAllShortcutKey = key;
    }

    std::function<void(bool)> toggle(bool FacilityFlags::*field, Write write) {
        return [self = QPointer<PanelFacilitiesSection>(this), field, write](bool value) {
            runDetached(storeThenShow(self, field, value, write));
        };
    }
    Write flagWrite(const QString &key) {
        // The key is copied twice on purpose of lifetime: into the lambda, which outlives this
        // call, and into storeFlag's by-value parameter, which lives as long as the coroutine.
        return [key](bool value) { return storeFlag(key, value); };
    }

    QWidget *card(const QString &name, SymbolIcon icon, const QString &title, const QString &description, bool value,
                  std::function<void(bool)> onChange, const SettingsLook &look) {
        settings_parts::FacilityCardOptions options;
        options.objectName = name;
        options.icon = icon;
        options.colour = look.accent;
        options.title = title;
        options.badge = value ? QStringLiteral("Enabled") : QStringLiteral("Disabled");
        options.description = description;
        options.value = value;
        options.onChange = std::move(onChange);
        return settings_parts::facilityCard(options, look);
    }

    // Without a panel, or without a navigation cubit above it, the answer is no and the compact
    // mode card is left out. Permissions are read at each rebuild, not followed in between.
    bool compactModeOffered() const {
        const auto *holder = panel_ ? findAbove<BottomNavigationCubit>(panel_) : nullptr;
        return holder && settings_permissions::compactModeOffered(holder->state().userPermissions);
    }

    // Also creates a new PanelAudioSection, so a stored switch makes the device lists load again.
    void rebuild() {
        // The cast holds because the constructor installs a QVBoxLayout before its first call to
        // this method.
        auto *column = static_cast<QVBoxLayout *>(layout());
        settings_parts::clearLayout(column);
        const bool dark = panel_ ? panel_->isDark() : false;
        const SettingsLook look = SettingsLook::of(dark);
        column->addWidget(settings_parts::sectionTitle(QStringLiteral("Smart Facilities"), SymbolIcon::bolt, look));
        column->addWidget(settings_parts::note(
            QStringLiteral("Enable smart features to enhance your call handling experience"), look));
        column->addWidget(settings_parts::infoCard(
            QStringLiteral("Boost Your Productivity"),
            QStringLiteral(
                "These features are designed to streamline your workflow and save time on repetitive tasks."),
            SymbolIcon::info, look, {}));
        if (compactModeOffered())
            column->addWidget(card(
                QStringLiteral("panelCompactMode"), SymbolIcon::smartphone, QStringLiteral("Compact Mode (Calls Only)"),
                QStringLiteral("Stick to the compact mini-screen layout for calls only. Uncheck to "
                               "unlock the wide layout with Call and Dashboard."),
                flags_.forcePhoneOnly, toggle(&FacilityFlags::forcePhoneOnly, storePhoneOnly), look));
        // The cards below pick their texts by position: 0 is the copy card, 1 auto answer and 2
        // the delete key. Reordering this list would put the wrong title and icon on a switch.
        const std::vector<FacilitySetting> &described = FacilitySetting::all();
        const auto describedCard = [&](std::size_t index, const QString &name, bool value,
                                       std::function<void(bool)> on) {
            const FacilitySetting &setting = described[index];
            return card(name, facilityIcon(setting.key), setting.title, setting.description, value, std::move(on),
                        look);
        };
        column->addWidget(describedCard(0, QStringLiteral("panelAutoCopy"), flags_.autoCopy,
                                        toggle(&FacilityFlags::autoCopy, flagWrite(FacilityFlags::autoCopyKey))));
        // Filled in by hand because the shared card() helper has no way to pass a warning or a
        // lock.
        settings_parts::FacilityCardOptions answer;
        answer.objectName = QStringLiteral("panelAutoAnswer");
        answer.icon = facilityIcon(described[1].key);
        answer.colour = look.accent;
        answer.title = described[1].title;
        answer.badge = flags_.autoAnswer ? QStringLiteral("Enabled") : QStringLiteral("Disabled");
        answer.description = described[1].description;
        answer.value = flags_.autoAnswer;
        answer.warning = QStringLiteral("Calls will be answered automatically!");
        answer.locked = SettingsService::instance().autoAnswerForced();
        // Passed directly as the Write, so its own result decides whether the switch changes; the
        // other writers here report true once they finish.
        answer.onChange = toggle(&FacilityFlags::autoAnswer, facility_writes::setAutoAnswer);
        column->addWidget(settings_parts::facilityCard(answer, look));
        column->addWidget(
            describedCard(2, QStringLiteral("panelDeleteKeyClear"), flags_.deleteKeyClear,
                          toggle(&FacilityFlags::deleteKeyClear, flagWrite(FacilityFlags::deleteKeyClearKey))));
        // The shortcut key can be chosen only while clearing by key is on. Switching it off
        // removes the picker but leaves the chosen label in flags_.
        if (flags_.deleteKeyClear) {
            column->addWidget(new KeyPickerCard(
                flags_.clearAllShortcutKey, dark,
                [self = QPointer<PanelFacilitiesSection>(this)](QString key) { runDetached(storeKey(self, key)); }));
        }
        column->addWidget(new PanelAudioSection(dark));
        column->addStretch(1);
        settings_parts::showBuilt(column);
    }

    QPointer<SettingsPanel> panel_;
    FacilityFlags flags_;
};

} // namespace

namespace settings_panel_sections {

// The widget comes back without a parent, so the caller has to place it in a layout or otherwise
// take ownership.
QWidget *facilities(SettingsPanel &panel) { return new PanelFacilitiesSection(panel); }
QWidget *audioDevices(bool isDark) { return new PanelAudioSection(isDark); }

} // namespace settings_panel_sections
