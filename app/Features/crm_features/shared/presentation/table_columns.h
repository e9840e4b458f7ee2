#pragma once

#include <QLayout>
#include <QList>

#include <memory>

// The widths of a table's columns, one answer for its header and all its rows: each line lays out apart,
// and only widths taken from one place keep every title over its cells, whatever the cells hold.
//
// Room goes out in turns. Every column first gets its least width: a fixed column its own, a fitted one its widest
// cell (no wider than its most), a stretching one its least. Below the sum of those the table needs more room than
// it has, and its page scrolls it sideways rather than letting a cell cross into another column. Then the
// stretching columns that give way last grow to their widest cell, and those that give way first share what is
// left by stretch.
class TableColumns {
public:
    struct Column {
        int stretch = 1;     // its share of what the columns that give way first are left
        int fixed = -1;      // a width of its own (an icon, the actions), or -1
        int least = 0;       // never narrower; its cells' least widths may raise it
        bool fitted = false; // as wide as its widest cell, whatever the room (ids, badges, dates)
        int most = -1;       // a fitted column grows no wider, and a longer cell elides (a tenant's long status)
        int givesWay = 0;    // among the stretching columns, the higher gives way first, the lower grows first
    };

    TableColumns(QList<Column> columns, int spacing);

    int count() const { return int(columns_.size()); }
    int spacing() const { return spacing_; }
    // A cell of the column needs least pixels and shows whole in whole; the column answers for the most either.
    void fitCell(int column, int least, int whole);
    // Each column's width on a line with room pixels inside its margins. Under leastRoom() every column keeps its
    // least width, and the line's end is cut.
    QList<int> widths(int room) const;
    // The least room the columns need: each column's least, the fixed widths and the spacing.
    int leastRoom() const;

private:
    int leastOf(int column) const;

    QList<Column> columns_;
    QList<int> least_;
    QList<int> widest_;
    int spacing_;
};

// One line of a table, its header or a row: each cell in its column at the width the table's columns give,
// mirrored in a right-to-left layout. Cells put in one column share it; a column without a cell stays empty.
// Each cell tells the table's columns, as it is added, its least and its whole width.
class TableLineLayout : public QLayout {
public:
    TableLineLayout(std::shared_ptr<TableColumns> columns, QWidget *line);
    ~TableLineLayout() override;

    void addCell(QWidget *cell, int column);

    // A widget added without a column takes the one after the last cell's.
    void addItem(QLayoutItem *item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    struct Cell {
        QLayoutItem *item;
        int column;
    };
    QSize around(int height) const;
    void fit(int column);

    std::shared_ptr<TableColumns> columns_;
    QList<Cell> items_;
};
