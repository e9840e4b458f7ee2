/*
 * Draws one saved account as a card and turns mouse releases into a request to select it or to
 * remove it. The selected, hovered and dark flags pick a Look in lookFor(), and look_ carries
 * fill, border and shadow from the old Look to the new one. Two more animations feed paintEvent():
 * one scales and fades the card in, the other tints the × button. The parts are painted, not child
 * widgets, so drawing and hit testing share deleteButtonRect(). The shadow is only described by
 * boxShadow(), and shadowChanged() is called when that answer may differ.
 */
#include "Features/auth_feature/presentation/windows/windows_saved_user_card.h"

#include "Features/auth_feature/presentation/widgets/sign_in_icons.h"
#include "Features/auth_feature/presentation/widgets/sign_in_look.h"
#include "core/utils/bidi_text.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>

using namespace signin;

namespace {

constexpr qreal cardRadius = 16;

// paletteColor() picks an entry by hash modulo the list size, so adding, removing or reordering
// entries gives existing accounts other colours.
const QList<QRgb> avatarPalette = {0x2563EB, 0x10B981, 0xF59E0B, 0x8B5CF6, 0xEC4899,
                                   0x14B8A6, 0x3B82F6, 0x6366F1, 0xEA580C};

// Shortens the end of the text to fit the width. The font must be the one the painter then uses,
// or the measured width is wrong.
QString elided(const QFont &font, const QString &text, qreal width) {
    return QFontMetricsF(font).elidedText(text, Qt::ElideRight, width);
}

} // namespace

// Blends every field in step, t running from 0 to 1. Halfway from hovered to selected the border
// is 1.5 + 0.5 * 0.5 = 1.75 and the blur 14.
WindowsSavedUserCard::Look WindowsSavedUserCard::Look::lerp(const Look &a, const Look &b, double t) {
    return Look{mix(a.fill, b.fill, t), mix(a.border, b.border, t), a.borderWidth + (b.borderWidth - a.borderWidth) * t,
                mix(a.shadow, b.shadow, t), a.shadowBlur + (b.shadowBlur - a.shadowBlur) * t};
}

QColor WindowsSavedUserCard::paletteColor(const QString &email) {
    // FNV-1a over the UTF-8 bytes: stable across runs and builds, unlike a seeded hash.
    quint32 hash = 2166136261u;
    for (const char byte : email.toUtf8()) {
        // char may be signed; without the cast a byte above 0x7F would be sign-extended and flip
        // the upper 24 bits too, giving a different colour on such platforms.
        hash ^= quint8(byte);
        hash *= 16777619u;
    }
    // The remainder is taken unsigned, so the index stays within 0 to 8 even for hashes above the
    // int range. An empty address skips the loop and gives 2166136261 % 9 = 7.
    return rgb(avatarPalette[int(hash % quint32(avatarPalette.size()))]);
}

WindowsSavedUserCard::WindowsSavedUserCard(SavedUser user, bool selected, bool dark, int index, bool compact,
                                           QWidget *parent)
    : QWidget(parent), user_(std::move(user)), selected_(selected), dark_(dark), compact_(compact),
      look_(this, Look{}, 200), deleteAnimation_(new QVariantAnimation(this)), entrance_(new QVariantAnimation(this)) {
    setFixedSize(compact ? compactWidth : fullWidth, compact ? compactHeight : fullHeight);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, move events arrive only while a button is held, and the × would not react
    // to plain hovering.
    setMouseTracking(true);
    // The first look is set without a transition; lookFor() needs selected_ and dark_, which are
    // already initialised.
    look_.jumpTo(lookFor());
    look_.onStep([this] { shadowChanged(); });

    deleteAnimation_->setDuration(150);
    connect(deleteAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        deleteHover_ = value.toDouble();
        update();
    });

    // Cards further along arrive later and more slowly.
    entrance_->setStartValue(0.0);
    entrance_->setEndValue(1.0);
    // Card 0 starts at once and takes 300 ms; card 3 starts after 150 ms and takes 540 ms, so it
    // settles at about 690 ms.
    entrance_->setDuration(300 + 80 * index);
    connect(entrance_, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // boxShadow() withholds the shadow during the entrance, so its end has to be announced for the
    // shadow to appear.
    connect(entrance_, &QVariantAnimation::finished, this, [this] { shadowChanged(); });
    QPointer<QVariantAnimation> entrance = entrance_;
    // Until this fires, the entrance value is 0 and the card paints fully transparent, though it
    // already takes up its place in the row.
    QTimer::singleShot(50 * index, this, [entrance] {
        if (entrance)
            entrance->start();
    });
}

