#include "Features/dial_features/dial_panel/presentation/dial_panel_status_bar.h"

DialPanelStatusBar::DialPanelStatusBar(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DialPanelStatusBar"));
    setFixedHeight(44); // the selector follows
}
