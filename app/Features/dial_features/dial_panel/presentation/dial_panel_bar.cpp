/*
 * Lays a message bar along its parent's bottom edge, and emits footprintChanged when place()
 * alters its geometry or the bar is shown or hidden.
 */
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
    const int width = qMax(0, host->width() - 2 * margin);
    // A heightForWidth of zero or less is no usable answer, so the size hint stands in. In a 300
    // by 500 parent, a 44-high bar is 276 wide at y 444.
    const int height = qMax(44, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
    const QRect before = geometry();
    setGeometry(margin, host->height() - height - margin, width, height);
    if (geometry() != before)
        Q_EMIT footprintChanged();
}

void DialPanelBar::showEvent(QShowEvent *event) {
    MessageBarArea::showEvent(event);
    Q_EMIT footprintChanged();
}

void DialPanelBar::hideEvent(QHideEvent *event) {
    MessageBarArea::hideEvent(event);
    Q_EMIT footprintChanged();
}
