/*
 * Paints the live calls as rows of a single widget, so hit testing, tooltips and accessible text
 * are worked out here too. setChannels() stores the list and sets the height. textsOf() turns a
 * channel into its shown texts and placesOf() finds room for them; painting and tooltips use both,
 * so they agree on what is where. placesOf() reckons from left to right, and mirrored() flips its
 * boxes at the point of use. One animation fades in the hovered row, another lets the Spy buttons
 * glow, and a click on such a button emits spyTapped with the row's index.
 */
#include "Features/dashboard_feature/presentation/windows/active_call_list.h"

#include "Features/dashboard_feature/presentation/windows/overview_palette.h"
#include "Features/dashboard_feature/presentation/windows/windows_glass_card.h"
#include "core/utils/bidi_text.h"
#include "core/widgets/soft_shadow.h"
#include "services/diagnostics/log_redaction.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <QVariantAnimation>

#include <cmath>

namespace call_card_detail {

constexpr qreal spyWidth = 84;
constexpr qreal spyHeight = 34;

QString orNotAvailable(const dashboard::Text &text) { return text.value_or(QStringLiteral("N/A")); }

// A rounded chip with an optional dot or icon before its text; returns its width.
qreal paintChip(QPainter &painter, QPointF at, const QString &text, const QColor &color, const QFont &font,
                const QPixmap &icon = {}, bool dot = false, qreal height = 26) {
    // The point gives the chip's left edge and its vertical centre, not its top: y 100 with a
    // height of 26 covers 87 to 113.
    const QFontMetricsF metrics(font);
    // The room before the text is 20 for an icon, 14 for a dot and 0 for neither. The chip is then
    // as wide as the text plus 20 plus this lead, and placesOf() reserves the same sums, so a
    // change here has to be made there too.
    const qreal lead = !icon.isNull() ? 20 : dot ? 14 : 0;
    const QRectF chip(at.x(), at.y() - height / 2, metrics.horizontalAdvance(text) + 20 + lead, height);
    QColor fill = color;
    fill.setAlphaF(0.12);
    QColor edge = color;
    edge.setAlphaF(0.3);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(chip, height / 2, height / 2);
    if (!icon.isNull())
        painter.drawPixmap(QPointF(chip.left() + 9, chip.center().y() - 7), icon);
    if (dot) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QPointF(chip.left() + 13, chip.center().y()), 3.5, 3.5);
    }
    painter.setPen(color);
    painter.setFont(font);
    // The text starts after the 10 pixel padding and the lead. AlignAbsolute keeps it on the left,
    // where the lead was left free, whatever the layout direction.
    painter.drawText(chip.adjusted(10 + lead, 0, -10, 0), Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter, text);
    return chip.width();
}

} // namespace call_card_detail

using namespace call_card_detail;

ActiveCallList::ActiveCallList(QWidget *parent)
    : QWidget(parent), hoverAnimation_(new QVariantAnimation(this)), glowAnimation_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("ActiveCallList"));
    // Without tracking, move events come only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    hoverAnimation_->setDuration(150);
    hoverAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    // Repaints just the hovered row on each step. The margin of 4 is there because that row is
    // drawn slightly larger than its box.
    connect(hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        hover_ = value.toReal();
        if (hoveredRow_ >= 0)
            update(rowRect(hoveredRow_).adjusted(-4, -4, 4, 4).toAlignedRect());
    });
    // 2.2 s forth, 2.2 s back, for as long as Spy buttons are in view.
    glowAnimation_->setDuration(4400);
    // The value runs from 0 to 2 and is folded at 1, so one loop holds both the rise and the fall.
    // A phase of 1.5 gives 2 - 1.5 = 0.5, the same glow as 0.5 on the way up, and since 0 and 2
    // both give no glow the loop has no visible seam.
    glowAnimation_->setStartValue(0.0);
    glowAnimation_->setEndValue(2.0);
    glowAnimation_->setLoopCount(-1);
    connect(glowAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const qreal phase = value.toReal();
        glow_ = QEasingCurve(QEasingCurve::InOutSine).valueForProgress(phase <= 1 ? phase : 2 - phase);
        updateSpyButtonsInView();
    });
}

