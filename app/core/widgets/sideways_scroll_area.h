#pragma once

#include <QScrollArea>

// A band of a page wider than the page may give it (rows with columns at their least): it scrolls sideways under its
// own bar, and is always as high as what it holds, so that the page scrolls it downwards with the rest and never
// sideways itself. The plain wheel over it reaches the page; with Shift or Alt it scrolls the band sideways.
class SidewaysScrollArea : public QScrollArea {
public:
    // content is taken over; it lays itself out to the band's width, or its own least width when wider.
    SidewaysScrollArea(QWidget *content, QWidget *parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    bool needsBar() const;
    int bandHeight() const;

    bool barShown_ = false;
};
