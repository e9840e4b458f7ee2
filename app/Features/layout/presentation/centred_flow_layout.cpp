/*
 * Wraps items into centred rows. One routine, arrange, both measures and places, so the height
 * promised by heightForWidth matches what setGeometry uses for the same width. The layout owns its
 * items until takeAt hands them out.
 */
#include "Features/layout/presentation/centred_flow_layout.h"

#include <QWidget>

#include <algorithm>

CentredFlowLayout::CentredFlowLayout(int spacing, QWidget *parent) : QLayout(parent), gap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// QLayout leaves the items to its subclass, so they are deleted here, while items_ still exists.
CentredFlowLayout::~CentredFlowLayout() {
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void CentredFlowLayout::addItem(QLayoutItem *item) { items_.append(item); }

QLayoutItem *CentredFlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem *CentredFlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int CentredFlowLayout::heightForWidth(int width) const { return arrange(QRect(0, 0, width, 0), false); }

QSize CentredFlowLayout::minimumSize() const {
    QSize size;
    // The largest single item is enough, since a row may hold just one.
    for (const QLayoutItem *item : items_)
        size = size.expandedTo(item->minimumSize());
    return size;
}

QSize CentredFlowLayout::sizeHint() const {
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : items_) {
        // Asks for one unbroken row: widths 50 and 70 with a gap of 8 give 128.
        width += item->sizeHint().width() + (width > 0 ? gap_ : 0);
        height = std::max(height, item->sizeHint().height());
    }
    return {width, height};
}

void CentredFlowLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int CentredFlowLayout::arrange(const QRect &rect, bool apply) const {
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    int top = rect.y();
    qsizetype first = 0;
    while (first < items_.size()) {
        // Take as many items as fit the width; at least one.
        qsizetype last = first;
        int rowWidth = items_.at(first)->sizeHint().width();
        int rowHeight = items_.at(first)->sizeHint().height();
        // An exact fit counts: two items of 100 with a gap of 10 share a row at width 210, not at
        // 209.
        while (last + 1 < items_.size() && rowWidth + gap_ + items_.at(last + 1)->sizeHint().width() <= rect.width()) {
            ++last;
            rowWidth += gap_ + items_.at(last)->sizeHint().width();
            rowHeight = std::max(rowHeight, items_.at(last)->sizeHint().height());
        }
        if (apply) {
            int x = rect.x() + (rect.width() - rowWidth) / 2;
            for (qsizetype i = first; i <= last; ++i) {
                // Right to left, the row is filled from its last item: for items 2 to 4, x starts
                // with item 4.
                const qsizetype index = rtl ? first + last - i : i;
                const QSize size = items_.at(index)->sizeHint();
                items_.at(index)->setGeometry(QRect(QPoint(x, top + (rowHeight - size.height()) / 2), size));
                x += size.width() + gap_;
            }
        }
        top += rowHeight + gap_;
        first = last + 1;
    }
    // Each row added a gap, so the last one is taken off: two rows of 30 with a gap of 10 give 70.
    return items_.isEmpty() ? 0 : top - gap_ - rect.y();
}
