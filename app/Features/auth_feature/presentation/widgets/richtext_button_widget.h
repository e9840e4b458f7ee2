#pragma once

#include <QAbstractButton>

#include <functional>

// A text button of two runs: a lead text and a smaller action text. Disabled without an action.
class RichtextButtonWidget : public QAbstractButton {
public:
    RichtextButtonWidget(QString lead, QString action, QWidget *parent = nullptr);

    // An empty action disables the button.
    void setAction(std::function<void()> action);
    bool hasAction() const { return bool(action_); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString lead_;
    QString actionText_;
    std::function<void()> action_;
};