void ActiveCallList::setChannels(std::shared_ptr<const ChannelList> channels, bool showNumbers) {
    // Null becomes an empty list, because the other methods dereference channels_ without a check.
    if (!channels)
        channels = std::make_shared<const ChannelList>();
    // A refresh whose calls are the same repaints nothing.
    const bool same = showNumbers == showNumbers_ && *channels == *channels_;
    // The comparison has to come before this move. An equal list is still taken over, which lets
    // go of the old one.
    channels_ = std::move(channels);
    if (same)
        return;
    showNumbers_ = showNumbers;
    // The pointer may have rested on a row that the shorter list no longer has.
    if (hoveredRow_ >= int(channels_->size()))
        hoveredRow_ = -1;
    // sizeHint() counts the rows of the new list, so this has to follow the swap above.
    setFixedHeight(sizeHint().height());
    // The rows are painted: assistive technology reads what they show here, a row a line.
    QStringList rows;
    // Runs after showNumbers_ is set, so numbers masked on screen are masked in the description
    // too.
    for (int row = 0; row < int(channels_->size()); ++row)
        rows << rowTexts(row).join(QStringLiteral(", "));
    setAccessibleDescription(rows.join(u'\n'));
    update();
}

QSize ActiveCallList::sizeHint() const { return {600, int(channels_->size()) * rowHeight}; }

QRectF ActiveCallList::rowRect(int row) const { return QRectF(0, row * rowHeight, width(), rowHeight); }

// Flips a box within the widget's width when the layout runs right to left. At width 600 a box
// from 500 to 584 moves to 16 to 100. Flipping twice gives the first box back, which placesOf()
// makes use of.
QRectF ActiveCallList::mirrored(const QRectF &box) const {
    if (layoutDirection() != Qt::RightToLeft)
        return box;
    QRectF flipped = box;
    flipped.moveLeft(width() - box.right());
    return flipped;
}

// Gives -1 above the first row and below the last. The check for y >= 0 is needed because integer
// division rounds towards zero: a y of -1 would otherwise count as row 0.
int ActiveCallList::rowAt(const QPoint &point) const {
    const int row = point.y() / rowHeight;
    return point.y() >= 0 && row < int(channels_->size()) ? row : -1;
}

// The button's box in widget coordinates, already mirrored. It is empty for a row out of range and
// for a channel that is not up, and callers read that as "no button", so they may pass -1. At
// width 600 the box runs from 500 to 584, or from 16 to 100 when mirrored.
QRect ActiveCallList::spyButtonRect(int row) const {
    if (row < 0 || row >= int(channels_->size()) || !overview::channelIsUp((*channels_)[size_t(row)].status))
        return {};
    const QRectF box = rowRect(row);
    return mirrored(QRectF(box.right() - 16 - spyWidth, box.center().y() - spyHeight / 2, spyWidth, spyHeight))
        .toAlignedRect();
}

// The one place where a channel becomes text. Painting, measuring, tooltips and the accessible
// description all come through here, so the masking holds for each of them.
ActiveCallList::RowTexts ActiveCallList::textsOf(const dashboard::ChannelInfo &channel) const {
    QString number = channel.callerIdNum.value_or(QStringLiteral("Unknown"));
    // Only a real number is masked; the word "Unknown" stays readable.
    if (channel.callerIdNum && !showNumbers_)
        number = LogRedaction::maskNumber(number);
    // Numbers and extensions read left to right in Arabic too.
    return {channel.callerIdNum ? ltrIsolated(number) : number,
            channel.direction ? channel.direction->toUpper() : QStringLiteral("N/A"),
            QStringLiteral("Ext: ") + ltrIsolated(orNotAvailable(channel.extension)),
            QStringLiteral("Line: ") + ltrIsolated(orNotAvailable(channel.lineNumber)),
            channel.duration.value_or(QStringLiteral("00:00:00")),
            orNotAvailable(channel.status)};
}

