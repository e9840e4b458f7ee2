#include "Features/dial_features/dial_panel/presentation/desktop_dial_panel.h"

#include "core/widgets/placeholder_page.h"

#include <QVBoxLayout>

DesktopDialPanel::DesktopDialPanel(bool isPhoneOnly, QWidget *parent) : QWidget(parent), isPhoneOnly_(isPhoneOnly) {
    setObjectName(QStringLiteral("DesktopDialPanel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PlaceholderPage(QStringLiteral("DesktopDialPanel"), this)); // views follow
}
