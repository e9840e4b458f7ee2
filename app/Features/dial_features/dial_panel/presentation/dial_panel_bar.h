#pragma once

#include "core/widgets/message_bar_area.h"

// The dial panel's floating bar: a message bar with rounded corners (radius 10) laid over the bottom
// of the panel.
class DialPanelBar : public MessageBarArea {
    Q_OBJECT
public:
    // Between the bar and its parent's edges, and between the bar and what is laid out above it.
    static constexpr int margin = 12;

    explicit DialPanelBar(QWidget *parent);

    void showRequest(const MessageBarRequest &request);
    QColor color() const { return background(); }
    // Places the bar over the bottom of its parent.
    void place();

Q_SIGNALS:
    // The bar came or went, or changed its height.
    void footprintChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
};
