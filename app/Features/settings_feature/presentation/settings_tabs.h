#pragma once

class CompactSettingsView;
class QWidget;

// The content of each tab of the settings view, built afresh from its state and the stores.
namespace settings_tabs {

QWidget *profile(CompactSettingsView &view);
QWidget *facilities(CompactSettingsView &view);
QWidget *audioCard(CompactSettingsView &view);
QWidget *shortcuts(CompactSettingsView &view);
QWidget *appearance(CompactSettingsView &view);
QWidget *about(CompactSettingsView &view);

} // namespace settings_tabs
