/*
 * Shows the rows of a model as a scrolling table or card grid, with widgets only for the rows in
 * view. tops_ holds the running row offsets of the table, while cards are placed by arithmetic
 * from columns() and cardSize(). A change of model, mode, footer or size first drops or extends
 * what is outdated, then runs updateRange() and last layoutItems(), which reads the scroll bars.
 * Scrolling runs layoutItems() alone. Widgets made by the factories are deleted here when they
 * leave the view.
 */
#include "Features/crm_features/shared/presentation/call_rows_view.h"

#include "core/widgets/sideways_wheel.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace {
constexpr int loadingRowHeight = 56;
constexpr int failedRowHeight = 76;
} // namespace

CallRowsView::CallRowsView(Factories factories, QWidget *parent)
    : QAbstractScrollArea(parent), factories_(std::move(factories)) {
    setObjectName(QStringLiteral("callRows"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    horizontalScrollBar()->setSingleStep(40);
    scrollSidewaysOnShiftOrAltWheel(this);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(40);
    // The offsets hold at least this 0, so tops_.back() works before a model is set and with no
    // rows.
    tops_.push_back(0);
}

void CallRowsView::setModel(QAbstractItemModel *model) {
    model_ = model;
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { rowsAppended(first, last); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { refresh(true); });
    // A row changed in place (marked done while a next page loads) is shown as it is now.
    connect(model, &QAbstractItemModel::dataChanged, this, [this] { refresh(true); });
    refresh(true);
}

void CallRowsView::setMode(Mode mode) {
    if (mode_ == mode)
        return;
    // The pixel position is taken before updateRange() can cut it and set again after, when the
    // bar has the new form's range; a shorter form stops at its end.
    const int value = verticalScrollBar()->value();
    mode_ = mode;
    clearItems();
    // Cards are as tall as the width allows, so a bar that came and went with their height would narrow and
    // widen them, which changes their height again: at some heights without end. In cards its room is kept.
    setVerticalScrollBarPolicy(mode == Mode::cards ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    updateRange();
    verticalScrollBar()->setValue(value);
    layoutItems();
}

void CallRowsView::setFooter(Footer footer) {
    if (footerKind_ == footer)
        return;
    footerKind_ = footer;
    delete footer_;
    footer_ = nullptr;
    updateRange();
    layoutItems();
}

int CallRowsView::footerHeight() const {
    switch (footerKind_) {
    case Footer::none:
        return 0;
    case Footer::loading:
        return loadingRowHeight;
    case Footer::failed:
        return failedRowHeight;
    }
    return 0;
}

// Without heights the table offsets stay as they are, so a change in row count or row height needs
// true.
void CallRowsView::refresh(bool heights) {
    clearItems();
    if (heights)
        rebuildOffsets();
    updateRange();
    layoutItems();
}

int CallRowsView::columns() const {
    return std::max(1, factories_.gridColumns ? factories_.gridColumns(viewport()->width()) : 2);
}

// Splits the width left after the gaps: a view of 1000 with 3 columns gives (1000 - 32) / 3 = 322,
// and a ratio of 1.4 then gives a height of 230.
QSize CallRowsView::cardSize() const {
    const int count = columns();
    const int width = std::max(1, (viewport()->width() - (count - 1) * cardGap) / count);
    const double ratio = factories_.cardRatio ? factories_.cardRatio(count) : 1.4;
    return {width, int(std::lround(width / ratio))};
}

QWidget *CallRowsView::itemWidget(int row) const {
    const auto found = items_.find(row);
    return found == items_.end() ? nullptr : found->second;
}

// Keeps the offsets up to the top of row first and adds one per new row, so the rows must come at
// the end of the model. With offsets 0, 68, 136, a new row 2 of height 60 adds 136 + 60 + 8 = 204.
void CallRowsView::rowsAppended(int first, int last) {
    tops_.resize(size_t(first) + 1);
    for (int row = first; row <= last; ++row)
        tops_.push_back(tops_.back() + factories_.tableRowHeight(row) + tableGap);
    updateRange();
    layoutItems();
}

void CallRowsView::rebuildOffsets() {
    const int count = model_ ? model_->rowCount() : 0;
    tops_.assign(1, 0);
    tops_.reserve(size_t(count) + 1);
    for (int row = 0; row < count; ++row)
        tops_.push_back(tops_.back() + factories_.tableRowHeight(row) + tableGap);
}

int CallRowsView::contentHeight() const {
    const int count = model_ ? model_->rowCount() : 0;
    if (mode_ == Mode::table)
        return tops_.back() + footerHeight();
    // In the grid the footer takes a cell of its own: 10 cards and a footer in 3 columns make (11
    // + 2) / 3 = 4 rows, and the gap below the last one is taken off.
    const int items = count + (footerKind_ != Footer::none ? 1 : 0);
    const int rows = (items + columns() - 1) / columns();
    return rows == 0 ? 0 : rows * (cardSize().height() + cardGap) - cardGap;
}

int CallRowsView::contentWidth() const {
    const int view = viewport()->width();
    return mode_ == Mode::table && factories_.tableWidth ? std::max(view, factories_.tableWidth()) : view;
}

int CallRowsView::contentX() const {
    const int value = horizontalScrollBar()->value();
    // With a view of 800, rows of 1000 and a value of 50, the rows start at -50, or at -150 right
    // to left, where value 0 lines up the right edges.
    return isRightToLeft() ? viewport()->width() - contentWidth() + value : -value;
}

void CallRowsView::updateSidewaysRange() {
    QScrollBar *bar = horizontalScrollBar();
    bar->setPageStep(viewport()->width());
    bar->setRange(0, contentWidth() - viewport()->width());
}

void CallRowsView::relayout() {
    updateSidewaysRange();
    layoutItems();
    // Rows of an unchanged width lay their cells out again at the columns' new widths.
    for (auto &[row, widget] : items_)
        for (QLayout *layout : widget->findChildren<QLayout *>())
            layout->invalidate();
}

void CallRowsView::updateRange() {
    updateSidewaysRange();
    QScrollBar *bar = verticalScrollBar();
    bar->setPageStep(viewport()->height());
    // A shorter range can cut the value, which calls scrollContentsBy() and so layoutItems() at
    // once; callers therefore clear old widgets and update tops_ first.
    bar->setRange(0, std::max(0, contentHeight() - viewport()->height()));
}

// Across, the place is already in view coordinates; downward it is in content coordinates, and
// layoutItems() takes off the scroll value.
QRect CallRowsView::itemRect(int index) const {
    const int width = viewport()->width();
    if (mode_ == Mode::table) {
        if (index >= int(tops_.size()) - 1)
            return {0, tops_.back(), width, footerHeight()};
        return {contentX(), tops_[size_t(index)], contentWidth(),
                tops_[size_t(index) + 1] - tops_[size_t(index)] - tableGap};
    }
    const int count = columns();
    const QSize size = cardSize();
    const int column = index % count;
    const int x = layoutDirection() == Qt::RightToLeft ? width - (column + 1) * size.width() - column * cardGap
                                                       : column * (size.width() + cardGap);
    return {x, (index / count) * (size.height() + cardGap), size.width(), size.height()};
}

void CallRowsView::clearItems() {
    for (auto &[row, widget] : items_)
        delete widget;
    items_.clear();
    delete footer_;
    footer_ = nullptr;
}

void CallRowsView::layoutItems() {
    const int count = model_ ? model_->rowCount() : 0;
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    int first = 0;
    int last = -1;
    if (mode_ == Mode::table) {
        // The first row whose end lies below the top of the view.
        first = int(std::upper_bound(tops_.begin() + 1, tops_.end(), top) - tops_.begin()) - 1;
        // The last row that starts above the bottom. With offsets 0, 68, 136, 204 and a view from
        // 70 to 150, first is 1 and last is 2.
        last = int(std::lower_bound(tops_.begin(), tops_.end(), bottom) - tops_.begin()) - 1;
        first = std::clamp(first, 0, count);
        last = std::min(last, count - 1);
    } else {
        const int rowHeight = cardSize().height() + cardGap;
        first = std::min(count, (top / std::max(1, rowHeight)) * columns());
        last = std::min(count - 1, (bottom / std::max(1, rowHeight) + 1) * columns() - 1);
    }
    for (auto it = items_.begin(); it != items_.end();) {
        if (it->first < first || it->first > last) {
            delete it->second;
            it = items_.erase(it);
        } else {
            ++it;
        }
    }
    for (int row = first; row <= last; ++row) {
        QWidget *&widget = items_[row];
        if (!widget) {
            widget = mode_ == Mode::table ? factories_.tableRow(row, viewport()) : factories_.card(row, viewport());
            widget->show();
        }
        widget->setGeometry(itemRect(row).translated(0, -top));
    }
    if (footerKind_ != Footer::none) {
        if (!footer_) {
            footer_ = factories_.footer(footerKind_, mode_ == Mode::cards, viewport());
            footer_->show();
        }
        footer_->setGeometry(itemRect(count).translated(0, -top));
    }
    Q_EMIT contentPlaced();
}

void CallRowsView::resizeEvent(QResizeEvent *event) {
    QAbstractScrollArea::resizeEvent(event);
    // Cards are made anew for their new size; table rows keep their widgets and only get a new
    // geometry.
    if (mode_ == Mode::cards)
        clearItems();
    updateRange();
    layoutItems();
}

void CallRowsView::scrollContentsBy(int, int) { layoutItems(); }

bool CallRowsView::viewportEvent(QEvent *event) {
    if (event->type() == QEvent::LayoutDirectionChange) {
        updateSidewaysRange();
        layoutItems();
    }
    return QAbstractScrollArea::viewportEvent(event);
}
