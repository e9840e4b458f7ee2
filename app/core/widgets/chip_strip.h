#pragma once

#include <QColor>
#include <QScrollArea>

class QHBoxLayout;

// A row of filter chips that keep their whole names: when they do not fit, the row scrolls sideways under a
// thin bar instead of crushing them. The chips go in row(), 8 px apart.
class ChipStrip : public QScrollArea {
public:
    struct Look {
        int height = 0;                                  // a chip, the row's margins and the bar
        Qt::ScrollBarPolicy bar = Qt::ScrollBarAsNeeded; // when the thin bar shows
        QColor handle;                                   // the bar's handle
    };

    ChipStrip(const Look &look, QWidget *parent);

    QHBoxLayout *row() const { return row_; }

    // As wide as all its chips (a line may give it less, and it scrolls), as high as its look says.
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QHBoxLayout *row_ = nullptr;
};
