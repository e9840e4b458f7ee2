#pragma once

#include <QWidget>

#include <functional>

// What the dial panel shows when building its view failed: a red error icon, "An error occurred"
// and the error's text; during a call also the hang-up button, so the call can always be ended.
class DialPanelErrorView : public QWidget {
    Q_OBJECT
public:
    DialPanelErrorView(const QString &errorText, std::function<void()> hangup, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
