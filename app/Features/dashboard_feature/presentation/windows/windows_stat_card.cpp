/*
 * Paints one statistic card and arranges four of them in a grid whose height is worked out from
 * its width. Card data enters through the grid and is passed on by index; a card repaints only
 * when something visible changed or its hover progress moves. That progress, a number from 0 to 1,
 * drives size, shadow, border and arrow together in the paint routine. The grid keeps the page
 * width apart from its own width: the first picks columns and ratio, the second the pixel sizes.
 * Whenever either changes, the height is fitted first and the cards are placed after it.
 */
#include "Features/dashboard_feature/presentation/windows/windows_stat_card.h"

#include "Features/dashboard_feature/presentation/windows/windows_glass_card.h"
#include "core/widgets/soft_shadow.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

WindowsStatCard::WindowsStatCard(QWidget *parent) : QWidget(parent), hoverAnimation_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("WindowsStatCard"));
    setMouseTracking(true);
    hoverAnimation_->setDuration(150);
    hoverAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        hover_ = value.toReal();
        update();
    });
}

void WindowsStatCard::setData(StatCardData data) {
    // The action is taken anew with every refresh; the card looks different only when what it shows changed.
    const bool same = data.icon == data_.icon && data.title == data_.title && data.value == data_.value &&
                      data.color == data_.color && bool(data.onTap) == bool(data_.onTap);
    // Stored even when nothing visible changed, so that a click runs the newest action. The
    // comparison has to come before this move; it looks only at whether an action exists, since
    // two std::function objects cannot be compared.
    data_ = std::move(data);
    if (same)
        return;
    setAccessibleName(data_.title);
    setCursor(data_.onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void WindowsStatCard::setHovered(bool hovered) {
    if (hovered_ == hovered)
        return;
    hovered_ = hovered;
    hoverAnimation_->stop();
    // Starts from the progress reached so far, not from 0 or 1, so a pointer that leaves halfway
    // (say at 0.4) fades back from 0.4 without a jump.
    hoverAnimation_->setStartValue(hover_);
    hoverAnimation_->setEndValue(hovered ? 1.0 : 0.0);
    hoverAnimation_->start();
}

void WindowsStatCard::enterEvent(QEnterEvent *) { setHovered(true); }
void WindowsStatCard::leaveEvent(QEvent *) { setHovered(false); }

// Qt sends the release to the widget that was pressed even when the pointer has moved away, so the
// rect test lets the user cancel a click by dragging off the card.
void WindowsStatCard::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && data_.onTap)
        data_.onTap();
}

namespace {

// The card's frame inside its shadow margin, and the room inside its padding.
QRectF statCardFrame(const QRect &rect) { return QRectF(rect).adjusted(6, 6, -6, -6); }
QRectF statCardInner(const QRectF &frame) { return frame.adjusted(20, 18, -20, -18); }

QFont valueFontOf(QFont font) {
    font.setPixelSize(32);
    font.setBold(true);
    return font;
}
QFont titleFontOf(QFont font) {
    font.setPixelSize(14);
    return font;
}

// The title at the foot of the card, the value just above it.
QRectF titleRectIn(const QRectF &inner, const QFont &titleFont) {
    // Boxes are stacked from the bottom up using real font heights, so a taller font pushes the
    // value upward and the title stays on the padding edge.
    const qreal height = QFontMetricsF(titleFont).height();
    return {inner.left(), inner.bottom() - height, inner.width(), height};
}
QRectF valueRectIn(const QRectF &titleRect, const QFont &valueFont) {
    const qreal height = QFontMetricsF(valueFont).height();
    return {titleRect.left(), titleRect.top() - height - 2, titleRect.width(), height};
}

} // namespace

// Goes through the same helpers as the painting, so both agree as long as neither computes the box
// by itself.
QRectF WindowsStatCard::valueRect() const {
    return valueRectIn(titleRectIn(statCardInner(statCardFrame(rect())), titleFontOf(font())), valueFontOf(font()));
}

