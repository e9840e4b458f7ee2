/*
 * Lays out a leading part (item 0) and a trailing part (item 1) on one line, or one under the
 * other when they do not fit. The width helpers work out what each part needs, stacksAt compares
 * the sum with the line, and arrange does the layout. Both heightForWidth and setGeometry go
 * through arrange, the first only measuring and the second also placing, so the promised height
 * and the real one follow the same rules.
 */
#include "core/widgets/header_line_layout.h"

#include <QStyle>
#include <QWidget>

#include <algorithm>

HeaderLineLayout::HeaderLineLayout(int spacing, int lineSpacing, QWidget *parent)
    : QLayout(parent), spacing_(spacing), lineSpacing_(lineSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, and the QLayout base does not delete them.
HeaderLineLayout::~HeaderLineLayout() {
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

// A share above 0 lets the trailing part shrink from its whole width down to least; at 0 or below
// it keeps its whole width.
void HeaderLineLayout::setTrailingShare(double share, int least) {
    share_ = share;
    least_ = least;
    invalidate();
}

void HeaderLineLayout::addItem(QLayoutItem *item) { items_.append(item); }

QLayoutItem *HeaderLineLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

// A hidden widget's item is empty and counts as absent, as does an index past the end, so the
// other part gets the line to itself.
QLayoutItem *HeaderLineLayout::part(int index) const {
    QLayoutItem *item = items_.value(index);
    return item && !item->isEmpty() ? item : nullptr;
}

int HeaderLineLayout::leadingWhole() const {
    const QLayoutItem *leading = part(0);
    if (!leading)
        return 0;
    // A widget may ask for more than its size hint through this property; when it is unset the
    // value reads as 0 and changes nothing.
    const int asked = leading->widget() ? leading->widget()->property(wholeWidthProperty).toInt() : 0;
    return std::max({leading->sizeHint().width(), leading->minimumSize().width(), asked});
}

// With a share set, a least of 160 and a minimum of 80, a part 300 wide may shrink to 160, but one
// 120 wide stays at 120.
int HeaderLineLayout::trailingLeast() const {
    const QLayoutItem *trailing = part(1);
    if (!trailing)
        return 0;
    const int whole = std::max(trailing->sizeHint().width(), trailing->minimumSize().width());
    return share_ > 0 ? std::max(std::min(whole, least_), trailing->minimumSize().width()) : whole;
}

int HeaderLineLayout::trailingWidth(int lineWidth) const {
    const QLayoutItem *trailing = part(1);
    if (!trailing)
        return 0;
    const int whole = std::max(trailing->sizeHint().width(), trailing->minimumSize().width());
    if (share_ <= 0)
        return whole;
    // The bounds cannot cross, as trailingLeast never exceeds the whole width. With a share of
    // 0.4, a least of 160 and a whole of 300, a 500 px line gives 200 and a 1000 px line gives
    // 300.
    return std::clamp(int(lineWidth * share_), trailingLeast(), whole);
}

bool HeaderLineLayout::stacksAt(int width) const {
    if (!part(0) || !part(1))
        return false;
    const QMargins margins = contentsMargins();
    // An exact fit stays on one line: 250 + 12 + 160 is 422, so 422 px holds both parts and 421 px
    // stacks them.
    return leadingWhole() + spacing_ + trailingLeast() > width - margins.left() - margins.right();
}

int HeaderLineLayout::heightAt(const QLayoutItem *item, int width) {
    if (item->hasHeightForWidth())
        return std::max(item->heightForWidth(width), item->minimumSize().height());
    return std::max(item->sizeHint().height(), item->minimumSize().height());
}

int HeaderLineLayout::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    return arrange(QRect(0, 0, width, 0).marginsRemoved(margins), false) + margins.top() + margins.bottom();
}

QSize HeaderLineLayout::minimumSize() const {
    // Narrowest: the parts one under the other, each at its least.
    QSize size;
    for (const QLayoutItem *item : items_) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    return size.grownBy(contentsMargins());
}

QSize HeaderLineLayout::sizeHint() const {
    // Widest: both parts whole on one line.
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : items_) {
        if (item->isEmpty())
            continue;
        const int asked = item->widget() ? item->widget()->property(wholeWidthProperty).toInt() : 0;
        // Spacing is added only after a part that took width, so a hidden part leaves no gap.
        width += (width > 0 ? spacing_ : 0) + std::max({item->sizeHint().width(), item->minimumSize().width(), asked});
        height = std::max(height, item->sizeHint().height());
    }
    return QSize(width, height).grownBy(contentsMargins());
}

void HeaderLineLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    arrange(rect.marginsRemoved(contentsMargins()), true);
}

int HeaderLineLayout::arrange(const QRect &rect, bool apply) const {
    QLayoutItem *leading = part(0);
    QLayoutItem *trailing = part(1);
    const Qt::LayoutDirection direction = parentWidget() ? parentWidget()->layoutDirection() : Qt::LeftToRight;
    const auto place = [&](QLayoutItem *item, const QRect &where) {
        // Positions are worked out left to right and mirrored within rect here, so the leading
        // part lands on the right in a right-to-left layout.
        if (apply)
            item->setGeometry(QStyle::visualRect(direction, rect, where));
    };
    if (!leading || !trailing) {
        QLayoutItem *alone = leading ? leading : trailing;
        if (!alone)
            return 0;
        const int height = heightAt(alone, rect.width());
        place(alone, QRect(rect.left(), rect.top(), rect.width(), height));
        return height;
    }
    if (stacksAt(rect.width())) {
        const int leadingHeight = heightAt(leading, rect.width());
        const int trailingHeight = heightAt(trailing, rect.width());
        place(leading, QRect(rect.left(), rect.top(), rect.width(), leadingHeight));
        place(trailing, QRect(rect.left(), rect.top() + leadingHeight + lineSpacing_, rect.width(), trailingHeight));
        return leadingHeight + lineSpacing_ + trailingHeight;
    }
    // The leading part is kept whole first: on a 500 px line with spacing 12 and a leading part of
    // 250, a trailing part wanting 300 gets 238. As the parts did not stack, what remains is at
    // least trailingLeast.
    const int trailingWide = std::min(trailingWidth(rect.width()), rect.width() - spacing_ - leadingWhole());
    const int leadingWide = rect.width() - spacing_ - trailingWide;
    const int leadingHeight = heightAt(leading, leadingWide);
    const int trailingHeight = heightAt(trailing, trailingWide);
    const int line = std::max(leadingHeight, trailingHeight);
    // The shorter part is centred on the line: beside a height of 40, one of 24 starts 8 px down.
    place(leading, QRect(rect.left(), rect.top() + (line - leadingHeight) / 2, leadingWide, leadingHeight));
    // QRect::right() is the last pixel inside, hence the 1 added to reach the outer edge.
    place(trailing, QRect(rect.right() + 1 - trailingWide, rect.top() + (line - trailingHeight) / 2, trailingWide,
                          trailingHeight));
    return line;
}