void WindowsSavedUserCard::setSelected(bool selected) {
    if (selected_ == selected)
        return;
    // The name colour, avatar and badge read this flag directly and switch at once, while look_
    // eases the frame. That is why a repaint is requested as well.
    selected_ = selected;
    look_.setTarget(lookFor());
    update();
}

QString WindowsSavedUserCard::shownName() const { return user_.shownName(); }

// Selection wins over hover, so moving the mouse over a selected card leaves its frame unchanged.
WindowsSavedUserCard::Look WindowsSavedUserCard::lookFor() const {
    if (selected_)
        return Look{brandGreen(dark_ ? 0.15 : 0.08), brandGreen(), 2, brandGreen(0.2), 16};
    if (hovered_)
        return Look{dark_ ? white(0.08) : QColor(Qt::white), brandGreen(0.4), 1.5, black(0.05), 12};
    // The resting shadow is fully transparent but has the hover blur of 12, so hovering fades it
    // in without changing its size.
    return Look{dark_ ? white(0.04) : rgb(0xF9FAFB), dark_ ? white(0.10) : rgb(0xE5E7EB), 1.5, black(0.0), 12};
}

std::optional<BoxShadow> WindowsSavedUserCard::boxShadow() const {
    const Look &l = look_.current();
    // A card still waiting for its start timer is not Running, so the value is tested too;
    // otherwise its shadow would show before the card does.
    if (l.shadow.alpha() == 0 || entrance_->state() == QAbstractAnimation::Running ||
        entrance_->currentValue().toDouble() < 1.0)
        return std::nullopt;
    return BoxShadow{l.shadow, QPointF(0, 4), l.shadowBlur, cardRadius};
}

QRectF WindowsSavedUserCard::shadowBox() const { return QRectF(rect()); }

// A card 260 wide has the button's left edge at 260 - 4 - 32 = 224, or at 4 when the layout runs
// right to left.
QRect WindowsSavedUserCard::deleteButtonRect() const {
    // In the top corner away from the avatar.
    const int x = layoutDirection() == Qt::RightToLeft ? 4 : width() - 4 - 32;
    return QRect(x, 4, 32, 32);
}

