#pragma once

#include "core/widgets/message_bar_area.h"

// The dial panel's floating bar: a message bar with rounded corners (radius 10) laid over the bottom
// of the panel.
class DialPanelBar : public MessageBarArea {
    Q_OBJECT
public:
    explicit DialPanelBar(QWidget *parent);

    void showRequest(const MessageBarRequest &request);
    QColor color() const { return background(); }
    // Places the bar over the bottom of its parent.
    void place();
};