// The texts of a row in a fixed order, with "Spy" last when the row has the button. The row has to
// be a valid index.
QStringList ActiveCallList::rowTexts(int row) const {
    const RowTexts texts = textsOf(channels_->at(size_t(row)));
    QStringList out{texts.number, texts.direction, texts.extension, texts.line, texts.duration, texts.status};
    if (!spyButtonRect(row).isEmpty())
        out << QStringLiteral("Spy");
    return out;
}

// Base of the mono and small chip fonts. placesOf() measures with the same font methods that
// paintRow() draws with; if the two differed, texts would run out of their chips.
QFont ActiveCallList::chipFont() const {
    QFont chip = font();
    chip.setPixelSize(12);
    chip.setWeight(QFont::DemiBold);
    return chip;
}

QFont ActiveCallList::monoFont() const {
    QFont mono = chipFont();
    mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    return mono;
}

QFont ActiveCallList::smallChipFont() const {
    QFont small = chipFont();
    small.setPixelSize(10);
    return small;
}

QFont ActiveCallList::numberFont() const {
    QFont number = font();
    number.setPixelSize(16);
    number.setWeight(QFont::DemiBold);
    return number;
}

QFont ActiveCallList::detailFont() const {
    QFont detail = font();
    detail.setPixelSize(13);
    return detail;
}

// Shares out a row's width from the right end inwards: Spy button, status, duration, and what is
// left goes to the number and the direction. All boxes are in left-to-right coordinates, so
// callers have to pass them through mirrored().
ActiveCallList::RowPlaces ActiveCallList::placesOf(int row, const RowTexts &texts) const {
    RowPlaces places;
    const QRectF box = rowRect(row);
    qreal end = box.right() - 16;
    // spyButtonRect() has already mirrored its box, so mirroring it again undoes that and gives
    // the left-to-right place.
    if (const QRect spy = spyButtonRect(row); !spy.isEmpty())
        end = mirrored(QRectF(spy)).left() - 12;
    // 34 is the chip's padding of 20 plus the 14 that paintChip() keeps for a dot.
    const qreal statusWidth = QFontMetricsF(chipFont()).horizontalAdvance(texts.status) + 34;
    // The box has no height: its y is the row's centre line, which is what paintChip() expects.
    places.status = QRectF(end - statusWidth, box.center().y(), statusWidth, 0);
    end = places.status.left() - 10;
    // 40 is the padding of 20 plus the 20 that paintChip() keeps for an icon.
    const qreal durationWidth = QFontMetricsF(monoFont()).horizontalAdvance(texts.duration) + 40;
    places.duration = QRectF(end - durationWidth, box.center().y(), durationWidth, 0);
    end = places.duration.left() - 16;

    // The direction chip keeps its place beside the number while the row has room for it: the number, free
    // text, gives way first, cut with "…" down to its first digits; only a row too narrow for those drops the
    // chip, and then the number takes the whole room.
    const qreal textLeft = box.left() + 12 + 52 + 16;
    // In a very narrow widget the right-hand group may reach past textLeft; the room is then 0 and
    // not negative.
    const qreal room = std::max<qreal>(0, end - textLeft);
    const QFontMetricsF numberMetrics(numberFont());
    const qreal numberNeeds = std::ceil(numberMetrics.horizontalAdvance(texts.number));
    // A number shorter than four digits and the ellipsis asks only for its own width.
    const qreal numberLeast =
        std::min(numberNeeds, std::ceil(numberMetrics.horizontalAdvance(QStringLiteral("0000") + QChar(0x2026))));
    const qreal directionWidth = QFontMetricsF(smallChipFont()).horizontalAdvance(texts.direction) + 20;
    // Say the number needs 150, its shortest form 45 and the chip 70. With a room of 200, 45 + 8 +
    // 70 = 123 fits, and the number gets 200 - 8 - 70 = 122 and is cut. With a room of 100 the
    // chip is dropped and the number is cut to 100.
    const bool directionFits = numberLeast + 8 + directionWidth <= room;
    const qreal numberRoom = directionFits ? room - 8 - directionWidth : room;
    const qreal numberWidth = std::min(numberNeeds, numberRoom);
    places.number = QRectF(textLeft, box.center().y() - 24, numberWidth, 24);
    places.numberText =
        numberNeeds <= numberRoom ? texts.number : numberMetrics.elidedText(texts.number, Qt::ElideRight, numberRoom);
    places.directionShown = directionFits;
    if (directionFits)
        places.direction = QRectF(places.number.right() + 8, places.number.center().y(), directionWidth, 0);
    places.details = QRectF(textLeft, box.center().y() + 4, room, 20);
    return places;
}

