#pragma once

#include <QLayout>
#include <QList>

#include <memory>

// The widths of a table's columns, one answer for its header and all its rows: each line lays out apart,
// and only widths taken from one place keep every title over its cells, whatever the cells hold.
class TableColumns {
public:
    struct Column {
        int stretch = 1;     // its share of the room the fixed columns leave
        int fixed = -1;      // a width of its own (an icon, the actions), or -1
        int least = 0;       // a stretching column is never narrower
        bool fitted = false; // takes its widest cell, at most its share (ids, badges, dates)
    };

    TableColumns(QList<Column> columns, int spacing);

    int count() const { return int(columns_.size()); }
    int spacing() const { return spacing_; }
    // A cell of a fitted column wants this width; the column takes the widest it is told of.
    void fitCell(int column, int width);
    // Each column's width on a line with room pixels inside its margins. A fitted column takes its widest cell
    // or its share, whichever is smaller; the stretching columns share the rest, none under its least.
    QList<int> widths(int room) const;
    // The least room the columns need.
    int leastRoom() const;

private:
    QList<Column> columns_;
    QList<int> widest_;
    int spacing_;
};

// One line of a table, its header or a row: each cell in its column at the width the table's columns give,
// mirrored in a right-to-left layout. Cells put in one column share it; a column without a cell stays empty.
class TableLineLayout : public QLayout {
public:
    TableLineLayout(std::shared_ptr<const TableColumns> columns, QWidget *line);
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

    std::shared_ptr<const TableColumns> columns_;
    QList<Cell> items_;
};
