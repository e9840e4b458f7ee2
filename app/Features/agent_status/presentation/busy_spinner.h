#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

// A small indeterminate spinner: an arc that turns once a second while the view is shown.
class BusySpinner : public QWidget {
    Q_OBJECT
public:
    BusySpinner(int size, QColor color, QWidget *parent = nullptr);

    void setColor(const QColor &color);
    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent *) override;
    void showEvent(QShowEvent *) override;
    void hideEvent(QHideEvent *) override;

private:
    int size_;
    QColor color_;
    QVariantAnimation *turn_;
};
