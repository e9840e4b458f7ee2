#pragma once

#include <QList>
#include <QWidget>

#include <functional>
#include <utility>

class QVBoxLayout;

// Places its pieces in rows by its own width. An arrangement is a list of rows, each a list of (piece, share
// of the row's width); a piece left out of the chosen arrangement is hidden. Pieces of a row are as tall as
// the tallest unless the arrangement keeps them to the top.
class ResponsiveReportGrid : public QWidget {
    Q_OBJECT
public:
    struct Arrangement {
        QList<QList<std::pair<int, int>>> rows;
        bool topAligned = false;
    };
    using Chooser = std::function<int(int width)>;

    ResponsiveReportGrid(QList<QWidget *> pieces, QList<Arrangement> arrangements, Chooser choose, int spacing,
                         QWidget *parent = nullptr);
    // The arrangement in effect (an index into the list given), -1 before the first placing.
    int arrangement() const { return current_; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place(int index);

    QList<QWidget *> pieces_;
    QList<Arrangement> arrangements_;
    Chooser choose_;
    int spacing_;
    QVBoxLayout *column_;
    int current_ = -1;
};

// A report page's 600 ms fade-in when it opens; the effect is removed afterwards so that painting
// costs nothing extra.
void fadeInReportPage(QWidget *page);