void WindowsStatCard::paintEvent(QPaintEvent *) {
    const overview::Look look = overview::Look::of(this);
    QPainter painter(this);
    painter.setLayoutDirection(Qt::LeftToRight); // English texts; sides are chosen absolutely
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = statCardFrame(rect());
    const qreal scale = 1.0 + 0.02 * hover_;
    // Moving the origin to the centre and back makes the card grow evenly on all sides: at full
    // hover a 300 px wide frame gains 3 px left and right, inside the 6 px margin.
    painter.translate(frame.center());
    painter.scale(scale, scale);
    painter.translate(-frame.center());

    const QColor color = data_.color.isValid() ? data_.color : look.accent;
    QColor shadow = look.shadow;
    if (hover_ > 0) {
        shadow = color;
        // The shadow's alpha runs from 0.08 to 0.25 as the hover progresses.
        shadow.setAlphaF(0.08 + 0.17 * hover_);
    }
    if (hover_ > 0)
        paintSoftShadow(painter, frame, 18, shadow, QPointF(0, 4), 14 + 8 * hover_);
    else
        WindowsGlassCard::paintShadow(painter, frame, 18, shadow, QPointF(0, 4), 14);
    QColor border = look.cardBorder;
    if (hover_ > 0) {
        border = color;
        border.setAlphaF(0.2 + 0.4 * hover_);
    }
    painter.setPen(QPen(border, 1 + hover_ * 0.5));
    painter.setBrush(look.card);
    // The half-pixel inset keeps the outer edge of the 1 px resting border on the frame.
    painter.drawRoundedRect(frame.adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);

    const QRectF inner = statCardInner(frame);
    QColor tint = color;
    tint.setAlphaF(look.dark ? 0.2 : 0.12);
    const QRectF tile(inner.topLeft(), QSizeF(44, 44));
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(tile, 12, 12);
    painter.drawPixmap(tile.center() - QPointF(11, 11),
                       overview::iconPixmap(data_.icon, 22, color, devicePixelRatioF()));
    if (data_.onTap && hover_ > 0) {
        painter.setOpacity(hover_);
        painter.drawPixmap(QPointF(inner.right() - 20, inner.top()),
                           overview::iconPixmap(overview::Icon::arrowOutward, 20, color, devicePixelRatioF()));
        // Without this reset the value and title below would fade with the arrow.
        painter.setOpacity(1);
    }

    const QFont valueFont = valueFontOf(font());
    const QFont titleFont = titleFontOf(font());
    const QRectF titleRect = titleRectIn(inner, titleFont);
    const QRectF valueBox = valueRectIn(titleRect, valueFont);
    const Qt::Alignment start = overview::startSide(this) | Qt::AlignVCenter;
    painter.setFont(valueFont);
    painter.setPen(look.text);
    painter.drawText(valueBox, start,
                     QFontMetricsF(valueFont).elidedText(data_.value, Qt::ElideRight, valueBox.width()));
    painter.setFont(titleFont);
    painter.setPen(look.mutedText);
    painter.drawText(titleRect, start, data_.title);
}

// The wider limit must be tested first, or 1500 would match the 1200 test. Limits belong to the
// narrower side: 1000 gives 2 columns, 1001 gives 4 at 1.4, 1201 gives 1.6.
StatGridShape StatGridShape::forPageWidth(int pageWidth) {
    if (pageWidth <= 1000)
        return {2, 1.8};
    if (pageWidth > 1400)
        return {4, 1.8};
    if (pageWidth > 1200)
        return {4, 1.6};
    return {4, 1.4};
}

StatGrid::StatGrid(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StatGrid"));
    for (auto &card : cards_)
        card = new WindowsStatCard(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void StatGrid::setCards(const std::array<StatCardData, 4> &cards) {
    for (size_t i = 0; i < cards.size(); ++i)
        cards_[i]->setData(cards[i]);
}

void StatGrid::setPageWidth(int pageWidth) {
    if (pageWidth_ == pageWidth)
        return;
    pageWidth_ = pageWidth;
    // The page width sets the rows and the cards' ratio. It usually comes after the grid took its new width,
    // so no resize follows to refit the height: it is refitted here.
    refitHeight();
    // Setting a height brings a resize event only if the size really changes, so the cards are
    // placed here in any case.
    placeCards();
}

// For example, width 800 on a 900 px page has 2 columns: cards are (800 - 20) / 2 = 390 wide and
// 216.67 high, so two rows and one gap give 453 after truncation.
int StatGrid::heightForWidth(int width) const {
    const StatGridShape grid = shape();
    const int rows = 4 / grid.columns;
    const double cardWidth = double(width - gap * (grid.columns - 1)) / grid.columns;
    return int(rows * (cardWidth / grid.aspectRatio) + gap * (rows - 1));
}

void StatGrid::resizeEvent(QResizeEvent *) {
    refitHeight();
    placeCards();
}

// A fixed height rather than heightForWidth alone: the overview's scroll area learns of a taller or shorter page
// from its content's minimum size, and asks no height for a width again until it is itself resized.
void StatGrid::refitHeight() {
    const int fitted = heightForWidth(width());
    // Fixing the height can trigger another resize event, which comes back here; the width is then
    // unchanged, so this test ends the loop. The limits are checked too because a height may match
    // without being fixed yet.
    if (height() != fitted || minimumHeight() != fitted || maximumHeight() != fitted)
        setFixedHeight(fitted);
}

void StatGrid::placeCards() {
    const StatGridShape grid = shape();
    const double cardWidth = double(width() - gap * (grid.columns - 1)) / grid.columns;
    const double cardHeight = cardWidth / grid.aspectRatio;
    for (int i = 0; i < 4; ++i) {
        const int column = i % grid.columns;
        const int row = i / grid.columns;
        // Each position is computed from the unrounded card size, so truncation does not add up
        // across columns: with 4 columns at width 1003 the last card starts at 767, not 765.
        QRect box(int(column * (cardWidth + gap)), int(row * (cardHeight + gap)), int(cardWidth), int(cardHeight));
        // Mirrors the column for right-to-left. QRect::right() is the last pixel inside, hence the
        // -1: in a 1160 px grid a 275 px card at 0 ends at 274 and moves to 885.
        if (layoutDirection() == Qt::RightToLeft)
            box.moveLeft(width() - box.right() - 1);
        cards_[i]->setGeometry(box);
    }
}