QString ActiveCallList::shownNumber(int row) const {
    return placesOf(row, textsOf(channels_->at(size_t(row)))).numberText;
}

bool ActiveCallList::showsDirection(int row) const {
    return placesOf(row, textsOf(channels_->at(size_t(row)))).directionShown;
}

// The boxes as painted: mirrored, in whole pixels and with the chips' real heights. A dropped
// direction chip gives an empty one.
ActiveCallList::RowParts ActiveCallList::rowParts(int row) const {
    const RowPlaces places = placesOf(row, textsOf(channels_->at(size_t(row))));
    // A chip's box is centred on its top edge.
    const auto chip = [this](const QRectF &box, qreal height) {
        return mirrored(box.adjusted(0, -height / 2, 0, height / 2)).toAlignedRect();
    };
    return {mirrored(places.number).toAlignedRect(), places.directionShown ? chip(places.direction, 20) : QRect(),
            chip(places.duration, 26), chip(places.status, 26)};
}

void ActiveCallList::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    painter.setLayoutDirection(Qt::LeftToRight); // English texts; sides are chosen absolutely
    painter.setRenderHint(QPainter::Antialiasing);
    // Only rows touched by the area to repaint are drawn, so a glow step doesn't paint the whole
    // list. For an empty list the last index is -1 and the loop does not run.
    const int first = std::max(0, event->rect().top() / rowHeight);
    const int last = std::min(int(channels_->size()) - 1, event->rect().bottom() / rowHeight);
    for (int row = first; row <= last; ++row)
        paintRow(painter, row);
}

