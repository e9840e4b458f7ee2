#include "Features/crm_features/shared/presentation/table_columns.h"

#include <QMap>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace {

constexpr int unbounded = QWIDGETSIZE_MAX;

// Widens the given columns from the widths they have towards their caps, all to one level: each column is as wide
// as its weight times the level, within its width and its cap. The level is the highest that budget allows, and the
// pixels it leaves go one by one to the columns the next level would widen. Returns what is left of budget.
int growTowards(QList<int> &widths, const QList<int> &columns, const QList<int> &caps, const QList<int> &weights,
                int budget) {
    if (budget <= 0 || columns.isEmpty())
        return budget;
    const QList<int> from = widths;
    auto at = [&](int column, qint64 level) {
        return int(std::clamp<qint64>(level * weights[column], from[column], std::max(from[column], caps[column])));
    };
    auto used = [&](qint64 level) {
        qint64 sum = 0;
        for (int column : columns)
            sum += at(column, level) - from[column];
        return sum;
    };
    qint64 low = 0, high = qint64(budget) + unbounded;
    while (low < high) { // the highest level whose widths fit the budget
        const qint64 mid = (low + high + 1) / 2;
        if (used(mid) <= budget)
            low = mid;
        else
            high = mid - 1;
    }
    int left = budget - int(used(low));
    for (int column : columns)
        widths[column] = at(column, low);
    for (int column : columns) {
        const int more = std::min(left, at(column, low + 1) - widths[column]);
        widths[column] += more;
        left -= more;
    }
    return left;
}

} // namespace

TableColumns::TableColumns(QList<Column> columns, int spacing)
    : columns_(std::move(columns)), least_(columns_.size(), 0), widest_(columns_.size(), 0), spacing_(spacing) {}

void TableColumns::fitCell(int column, int least, int whole) {
    if (column < 0 || column >= count())
        return;
    least_[column] = std::max(least_[column], least);
    widest_[column] = std::max(widest_[column], whole);
}

int TableColumns::leastOf(int column) const {
    const Column &each = columns_[column];
    if (each.fixed >= 0)
        return each.fixed;
    const int least = std::max(each.least, least_[column]);
    if (!each.fitted)
        return least;
    return std::max(least, each.most >= 0 ? std::min(widest_[column], each.most) : widest_[column]);
}

QList<int> TableColumns::widths(int room) const {
    QList<int> widths(count(), 0);
    QList<int> caps(count(), unbounded), weights(count(), 0);
    QMap<int, QList<int>> stretching; // by how soon they give way
    int left = room - spacing_ * std::max(0, count() - 1);
    for (int i = 0; i < count(); ++i) {
        const Column &column = columns_[i];
        widths[i] = leastOf(i);
        left -= widths[i];
        if (column.fixed < 0 && !column.fitted) {
            weights[i] = column.stretch;
            stretching[column.givesWay] << i;
        }
    }
    // Those that give way last grow to their widest cell first; those that give way first share the rest.
    for (auto group = stretching.cbegin(); group != stretching.cend(); ++group) {
        const bool givesWayFirst = std::next(group) == stretching.cend();
        for (int i : group.value())
            caps[i] = givesWayFirst ? unbounded : widest_[i];
        left = growTowards(widths, group.value(), caps, weights, left);
    }
    return widths;
}

int TableColumns::leastRoom() const {
    int least = spacing_ * std::max(0, count() - 1);
    for (int i = 0; i < count(); ++i)
        least += leastOf(i);
    return least;
}

TableLineLayout::TableLineLayout(std::shared_ptr<TableColumns> columns, QWidget *line)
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
    fit(items_.constLast().column);
    invalidate();
}

void TableLineLayout::addItem(QLayoutItem *item) {
    const int next = items_.isEmpty() ? 0 : items_.constLast().column + 1;
    items_.append({item, std::min(next, columns_->count() - 1)});
    fit(items_.constLast().column);
    invalidate();
}

void TableLineLayout::fit(int column) {
    // The cells this line puts in the column, side by side: their least and whole widths, in the fonts their style
    // sheets give them. A cell that ignores its size hints for the layout's sake still has them.
    int least = 0, whole = 0, cells = 0;
    for (const Cell &cell : items_) {
        if (cell.column != column)
            continue;
        QWidget *widget = cell.item->widget();
        if (widget)
            widget->ensurePolished();
        const int ownLeast = widget ? std::max(widget->minimumSizeHint().width(), widget->minimumWidth())
                                    : cell.item->minimumSize().width();
        const int ownWhole = std::max(ownLeast, widget ? widget->sizeHint().width() : cell.item->sizeHint().width());
        const int gap = cells++ > 0 ? spacing() : 0;
        least += gap + ownLeast;
        whole += gap + ownWhole;
    }
    columns_->fitCell(column, least, whole);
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
