#pragma once

#include <QWidget>

class CompactStatusDropdown;

// The strip at the top of the dial and in-call dial views that holds the agent's status selector
// across its whole width, on a light or dark gradient.
class DialPanelStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit DialPanelStatusBar(QWidget *parent = nullptr);

    CompactStatusDropdown *selector() const { return selector_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    CompactStatusDropdown *selector_;
};
