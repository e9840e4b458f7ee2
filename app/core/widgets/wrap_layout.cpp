/*
 * Breaks a layout's items into rows and places them. Measuring (heightForWidth) and placing
 * (setGeometry) both go through arrange(), so the height promised for a width is that of the rows
 * later laid out. Items that report themselves empty, such as hidden widgets, take no room and no
 * spacing. The layout owns its items until takeAt() hands one back.
 */
#include "core/widgets/wrap_layout.h"

#include <QWidget>

#include <algorithm>

WrapLayout::WrapLayout(int spacing, int runSpacing, QWidget *parent, RowAlignment alignment)
    : QLayout(parent), spacing_(spacing), runSpacing_(runSpacing), alignment_(alignment) {
    setContentsMargins(0, 0, 0, 0);
}

WrapLayout::~WrapLayout() {
    // takeAt() returns null once the list is empty, which ends the loop.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void WrapLayout::addItem(QLayoutItem *item) { items_.append(item); }

// The caller owns the returned item; an index out of range gives null.
QLayoutItem *WrapLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int WrapLayout::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    // Only the width matters here: rows are measured from the top of the rectangle, so its zero
    // height does no harm.
    return arrange(QRect(0, 0, width, 0).marginsRemoved(margins), false) + margins.top() + margins.bottom();
}

QSize WrapLayout::minimumSize() const {
    // Narrowest: one item a row.
    QSize size;
    for (const QLayoutItem *item : items_)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size.grownBy(margins);
}

QSize WrapLayout::sizeHint() const {
    // Widest: every item in one row.
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : items_) {
        if (item->isEmpty())
            continue;
        width += (width > 0 ? spacing_ : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    return QSize(width, height).grownBy(contentsMargins());
}

void WrapLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    arrange(rect.marginsRemoved(contentsMargins()), true);
}

int WrapLayout::arrange(const QRect &rect, bool apply) const {
    QList<QLayoutItem *> visible;
    for (QLayoutItem *item : items_) {
        if (!item->isEmpty())
            visible << item;
    }
    const bool rtl = (parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight) == Qt::RightToLeft;
    int top = rect.top();
    for (qsizetype first = 0; first < visible.size();) {
        // Fill a row with as many items as fit, at least one.
        qsizetype last = first;
        int used = visible[first]->sizeHint().width();
        int rowHeight = visible[first]->sizeHint().height();
        // An exact fit stays in the row. With width 300, spacing 8 and items of 100, 90 and 120,
        // the row takes two (198), as the third would need 326.
        while (last + 1 < visible.size() && used + spacing_ + visible[last + 1]->sizeHint().width() <= rect.width()) {
            ++last;
            used += spacing_ + visible[last]->sizeHint().width();
            rowHeight = std::max(rowHeight, visible[last]->sizeHint().height());
        }
        if (apply) {
            const qsizetype inRow = last - first + 1;
            const bool spread = alignment_ == RowAlignment::spread && inRow > 1;
            // Spread shares the leftover width among the gaps: 8 + (300 - 198) / 1 = 110, so the
            // second item starts at 210 and ends at 300.
            const int gap = spread ? spacing_ + (rect.width() - used) / int(inRow - 1) : spacing_;
            int x = alignment_ == RowAlignment::centre ? std::max(0, (rect.width() - used) / 2) : 0;
            for (qsizetype i = first; i <= last; ++i) {
                const QSize hint = visible[i]->sizeHint();
                // A lone item wider than the row is cut to the row's width.
                const int width = std::min(hint.width(), rect.width());
                // QRect::right() is the last pixel inside, hence the + 1 for the true edge.
                const int left = rtl ? rect.right() + 1 - x - width : rect.left() + x;
                visible[i]->setGeometry(QRect(left, top + (rowHeight - hint.height()) / 2, width, hint.height()));
                x += width + gap;
            }
        }
        top += rowHeight + runSpacing_;
        first = last + 1;
    }
    // Takes back the gap added after the last row: rows of 20 and 30 with runSpacing 6 give 62 - 6
    // = 56.
    return visible.isEmpty() ? 0 : top - runSpacing_ - rect.top();
}
