#pragma once

#include <QWidget>

// The strip at the top of the dial and in-call dial views that holds the agent's status selector
// across its whole width.
class DialPanelStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit DialPanelStatusBar(QWidget *parent = nullptr);
};
