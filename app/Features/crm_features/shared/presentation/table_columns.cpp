#include "Features/crm_features/shared/presentation/table_columns.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

TableColumns::TableColumns(QList<Column> columns, int spacing)
    : columns_(std::move(columns)), widest_(columns_.size(), 0), spacing_(spacing) {}

void TableColumns::fitCell(int column, int width) {
    if (column >= 0 && column < count())
        widest_[column] = std::max(widest_[column], width);
}

QList<int> TableColumns::widths(int room) const {
    QList<int> widths(count(), 0);
    int left = room - spacing_ * std::max(0, count() - 1);
    int shared = 0; // the stretch of every column without a width of its own
    for (int i = 0; i < count(); ++i) {
        if (columns_[i].fixed >= 0) {
            widths[i] = columns_[i].fixed;
            left -= columns_[i].fixed;
        } else {
            shared += columns_[i].stretch;
        }
    }
    const int shareRoom = std::max(0, left);
    QList<bool> open(count(), false);
    int openStretch = 0;
    for (int i = 0; i < count(); ++i) {
        if (columns_[i].fixed >= 0)
            continue;
        if (columns_[i].fitted) {
            const int share = shared > 0 ? shareRoom * columns_[i].stretch / shared : 0;
            widths[i] = std::min(widest_[i], share);
            left -= widths[i];
        } else {
            open[i] = true;
            openStretch += columns_[i].stretch;
        }
    }
    // A column whose share falls under its least takes its least, and the others share what remains.
    for (bool settled = false; !settled;) {
        settled = true;
        for (int i = 0; i < count(); ++i) {
            if (!open[i] || openStretch <= 0)
                continue;
            if (std::max(0, left) * columns_[i].stretch / openStretch < columns_[i].least) {
                widths[i] = columns_[i].least;
                left -= columns_[i].least;
                openStretch -= columns_[i].stretch;
                open[i] = false;
                settled = false;
                break;
            }
        }
    }
    // The rest by stretch, each column's end rounded from the running total, so the widths add up exactly.
    const int rest = std::max(0, left);
    int given = 0, stretchSoFar = 0;
    for (int i = 0; i < count(); ++i) {
        if (!open[i] || openStretch <= 0)
            continue;
        stretchSoFar += columns_[i].stretch;
        const int end = rest * stretchSoFar / openStretch;
        widths[i] = end - given;
        given = end;
    }
    return widths;
}

int TableColumns::leastRoom() const {
    int least = spacing_ * std::max(0, count() - 1);
    for (const Column &column : columns_)
        least += column.fixed >= 0 ? column.fixed : (column.fitted ? 0 : column.least);
    return least;
}

TableLineLayout::TableLineLayout(std::shared_ptr<const TableColumns> columns, QWidget *line)
    : QLayout(line), columns_(std::move(columns)) {
    setSpacing(columns_->spacing());
}

TableLineLayout::~TableLineLayout() {
    for (const Cell &cell : items_)
        delete cell.item;
}

void TableLineLayout::addCell(QWidget *cell, int column) {
    addChildWidget(cell);
    items_.append({new QWidgetItem(cell), std::clamp(column, 0, columns_->count() - 1)});
    invalidate();
}

void TableLineLayout::addItem(QLayoutItem *item) {
    const int next = items_.isEmpty() ? 0 : items_.constLast().column + 1;
    items_.append({item, std::min(next, columns_->count() - 1)});
    invalidate();
}

QLayoutItem *TableLineLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index).item : nullptr;
}

QLayoutItem *TableLineLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size())
        return nullptr;
    QLayoutItem *item = items_.takeAt(index).item;
    invalidate();
    return item;
}

QSize TableLineLayout::around(int height) const {
    const QMargins margins = contentsMargins();
    return {columns_->leastRoom() + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

QSize TableLineLayout::sizeHint() const {
    int height = 0;
    for (const Cell &cell : items_)
        if (!cell.item->isEmpty())
            height = std::max(height, cell.item->sizeHint().height());
    return around(height);
}

QSize TableLineLayout::minimumSize() const {
    int height = 0;
    for (const Cell &cell : items_)
        if (!cell.item->isEmpty())
            height = std::max(height, cell.item->minimumSize().height());
    return around(height);
}

void TableLineLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const QList<int> widths = columns_->widths(inner.width());
    const Qt::LayoutDirection direction = parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
    int start = inner.x();
    for (int column = 0; column < widths.size(); ++column) {
        QList<QLayoutItem *> cells;
        for (const Cell &cell : items_)
            if (cell.column == column && !cell.item->isEmpty())
                cells << cell.item;
        const int each = cells.isEmpty() ? 0 : (widths[column] - spacing() * int(cells.size() - 1)) / int(cells.size());
        int x = start;
        for (QLayoutItem *item : cells) {
            item->setGeometry(QStyle::visualRect(direction, inner, QRect(x, inner.y(), each, inner.height())));
            x += each + spacing();
        }
        start += widths[column] + spacing();
    }
}
