#include "Features/dial_features/dial_panel/presentation/dial_panel_bar.h"

DialPanelBar::DialPanelBar(QWidget *parent) : MessageBarArea(parent) {
    setObjectName(QStringLiteral("dialPanelBar"));
    setCornerRadius(10);
}

void DialPanelBar::showRequest(const MessageBarRequest &request) {
    showMessageBar(request);
    place();
}

void DialPanelBar::place() {
    const QWidget *host = parentWidget();
    if (!host)
        return;
    const int width = qMax(0, host->width() - 24);
    const int height = qMax(44, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
    setGeometry(12, host->height() - height - 12, width, height);
}