// Corner radius and letter size scale with the area: a 48 px avatar gets a radius of 13.44, a 42
// px one 11.76. The shadow goes first so that the tile covers its middle.
void WindowsSavedUserCard::paintAvatar(QPainter &painter, const QRectF &area) const {
    const QColor base = paletteColor(user_.email());
    const qreal radius = area.width() * 0.28;
    paintBoxShadow(painter, area,
                   BoxShadow{withOpacity(base, selected_ ? 0.4 : 0.25), QPointF(0, 4), selected_ ? 12.0 : 8.0, radius});
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    gradient.setColorAt(0, base);
    gradient.setColorAt(1, withOpacity(base, 0.7));
    painter.setPen(selected_ ? QPen(white(0.3), 2) : Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawRoundedRect(area, radius, radius);
    painter.setPen(Qt::white);
    painter.setFont(typeface(area.width() * 0.38, QFont::Bold, 0.5));
    painter.drawText(area, Qt::AlignCenter, user_.initials());
}

// The rows fill the content height exactly: 48 avatar + 10 gap + 26 chip + 6 gap + 22 badge = 112,
// which is the card's 144 less two insets of 16. Making one taller means changing fullHeight as
// well.
void WindowsSavedUserCard::paintFullContent(QPainter &painter, const QRectF &content) const {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF avatar(rtl ? content.right() - 48 : content.left(), content.top(), 48, 48);
    paintAvatar(painter, avatar);
    // Leave room for the × in the corner.
    const qreal textLeft = rtl ? content.left() + 16 : avatar.right() + 14;
    // In a 260 px card this is 228 - 48 - 14 - 16 = 150, so left-to-right text ends at x = 228,
    // just before the × glyph at 232.
    const qreal textWidth = content.width() - 48 - 14 - 16;
    const QFont nameFont = typeface(15, QFont::Bold);
    const Qt::Alignment align = startAlignment(rtl);
    painter.setFont(nameFont);
    painter.setPen(selected_ ? brandGreen() : (dark_ ? QColor(Qt::white) : rgb(0x1F2937)));
    painter.drawText(QRectF(textLeft, content.top() + 2, textWidth, 22), align,
                     elided(nameFont, shownName(), textWidth));
    const QColor secondary = dark_ ? white(0.55) : rgb(0x6B7280);
    const QFont smallFont = typeface(12);
    const QRectF companyIcon(rtl ? textLeft + textWidth - 13 : textLeft, content.top() + 29, 13, 13);
    paintIcon(painter, companyIcon, SignInIcon::business, secondary, 2.0);
    painter.setFont(smallFont);
    painter.setPen(secondary);
    // The 18 px are the 13 px icon and a 5 px gap; right to left, the icon takes the far end
    // instead.
    const QRectF companyText(rtl ? textLeft : textLeft + 18, content.top() + 25, textWidth - 18, 20);
    painter.drawText(companyText, align, elided(smallFont, user_.company(), companyText.width()));

    // The e-mail chip.
    const QRectF chip(content.left(), avatar.bottom() + 10, content.width(), 26);
    painter.setPen(Qt::NoPen);
    painter.setBrush(dark_ ? white(0.06) : rgb(0xF3F4F6));
    painter.drawRoundedRect(chip, 8, 8);
    const QRectF mailIcon(rtl ? chip.right() - 8 - 13 : chip.left() + 8, chip.center().y() - 6.5, 13, 13);
    paintIcon(painter, mailIcon, SignInIcon::mail, secondary, 2.0);
    painter.setPen(secondary);
    // From the start edge: 8 padding, 13 icon and 6 gap make 27. Another 8 at the far end gives
    // the 35 taken off the width.
    const QRectF mailText(rtl ? chip.left() + 8 : chip.left() + 27, chip.top(), chip.width() - 35, chip.height());
    painter.drawText(mailText, align, elided(smallFont, ltrIsolated(user_.email()), mailText.width()));

    // The badge's space stays empty on an unselected card, so selecting never changes the card's
    // size.
    if (!selected_)
        return;
    const QRectF badge(content.left(), chip.bottom() + 6, content.width(), 22);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(rgb(0x388E3C), dark_ ? 0.2 : 0.1));
    painter.drawRoundedRect(badge, 6, 6);
    const QFont badgeFont = typeface(11, QFont::DemiBold);
    const QString ready = QStringLiteral("Ready to login");
    // Icon, gap and text are measured as one group, which is then centred in the badge.
    const qreal readyWidth = QFontMetricsF(badgeFont).horizontalAdvance(ready) + 18;
    const qreal start = badge.center().x() - readyWidth / 2;
    const QColor green = dark_ ? rgb(0x66BB6A) : rgb(0x388E3C);
    paintIcon(painter, QRectF(rtl ? start + readyWidth - 13 : start, badge.center().y() - 6.5, 13, 13),
              SignInIcon::shield, green, 2.0);
    painter.setFont(badgeFont);
    painter.setPen(green);
    painter.drawText(QRectF(rtl ? start : start + 18, badge.top(), readyWidth - 18, badge.height()), Qt::AlignCenter,
                     ready);
}

