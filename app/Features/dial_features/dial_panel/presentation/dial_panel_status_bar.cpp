/*
 * Hosts the status selector on a vertical gradient that is repainted when the theme changes.
 */
#include "Features/dial_features/dial_panel/presentation/dial_panel_status_bar.h"

#include "Features/agent_status/presentation/compact_status_dropdown.h"
#include "core/theme/active_theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

DialPanelStatusBar::DialPanelStatusBar(QWidget *parent) : QWidget(parent), selector_(new CompactStatusDropdown(this)) {
    setObjectName(QStringLiteral("DialPanelStatusBar"));
    // Maximum makes the size hint the upper limit on height, so spare room in the surrounding
    // layout does not stretch the strip.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(selector_);
    // QWidget::update is overloaded, hence qOverload to pick the version without arguments;
    // paintEvent() then reads the theme afresh.
    connect(&ActiveTheme::instance(), &ActiveTheme::changed, this, qOverload<>(&QWidget::update));
}

void DialPanelStatusBar::paintEvent(QPaintEvent *) {
    const bool dark = ActiveTheme::of(this).isDark();
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, dark ? QColor(0x1E, 0x24, 0x2C) : QColor(0xFF, 0xFF, 0xFF));
    gradient.setColorAt(1, dark ? QColor(0x17, 0x1C, 0x22) : QColor(0xF3, 0xF6, 0xF4));
    QPainter(this).fillRect(rect(), gradient);
}
