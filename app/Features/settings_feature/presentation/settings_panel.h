#pragma once

#include "core/widgets/symbol_icon.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class MessageBarArea;
class QGraphicsOpacityEffect;
class QPropertyAnimation;
class SettingsCubit;

// The tabs of the settings panel, in the sidebar's order.
enum class SettingsTab { profile, facilities, permissions, appearance, about };

// The larger settings screen: a 280-px sidebar with the tabs and "Back to Dashboard", and the chosen
// tab's section beside it, faded in and out on every switch. Each section is built afresh whenever
// its tab is shown and reads the same stores and services as the settings view.
class SettingsPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int fadeMs = 300;

    SettingsPanel(bool isDark, std::function<void()> onClose, bool embedded = true, QWidget *parent = nullptr);
    ~SettingsPanel() override;

    // Every tab but the profile, which the sidebar does not offer.
    static const QList<SettingsTab> &availableTabs();
    static QString labelOf(SettingsTab tab);

    bool isDark() const { return isDark_; }
    const QString &appVersion() const { return appVersion_; }
    SettingsTab currentTab() const { return currentTab_; }
    QWidget *content() const { return content_; }
    bool isFading() const;

    // Shows another tab's section after the current one has faded out; the last request wins.
    void switchTab(SettingsTab tab);
    // Builds the shown section again from the stores.
    void reloadSection() { rebuildContent(); }
    // The panel's state holder, made and initialised when first asked for, closed with the panel.
    SettingsCubit &settingsCubit();
    bool hasSettingsCubit() const { return cubit_ != nullptr; }
    // A message at the foot of the panel for 4 seconds.
    void showMessage(const QString &text, const QColor &background);
    MessageBarArea *messageBar() const { return messageBar_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void rebuildContent();
    QWidget *buildSidebar();
    void fadeFinished();
    void placeMessageBar();

    bool isDark_;
    std::function<void()> onClose_;
    SettingsTab currentTab_;
    SettingsTab requestedTab_;
    QString appVersion_;
    QWidget *sidebar_ = nullptr;
    QWidget *contentArea_ = nullptr;
    QPointer<QWidget> content_;
    QGraphicsOpacityEffect *fade_ = nullptr;
    QPropertyAnimation *fadeAnimation_ = nullptr;
    MessageBarArea *messageBar_ = nullptr;
    std::unique_ptr<SettingsCubit> cubit_;
};

// The panel's sections; each is a new widget over the stores as they are now.
namespace settings_panel_sections {

QWidget *profile(SettingsPanel &panel);
QWidget *facilities(SettingsPanel &panel);
QWidget *audioDevices(bool isDark);
QWidget *permissions(SettingsPanel &panel);
QWidget *appearance(SettingsPanel &panel);
QWidget *about(SettingsPanel &panel);

// Pieces the sections share: a clickable card with an icon tile, a title, a subtitle and a chevron.
struct ActionCardOptions {
    QString objectName;
    SymbolIcon icon;
    QString title;
    QString subtitle;
    QColor colour;
    bool destructive = false;
};
QWidget *actionCard(const ActionCardOptions &options, bool isDark, std::function<void()> onTap);
// A modal message over the panel with a title, a body and buttons; a button's action runs after it
// closed the dialog.
struct PanelDialogButton {
    QString objectName;
    QString text;
    QColor colour;
    std::function<void()> action;
};
void showPanelDialog(QWidget *over, const QString &objectName, const QString &title, const QString &body,
                     const QList<PanelDialogButton> &buttons);

} // namespace settings_panel_sections
