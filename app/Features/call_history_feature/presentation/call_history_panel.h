#pragma once

#include <QWidget>

// The agent's recent calls in a narrow column beside the dial panel.
class CallHistoryPanel : public QWidget {
    Q_OBJECT
public:
    explicit CallHistoryPanel(QWidget *parent = nullptr);
};
