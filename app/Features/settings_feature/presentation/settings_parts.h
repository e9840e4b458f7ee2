#pragma once

#include "core/widgets/symbol_icon.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <initializer_list>

struct AudioDeviceChoices;
class MessageBarArea;
class QLabel;
class QLayout;
class QPushButton;
class QVBoxLayout;

// The colours of the settings view in its light or dark scheme.
struct SettingsLook {
    QColor page;
    QColor card;
    QColor border;
    QColor text;
    QColor muted;
    QColor accent;
    QColor accentTint;

    static SettingsLook of(bool isDark);
};

// An on/off switch drawn as a pill with a knob.
class SettingsSwitch : public QAbstractButton {
    Q_OBJECT
public:
    SettingsSwitch(bool on, QColor accent, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {44, 24}; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QColor accent_;
};

// The pieces the settings tabs share.
namespace settings_parts {

// The icon and the title in large bold type: the first line of a tab.
QWidget *sectionTitle(const QString &title, SymbolIcon icon, const SettingsLook &look);
// A muted line of text that wraps.
QLabel *note(const QString &text, const SettingsLook &look, QColor colour = {});
// A note with an icon before it, both in the colour (muted when none); the text label is named textName.
QWidget *iconNote(SymbolIcon icon, const QString &text, const SettingsLook &look, QColor colour = {},
                  const QString &textName = {});
// An icon and a text side by side, for headings inside cards; the text label is returned through text.
QWidget *iconText(SymbolIcon icon, int iconSize, const QString &text, const QColor &iconColour, QLabel **label);
// A rounded card; its layout is returned for the caller's rows.
QWidget *card(const SettingsLook &look, QVBoxLayout **layout, QColor border = {});
// A card with an icon tile, a title with a subtitle under it, and then the rows.
QWidget *infoCard(const QString &title, const QString &subtitle, SymbolIcon icon, const SettingsLook &look,
                  std::initializer_list<QWidget *> rows);
// The label at the start, the value at the end, cut with an ellipsis when it does not fit.
QWidget *infoRow(const QString &label, const QString &value, const SettingsLook &look);
QWidget *infoRow(const QString &label, QWidget *value, const SettingsLook &look);
// The same with an icon before the label.
QWidget *infoRow(SymbolIcon icon, QColor iconColour, const QString &label, const QString &value,
                 const SettingsLook &look);
// An icon, a title and a subtitle marked with the group's colour.
QWidget *groupHeader(SymbolIcon icon, const QString &title, const QString &subtitle, QColor colour,
                     const SettingsLook &look);
// A square tile filled with colour, the icon centred in white: the settings' header mark.
QLabel *solidTile(SymbolIcon icon, QColor colour, int side);
// The application's logo on a tinted square of side px (a phone mark without the picture).
QLabel *logoTile(int side, const SettingsLook &look);
// Removes and deletes (later) everything a layout holds, for building it again.
void clearLayout(QLayout *layout);
// Shows at once the widgets just built into a shown layout, as Qt would at the loop's next turn: until then the
// page is measured without them, and a page scrolled down would be cut back to that shorter range.
void showBuilt(QLayout *layout);
// Shows a message for 4 seconds in the bar, placed at the foot of area (in its parent's coordinates).
void showMessage(MessageBarArea *bar, const QString &text, const QColor &background, const QRect &area);
void placeMessageBar(MessageBarArea *bar, const QRect &area);
// A small filled label.
QLabel *badge(const QString &text, QColor colour);
// A button in the look of the settings; filled buttons are solid in colour, others outlined.
QPushButton *button(const QString &text, QColor colour, bool filled);
// The same with an icon before the text, in the text's colour.
QPushButton *button(SymbolIcon icon, const QString &text, QColor colour, bool filled);
QString buttonStyle(QColor colour, bool filled);

// A facility: a title (with an optional badge), a description and a switch; under the row, an amber
// warning while on, a lock note while locked, a confirmation note while on.
struct FacilityCardOptions {
    QString objectName;
    SymbolIcon icon = SymbolIcon::bolt;
    QColor colour;
    QString title;
    QString badge;
    QString description;
    bool value = false;
    std::function<void(bool)> onChange;
    QString warning; // shown while on
    bool locked = false;
    QString onNote; // shown while on
};
QWidget *facilityCard(const FacilityCardOptions &options, const SettingsLook &look);

// A microphone or speaker drop-down: "System Default" (the empty id) and the devices, the chosen id
// shown; a chosen device that is not listed (unplugged) shows as not connected at the end, also when no
// other is. Only "No devices found", disabled, without devices and without such a choice.
struct DeviceSelectorTexts {
    QString label;
    QString systemDefault;
    QString noDevices;
    QString notConnected; // "%1" is the device's label
};
QWidget *deviceSelector(bool microphone, const AudioDeviceChoices &choices, const DeviceSelectorTexts &texts,
                        const SettingsLook &look, std::function<void(QString)> onChoose);

} // namespace settings_parts

// The microphone test's level: a sound-wave mark, a bar filled to the level (green, orange above 0.7)
// and the whole percentage.
class SettingsLevelRow : public QWidget {
    Q_OBJECT
public:
    explicit SettingsLevelRow(double level, QWidget *parent = nullptr);
    void setLevel(double level);
    double level() const { return level_; }
    QString percentText() const;
    QColor barColour() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    double level_;
};
