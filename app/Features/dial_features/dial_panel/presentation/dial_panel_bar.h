#pragma once

#include "core/widgets/message_bar_area.h"

#include <QPointer>
#include <QWidget>

class ClockTimer;
class QLabel;
class QPushButton;

// The dial panel's floating bar: rounded (radius 10), over the bottom of the panel, one at a time,
// a newer one replacing the older; gone after its time unless it waits for its action.
class DialPanelBar : public QWidget {
    Q_OBJECT
public:
    explicit DialPanelBar(QWidget *parent);

    void showRequest(const MessageBarRequest &request);
    void dismiss();
    QString text() const;
    QColor color() const { return color_; }
    QPushButton *actionButton() const { return action_; }
    // Places the bar over the bottom of its parent.
    void place();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *label_;
    QPushButton *action_;
    QColor color_;
    std::function<void()> onAction_;
    QPointer<ClockTimer> hideTimer_;
};