void ActiveCallList::paintRow(QPainter &painter, int row) {
    const overview::Look look = overview::Look::of(this);
    const dashboard::ChannelInfo &channel = (*channels_)[size_t(row)];
    const RowTexts texts = textsOf(channel);
    const QRectF box = rowRect(row);
    const qreal dpr = devicePixelRatioF();
    painter.save();
    if (row == hoveredRow_ && hover_ > 0) {
        // At full hover the row is drawn at 1.01 times its size. Moving the origin to the row's
        // centre and back makes it grow evenly to all sides instead of away from the widget's
        // corner.
        const qreal scale = 1.0 + 0.01 * hover_;
        painter.translate(box.center());
        painter.scale(scale, scale);
        painter.translate(-box.center());
        QColor tint = look.hover;
        tint.setAlphaF(tint.alphaF() * hover_);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawRoundedRect(box.adjusted(0, 4, 0, -4), 14, 14);
    }

    const QColor directionColor = overview::directionColor(channel.direction);
    const QColor statusColor = overview::channelStatusColor(channel.status);
    const QRectF tile = mirrored(QRectF(box.left() + 12, box.center().y() - 26, 52, 52));
    QColor tileFill = directionColor;
    tileFill.setAlphaF(look.dark ? 0.2 : 0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tileFill);
    painter.drawRoundedRect(tile, 14, 14);
    painter.drawPixmap(tile.center() - QPointF(12, 12),
                       overview::iconPixmap(overview::directionIcon(channel.direction), 24, directionColor, dpr));
    const QPointF dotCentre =
        layoutDirection() == Qt::RightToLeft ? tile.topLeft() + QPointF(3, 3) : tile.topRight() + QPointF(-3, 3);
    // Building the colour from rgb() drops the card's alpha, so the ring around the status dot is
    // opaque and sets it off from the tile.
    painter.setPen(QPen(look.card.isValid() ? QColor(look.card.rgb()) : Qt::white, 2));
    painter.setBrush(statusColor);
    painter.drawEllipse(dotCentre, 7, 7);

    // Right-hand group, from the end: Spy, status chip, duration chip.
    const RowPlaces places = placesOf(row, texts);
    const QRect spy = spyButtonRect(row);
    if (!spy.isEmpty()) {
        const QRectF drawn(spy);
        const bool usable = spyUnavailable_.isEmpty();
        // A button that cannot be used never turns hot; it stays grey under the pointer as well.
        const bool hot = usable && spyHovered_ && row == hoveredRow_;
        const QColor hue = usable ? overview::violet : overview::grey;
        // For example, with glow_ at 0.5 the resting strength is 0.375, times 0.8 times 16 is 4.8,
        // which rounds to 5 and gives an alpha of 5/16.
        QColor glow = hue;
        // Sixteen steps of breath are enough to see, and keep the shadow cache small.
        glow.setAlphaF(std::round((hot ? 0.45 : 0.25 + 0.25 * glow_) * 0.8 * 16) / 16);
        WindowsGlassCard::paintShadow(painter, drawn, spyHeight / 2, glow, QPointF(0, 2), hot ? 18 : 10);
        if (hot) {
            QLinearGradient fill(drawn.topLeft(), drawn.bottomRight());
            fill.setColorAt(0, overview::violet);
            fill.setColorAt(1, overview::indigo);
            painter.setBrush(fill);
            painter.setPen(Qt::NoPen);
        } else {
            QColor fill = hue;
            fill.setAlphaF(look.dark ? 0.22 : 0.1);
            QColor edge = hue;
            edge.setAlphaF(0.35);
            painter.setBrush(fill);
            painter.setPen(QPen(edge, 1));
        }
        painter.drawRoundedRect(drawn, spyHeight / 2, spyHeight / 2);
        const QColor ink = hot ? QColor(Qt::white) : hue;
        painter.drawPixmap(QPointF(drawn.left() + 16, drawn.center().y() - 9),
                           overview::iconPixmap(overview::Icon::eye, 18, ink, dpr));
        painter.setPen(ink);
        QFont spyFont = chipFont();
        spyFont.setPixelSize(13);
        painter.setFont(spyFont);
        painter.drawText(drawn.adjusted(40, 0, -8, 0), Qt::AlignAbsolute | Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("Spy"));
    }
    // The place is mirrored first and its left edge taken after, so the chip grows rightwards in
    // both directions. That works because the place is exactly as wide as the chip.
    paintChip(painter, mirrored(places.status).topLeft(), texts.status, statusColor, chipFont(), {}, true);
    paintChip(painter, mirrored(places.duration).topLeft(), texts.duration, statusColor, monoFont(),
              overview::iconPixmap(overview::Icon::timer, 14, statusColor, dpr));

    // The other party and where the call runs.
    painter.setFont(numberFont());
    painter.setPen(look.text);
    painter.drawText(mirrored(places.number), overview::startSide(this) | Qt::AlignVCenter, places.numberText);
    if (places.directionShown)
        paintChip(painter, mirrored(places.direction).topLeft(), texts.direction, directionColor, smallChipFont(), {},
                  false, 20);
    painter.setFont(detailFont());
    painter.setPen(look.mutedText);
    painter.drawText(mirrored(places.details), overview::startSide(this) | Qt::AlignVCenter,
                     texts.extension + QStringLiteral("     ") + texts.line);

    // Ends the hover scaling before the divider is drawn, so the line keeps its place while the
    // row grows.
    painter.restore();
    if (row + 1 < int(channels_->size())) {
        painter.setPen(QPen(look.divider, 1));
        painter.drawLine(QPointF(box.left() + 12, box.bottom()), QPointF(box.right() - 12, box.bottom()));
    }
}