// Leaves out the e-mail and the badge. With an inset of 12 the content is 156 wide, which leaves
// 156 - 42 - 12 - 12 = 90 for name and company.
void WindowsSavedUserCard::paintCompactContent(QPainter &painter, const QRectF &content) const {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF avatar(rtl ? content.right() - 42 : content.left(), content.center().y() - 21, 42, 42);
    paintAvatar(painter, avatar);
    const qreal textLeft = rtl ? content.left() + 12 : avatar.right() + 12;
    const qreal textWidth = content.width() - 42 - 12 - 12;
    const Qt::Alignment align = startAlignment(rtl);
    const QFont nameFont = typeface(14, QFont::DemiBold);
    painter.setFont(nameFont);
    painter.setPen(selected_ ? brandGreen() : (dark_ ? QColor(Qt::white) : rgb(0x1F2937)));
    painter.drawText(QRectF(textLeft, content.center().y() - 20, textWidth, 20), align,
                     elided(nameFont, shownName(), textWidth));
    const QFont smallFont = typeface(12);
    painter.setFont(smallFont);
    painter.setPen(dark_ ? white(0.55) : rgb(0x6B7280));
    painter.drawText(QRectF(textLeft, content.center().y() + 1, textWidth, 18), align,
                     elided(smallFont, user_.company(), textWidth));
}

void WindowsSavedUserCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Entrance: fade in and grow from nothing on an overshooting curve.
    const double progress = entrance_->currentValue().toDouble();
    // The curve shapes the scale alone, which may pass 1 before settling; the opacity follows the
    // plain progress.
    static const QEasingCurve back(QEasingCurve::OutBack);
    const double scale = back.valueForProgress(progress);
    painter.setOpacity(qBound(0.0, progress, 1.0));
    // Moving the origin to the centre and back keeps the middle of the card fixed while it grows.
    // At scale 0.5 a 260 px card spans x = 65 to 195.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(scale, scale);
    painter.translate(-width() / 2.0, -height() / 2.0);

    const Look &l = look_.current();
    // A pen is centred on its path, so insetting by half its width keeps the whole border inside
    // the widget.
    const qreal half = l.borderWidth / 2;
    painter.setPen(QPen(l.border, l.borderWidth));
    painter.setBrush(l.fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), cardRadius, cardRadius);

    const qreal inset = compact_ ? 12 : 16;
    const QRectF content = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    if (compact_)
        paintCompactContent(painter, content);
    else
        paintFullContent(painter, content);

    const QRectF button = deleteButtonRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(rgb(errorRedRgb), 0.15 * deleteHover_));
    painter.drawRoundedRect(button, 8, 8);
    const QColor grey = dark_ ? white(0.4) : rgb(0x9CA3AF);
    paintIcon(painter, button.adjusted(8, 8, -8, -8), SignInIcon::close, mix(grey, rgb(errorRedRgb), deleteHover_),
              2.2);
}

void WindowsSavedUserCard::enterEvent(QEnterEvent *) {
    hovered_ = true;
    look_.setTarget(lookFor());
}

void WindowsSavedUserCard::leaveEvent(QEvent *) {
    hovered_ = false;
    look_.setTarget(lookFor());
    // Leaving the card sends no further move event, so the × highlight has to be cleared here.
    if (deleteHovered_) {
        deleteHovered_ = false;
        deleteAnimation_->stop();
        deleteAnimation_->setStartValue(deleteHover_);
        deleteAnimation_->setEndValue(0.0);
        deleteAnimation_->start();
    }
}

void WindowsSavedUserCard::mouseMoveEvent(QMouseEvent *event) {
    const bool over = deleteButtonRect().contains(event->position().toPoint());
    // Only crossing the button's edge goes on; restarting on each move would keep the fade from
    // finishing.
    if (over == deleteHovered_)
        return;
    deleteHovered_ = over;
    deleteAnimation_->stop();
    // Starting from the value now shown avoids a jump: leaving at 0.6 fades from 0.6, not from 1.
    deleteAnimation_->setStartValue(deleteHover_);
    deleteAnimation_->setEndValue(over ? 1.0 : 0.0);
    deleteAnimation_->start();
}

void WindowsSavedUserCard::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    // The × lies inside the card, so it is tested first and a release on it does not also select
    // the account.
    if (deleteButtonRect().contains(event->position().toPoint()))
        Q_EMIT deleteRequested();
    else
        Q_EMIT selectRequested();
}
