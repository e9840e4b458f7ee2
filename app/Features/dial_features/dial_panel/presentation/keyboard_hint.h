#pragma once

#include <QWidget>

// The faint strip under the dial view's keypad that tells how to enter a number; its words shorten
// below 230 px.
class KeyboardHint : public QWidget {
    Q_OBJECT
public:
    static constexpr int narrowBelow = 230;

    explicit KeyboardHint(QWidget *parent = nullptr);
    QString text() const;
    QSize sizeHint() const override { return {260, 30}; }

protected:
    void paintEvent(QPaintEvent *event) override;
};
