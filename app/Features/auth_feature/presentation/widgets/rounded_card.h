#pragma once

#include <QColor>
#include <QWidget>

// A plain rounded box in one colour, optionally outlined, for dialog cards and sheets.
class RoundedCard : public QWidget {
public:
    RoundedCard(QColor fill, qreal radius, QWidget *parent = nullptr, QColor border = Qt::transparent);
    // Rounds only the top corners (sheets docked at the bottom).
    void setTopCornersOnly(bool topOnly) {
        topOnly_ = topOnly;
        update();
    }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor fill_;
    qreal radius_;
    QColor border_;
    bool topOnly_ = false;
};