void ActiveCallList::setHoveredRow(int row) {
    if (row == hoveredRow_)
        return;
    // The old row is repainted before its index is overwritten, or it would keep its tint. The new
    // row needs no call here, as the steps of the animation repaint it.
    if (hoveredRow_ >= 0)
        update(rowRect(hoveredRow_).adjusted(-4, -4, 4, 4).toAlignedRect());
    hoveredRow_ = row;
    hover_ = 0;
    hoverAnimation_->stop();
    if (row >= 0) {
        hoverAnimation_->setStartValue(0.0);
        hoverAnimation_->setEndValue(1.0);
        hoverAnimation_->start();
    }
}

void ActiveCallList::mouseMoveEvent(QMouseEvent *event) {
    const QPoint at = event->position().toPoint();
    // The hovered row is settled first, because the button test below relies on it.
    setHoveredRow(rowAt(at));
    const bool onSpy = hoveredRow_ >= 0 && spyButtonRect(hoveredRow_).contains(at);
    if (onSpy != spyHovered_) {
        spyHovered_ = onSpy;
        // The margin of 20 takes in the glow around the button, which changes along with it.
        update(spyButtonRect(hoveredRow_).adjusted(-20, -20, 20, 20));
    }
    setCursor(onSpy ? (spyUnavailable_.isEmpty() ? Qt::PointingHandCursor : Qt::ForbiddenCursor) : Qt::ArrowCursor);
}

// The rows are no widgets of their own, so a tooltip is chosen by position: over a disabled Spy
// button the reason, over a cut number the whole one, elsewhere none. Other events go on to
// QWidget.
bool ActiveCallList::event(QEvent *event) {
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const int row = rowAt(help->pos());
    if (row < 0) {
        QToolTip::hideText();
        return true;
    }
    const RowTexts texts = textsOf((*channels_)[size_t(row)]);
    const RowPlaces places = placesOf(row, texts);
    const QRect number = mirrored(places.number).toAlignedRect();
    if (!spyUnavailable_.isEmpty() && spyButtonRect(row).contains(help->pos()))
        QToolTip::showText(help->globalPos(), spyUnavailable_.toHtmlEscaped(), this, spyButtonRect(row));
    else if (places.numberText != texts.number && number.contains(help->pos()))
        QToolTip::showText(help->globalPos(), texts.number.toHtmlEscaped(), this, number); // a cut number, whole
    else
        QToolTip::hideText();
    return true;
}

// An empty reason means that Spy can be used. Any other text turns the buttons grey, blocks the
// tap and serves as their tooltip. Buttons out of view need no update, since they take the new
// look when they are next painted.
void ActiveCallList::setSpyUnavailable(const QString &reason) {
    if (reason == spyUnavailable_)
        return;
    spyUnavailable_ = reason;
    updateSpyButtonsInView();
}

// No move event follows once the pointer has left, so the hover state has to be cleared here.
void ActiveCallList::leaveEvent(QEvent *) {
    spyHovered_ = false;
    setHoveredRow(-1);
}

// Rows without a button have an empty box that contains no point, so they emit nothing. The
// emitted index refers to the list last given to setChannels().
void ActiveCallList::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    const int row = rowAt(at);
    if (row >= 0 && spyUnavailable_.isEmpty() && spyButtonRect(row).contains(at))
        Q_EMIT spyTapped(row);
}

// The glow loops without end, so it runs only while the widget is shown; a hidden list would be
// woken for nothing.
void ActiveCallList::showEvent(QShowEvent *) { glowAnimation_->start(); }
void ActiveCallList::hideEvent(QHideEvent *) { glowAnimation_->stop(); }

// Called at each step of the glow, so it limits itself to the rows in the visible region and there
// to the buttons with their glow. Nothing in view means nothing to repaint.
void ActiveCallList::updateSpyButtonsInView() {
    const QRect inView = visibleRegion().boundingRect();
    if (inView.isEmpty())
        return;
    const int first = std::max(0, inView.top() / rowHeight);
    const int last = std::min(int(channels_->size()) - 1, inView.bottom() / rowHeight);
    for (int row = first; row <= last; ++row) {
        const QRect spy = spyButtonRect(row);
        if (!spy.isEmpty())
            update(spy.adjusted(-20, -20, 20, 20));
    }
}
