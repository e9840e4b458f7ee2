/*
 * Paints and drives the compact list of saved accounts: a header, one tile per account and a
 * divider. The mouse events on a tile end as a tap, which goes to the select handler, or as a
 * swipe, which passes through a confirmation sheet before the delete handler can run. A swiped
 * tile stays out of the way and ignores presses until restore() brings it back. Entrance, press
 * and swipe offset are kept as plain state that paintEvent turns into opacity, shift and scale.
 * The shadow depends on part of that state too, so those changes announce a shadow change as well
 * as a repaint.
 */
#include "Features/auth_feature/presentation/mobile/mobile_saved_users_widget.h"

#include "Features/auth_feature/presentation/mobile/delete_confirm_sheet.h"
#include "Features/auth_feature/presentation/widgets/sign_in_icons.h"
#include "Features/auth_feature/presentation/widgets/sign_in_look.h"
#include "core/utils/clock.h"
#include "core/widgets/animation_curves.h"
#include "core/widgets/painted_name.h"
#include "core/widgets/progress_animation.h"

#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace signin;
using namespace std::chrono_literals;

namespace {

// A drag shorter than this is a tap; one past this share of the width is a completed swipe.
constexpr qreal dragSlop = 8;
constexpr qreal swipeShare = 0.35;

// Gives "?" for an account without initials, so a header circle is not left blank.
QString firstInitial(const SavedUser &user) {
    const QString initials = user.initials();
    return initials.isEmpty() ? QStringLiteral("?") : initials.left(1);
}

// The overlapping initials circles of the header.
class InitialsStack : public QWidget {
public:
    InitialsStack(QList<SavedUser> users, bool dark, QWidget *parent)
        : QWidget(parent), users_(std::move(users)), dark_(dark) {
        // Each circle after the first adds 14, half a diameter, and the 4 leaves 2 on either side
        // for the outline. Three users give 28 + 28 + 4 = 60, with circles starting at 2, 16 and
        // 30. The formula needs at least one user; the list builds no header when it is empty.
        setFixedSize(28 + 14 * (int(users_.size()) - 1) + 4, 32);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Later circles are painted over the right half of earlier ones, so the order of this loop
        // decides the overlap. Index i is also the tile's index, which gives an account the same
        // colours here and in the list.
        for (int i = 0; i < users_.size(); ++i) {
            const QRectF circle(2 + 14 * i, 2, 28, 28);
            const auto [from, to] = MobileSavedUserTile::colourPair(i);
            QLinearGradient fill(circle.topLeft(), circle.bottomRight());
            fill.setColorAt(0, from);
            fill.setColorAt(1, to);
            painter.setPen(QPen(dark_ ? rgb(0x1E293B) : QColor(Qt::white), 2));
            painter.setBrush(fill);
            painter.drawEllipse(circle);
            painter.setPen(Qt::white);
            painter.setFont(typeface(11, QFont::Bold));
            painter.drawText(circle, Qt::AlignCenter, firstInitial(users_[i]));
        }
    }

private:
    QList<SavedUser> users_;
    bool dark_;
};

// Draws the block faded and lowered while it arrives.
class ArrivalEffect : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    // The drop enlarges the bounding rectangle, so the effect must announce the new bounds as well
    // as ask for a repaint.
    void show(qreal opacity, qreal drop) {
        opacity_ = opacity;
        drop_ = drop;
        updateBoundingRect();
        update();
    }
    // Extends the area downwards by the drop; without it the lowered picture would be cut off at
    // the bottom.
    QRectF boundingRectFor(const QRectF &rect) const override { return rect.adjusted(0, 0, 0, drop_); }

protected:
    void draw(QPainter *painter) override {
        QPoint offset;
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
        painter->setOpacity(opacity_);
        painter->drawPixmap(QPointF(offset) + QPointF(0, drop_), pixmap);
    }

private:
    qreal opacity_ = 0;
    qreal drop_ = 0;
};

} // namespace

// Delay and duration both grow with the index: tile 3 starts after 240 ms and runs for 580 ms, so
// it arrives at about 820 ms. The call to lookFor() reads dark_, so dark_ must stay declared
// before look_ in the class.
MobileSavedUserTile::MobileSavedUserTile(SavedUser user, int index, bool selected, bool dark, SavedUserAction onTap,
                                         SavedUserAction onSwipe, QWidget *parent)
    : QWidget(parent), user_(std::move(user)), index_(index), selected_(selected), dark_(dark),
      onTap_(std::move(onTap)), onSwipe_(std::move(onSwipe)),
      entry_(new ProgressAnimation(std::chrono::milliseconds(400 + 60 * index), this)),
      press_(new ProgressAnimation(120ms, this)), look_(this, lookFor(selected), 250) {
    setObjectName(QStringLiteral("savedUserTile"));
    look_.onStep([this] { shadowChanged(); });
    // The shadow is withheld until the entrance reaches 1, so it has to be announced at that
    // moment and not on the earlier steps.
    connect(entry_, &ProgressAnimation::valueChanged, this, [this] {
        update();
        if (entry_->value() >= 1)
            shadowChanged();
    });
    connect(press_, &ProgressAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // Tiles arrive one after another; one no longer shown by its turn simply appears.
    timers::singleShot(this, std::chrono::milliseconds(80 * index), [this] {
        if (isVisible())
            entry_->forward();
        else
            entry_->setValue(1);
    });
    setAccessibleName(shownName(user_));
    setMinimumHeight(72);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

// The double remainder keeps the index within 0 to 5 even for negative input: 7 gives pair 1, and
// -1 gives -1 + 6 = 5.
std::pair<QColor, QColor> MobileSavedUserTile::colourPair(int index) {
    static const std::pair<QRgb, QRgb> pairs[6] = {{0x6366F1, 0x8B5CF6}, {0x14B8A6, 0x06B6D4}, {0xF59E0B, 0xF97316},
                                                   {0xEC4899, 0xF43F5E}, {0x5FB141, 0x34D399}, {0x3B82F6, 0x6366F1}};
    const auto &pair = pairs[((index % 6) + 6) % 6];
    return {rgb(pair.first), rgb(pair.second)};
}

QString MobileSavedUserTile::shownName(const SavedUser &user) { return user.shownName(); }

qreal MobileSavedUserTile::entrance() const { return entry_->value(); }

MobileSavedUserTile::Look MobileSavedUserTile::Look::lerp(const Look &a, const Look &b, double t) {
    return {mix(a.fill, b.fill, t), mix(a.border, b.border, t), a.borderWidth + (b.borderWidth - a.borderWidth) * t,
            mix(a.shadow, b.shadow, t)};
}

// The unselected look keeps the green shadow at zero opacity, so the shadow fades in and out in
// one hue, and boxShadow() can take zero alpha to mean no shadow.
MobileSavedUserTile::Look MobileSavedUserTile::lookFor(bool selected) const {
    if (selected)
        return {brandGreen(dark_ ? 0.12 : 0.06), brandGreen(0.6), 1.5, brandGreen(0.12)};
    return {dark_ ? white(0.05) : QColor(Qt::white), dark_ ? white(0.08) : rgb(0xF0F0F0), 1, brandGreen(0)};
}

// There is no shadow while the tile is unselected, swiped aside or still arriving, since it would
// then lie where the card is not. Code that changes one of these conditions must call
// shadowChanged().
std::optional<BoxShadow> MobileSavedUserTile::boxShadow() const {
    const QColor shadow = look_.current().shadow;
    if (shadow.alpha() == 0 || offset_ > 0 || entry_->value() < 1)
        return std::nullopt;
    return BoxShadow{shadow, QPointF(0, 4), 12, 16};
}

// Returns early for an unchanged value, so repeated calls do not restart the colour transition.
// The check mark and the name's colour read selected_ and switch at once; the card's fill, border
// and shadow follow over the transition.
void MobileSavedUserTile::setSelected(bool selected) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    look_.setTarget(lookFor(selected));
    update();
}

// The single place that writes the offset, because both the painting and the shadow depend on it.
void MobileSavedUserTile::setOffset(qreal offset) {
    offset_ = offset;
    update();
    shadowChanged();
}

// Clearing swiped_ is what lets the tile accept presses again; moving it back alone would leave it
// dead to the mouse.
void MobileSavedUserTile::restore() {
    swiped_ = false;
    setOffset(0);
}

void MobileSavedUserTile::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton || swiped_)
        return;
    pressed_ = true;
    dragging_ = false;
    pressX_ = event->position().x();
    press_->forward();
}

// Turns a press into a drag, or drops it, once the pointer has moved more than 8 pixels. Reading
// left to right, a press at x = 200 moved to 190 gives a drag of 10 and starts a swipe. Moved to
// 210 it gives -10: the press ends, and with neither flag set the following moves are ignored
// until the next press.
void MobileSavedUserTile::mouseMoveEvent(QMouseEvent *event) {
    if (!pressed_ && !dragging_)
        return;
    const qreal dx = event->position().x() - pressX_;
    const qreal drag = towardsStart(dx);
    if (!dragging_ && drag > dragSlop) {
        dragging_ = true;
        pressed_ = false;
        press_->reverse();
    } else if (!dragging_ && qAbs(dx) > dragSlop) {
        // A drag the other way is neither a tap nor a swipe.
        pressed_ = false;
        press_->reverse();
        return;
    }
    // A drag pulled back beyond its starting point stops at 0 but is still a drag, so letting go
    // there does not count as a tap.
    if (dragging_)
        setOffset(qMax<qreal>(0, drag));
}

void MobileSavedUserTile::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (dragging_) {
        dragging_ = false;
        // On a tile 320 wide the limit is 112 pixels: a release at 112 completes the swipe, one at
        // 111 puts the tile back.
        if (offset_ >= width() * swipeShare) {
            // Out of the way until the sheet answers.
            swiped_ = true;
            // The state and the offset are set before the handler runs, so a restore() called from
            // within it is not overwritten afterwards.
            setOffset(width());
            if (onSwipe_)
                onSwipe_(user_);
        } else {
            restore();
        }
        return;
    }
    if (!pressed_)
        return;
    pressed_ = false;
    press_->reverse();
    // Letting go outside the tile cancels the tap. The handler comes last, when the pressed state
    // has already been cleared.
    if (rect().contains(event->position().toPoint()) && onTap_)
        onTap_(user_);
}

// Paints in layers: the removal mark first, in fixed coordinates, then the card under the opacity,
// shift and scale set up in between. Whatever should stay still during a swipe must be drawn
// before those transforms. Positions are mirrored by hand for right-to-left reading.
void MobileSavedUserTile::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    const bool rtl = isRightToLeft();

    if (offset_ > 0) {
        // What the swipe uncovers: the removal mark at the end edge.
        painter.setPen(Qt::NoPen);
        painter.setBrush(rgb(0xFEE2E2));
        painter.drawRoundedRect(box, 16, 16);
        const QRectF mark = rtl ? QRectF(box.left() + 16, box.top(), 80, box.height())
                                : QRectF(box.right() - 96, box.top(), 80, box.height());
        paintIcon(painter, QRectF(mark.center().x() - 11, mark.center().y() - 20, 22, 22), SignInIcon::trash,
                  rgb(0xDC2626));
        painter.setPen(rgb(0xDC2626));
        painter.setFont(typeface(12, QFont::DemiBold));
        painter.drawText(QRectF(mark.left(), mark.center().y() + 4, mark.width(), 18), Qt::AlignCenter,
                         QStringLiteral("Remove"));
    }

    // Arriving: fading in while sliding in from 12 % of the width to the right.
    painter.setOpacity(curves::easeOut().valueForProgress(entry_->value()));
    // A tile 320 wide starts 38.4 pixels to the right and ends at 0.
    painter.translate(width() * 0.12 * (1 - curves::easeOutCubic().valueForProgress(entry_->value())), 0);
    painter.translate(rtl ? offset_ : -offset_, 0);
    // Pressed tiles shrink a little around their centre.
    const qreal scale = 1 - 0.03 * press_->value();
    // Moving the centre to the origin and back makes the scaling act around it; a full press gives
    // a scale of 0.97.
    painter.translate(box.center());
    painter.scale(scale, scale);
    painter.translate(-box.center());
    const Look &look = look_.current();
    painter.setPen(QPen(look.border, look.borderWidth));
    // The dark unselected fill is almost transparent, so a swiped card gets a solid colour
    // instead; otherwise the removal mark would show through it.
    painter.setBrush(offset_ > 0 && !selected_ && dark_ ? rgb(0x1E293B) : look.fill);
    painter.drawRoundedRect(box, 16, 16);

    const QRectF avatar = rtl ? QRectF(box.right() - 12 - 48, box.center().y() - 24, 48, 48)
                              : QRectF(box.left() + 12, box.center().y() - 24, 48, 48);
    const auto [from, to] = colourPair(index_);
    QLinearGradient gradient(avatar.topLeft(), avatar.bottomRight());
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(avatar);
    painter.setPen(Qt::white);
    painter.setFont(typeface(16, QFont::Bold));
    painter.drawText(avatar, Qt::AlignCenter, user_.initials());

    const QRectF trailing = rtl ? QRectF(box.left() + 12, box.center().y() - 12, 24, 24)
                                : QRectF(box.right() - 36, box.center().y() - 12, 24, 24);
    if (selected_) {
        painter.setBrush(brandGreen());
        painter.drawEllipse(trailing);
        paintIcon(painter, trailing.adjusted(5, 5, -5, -5), SignInIcon::check, Qt::white, 2.2);
    } else {
        paintIcon(painter, trailing, rtl ? SignInIcon::chevronLeft : SignInIcon::chevronRight, rgb(0x9CA3AF));
    }

    // The text takes what is left between avatar and trailing mark. At a width of 320, left to
    // right, the avatar ends at 61 and the mark starts at 283, so the text runs from 73 to 275.
    // Right to left it runs from 45 to 247, the same 202 pixels.
    const qreal textStart = rtl ? trailing.right() + 8 : avatar.right() + 12;
    const qreal textEnd = rtl ? avatar.left() - 12 : trailing.left() - 8;
    const QRectF nameLine(textStart, box.center().y() - 20, textEnd - textStart, 20);
    const QRectF detailLine(textStart, box.center().y() + 2, textEnd - textStart, 18);
    const Qt::Alignment start = startAlignment(rtl);
    QFont nameFont = typeface(15, QFont::DemiBold);
    painter.setFont(nameFont);
    painter.setPen(selected_ ? brandGreen() : (dark_ ? QColor(Qt::white) : rgb(0x1A1A2E)));
    paintName(painter, nameLine, start, shownName(user_));
    QFont detailFont = typeface(12);
    painter.setFont(detailFont);
    painter.setPen(dark_ ? white(0.6) : rgb(0x6B7280));
    const QRectF businessIcon = rtl ? QRectF(detailLine.right() - 14, detailLine.top() + 2, 14, 14)
                                    : QRectF(detailLine.left(), detailLine.top() + 2, 14, 14);
    paintIcon(painter, businessIcon, SignInIcon::business, dark_ ? white(0.6) : rgb(0x6B7280), 1.5);
    // Leaves 18 for the icon: 14 wide plus a gap of 4.
    const QRectF details = rtl ? detailLine.adjusted(0, 0, -18, 0) : detailLine.adjusted(18, 0, 0, 0);
    const QString line = user_.company() + QStringLiteral(" \u2022 ") + user_.email();
    // The text is shortened with the metrics of the font it is drawn in, so the ellipsis falls
    // inside the line.
    painter.drawText(details, start, QFontMetrics(detailFont).elidedText(line, Qt::ElideRight, int(details.width())));
}

MobileSavedUsersWidget::MobileSavedUsersWidget(QList<SavedUser> users, std::optional<SavedUser> selected, bool dark,
                                               SavedUserAction onSelect, SavedUserAction onDelete, QWidget *parent,
                                               bool animateEntry)
    : ShadowHost(parent), users_(std::move(users)), dark_(dark), onDelete_(std::move(onDelete)) {
    setObjectName(QStringLiteral("mobileSavedUsers"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // With no accounts the block takes no room, and neither header nor tiles are created, so
    // count_ stays null.
    if (users_.isEmpty()) {
        setFixedSize(0, 0);
        return;
    }
    column->addWidget(buildHeader());
    column->addSpacing(16);
    for (int i = 0; i < users_.size(); ++i) {
        if (i > 0)
            column->addSpacing(10);
        const bool isSelected = selected && *selected == users_[i];
        auto *tile = new MobileSavedUserTile(
            users_[i], i, isSelected, dark_, onSelect, [this](const SavedUser &user) { confirmDelete(user); }, this);
        tiles_ << tile;
        column->addWidget(tile);
    }
    column->addSpacing(20);
    column->addWidget(buildDivider());
    if (!animateEntry)
        return;
    // The effect starts at opacity 0, which keeps the block hidden until the first animation step.
    // The widget owns it once installed, and removing it at the end deletes it, so arrival must
    // not be used after that. A block 400 high starts 32 pixels low.
    auto *arrival = new ArrivalEffect(this);
    setGraphicsEffect(arrival);
    auto *entry = new ProgressAnimation(500ms, this);
    connect(entry, &ProgressAnimation::valueChanged, this, [this, arrival, entry] {
        const qreal progress = entry->value();
        arrival->show(curves::easeOut().valueForProgress(progress),
                      height() * 0.08 * (1 - curves::easeOutCubic().valueForProgress(progress)));
        if (progress >= 1)
            setGraphicsEffect(nullptr); // done: paint directly again
    });
    entry->forward();
}

// An empty selection clears the mark from every tile.
void MobileSavedUsersWidget::setSelected(const std::optional<SavedUser> &selected) {
    for (MobileSavedUserTile *tile : std::as_const(tiles_))
        tile->setSelected(selected && *selected == tile->user());
}

// Empty when the list was built without accounts, as no count label exists then.
QString MobileSavedUsersWidget::countText() const { return count_ ? count_->text() : QString(); }

QWidget *MobileSavedUsersWidget::buildHeader() {
    auto *header = new QWidget(this);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Takes at most three accounts; with fewer, mid() returns those there are.
    const QList<SavedUser> first = users_.mid(0, 3);
    for (const SavedUser &user : first)
        headerInitials_ << firstInitial(user);
    row->addWidget(new InitialsStack(first, dark_, header));
    auto *title = new QLabel(QStringLiteral("Quick Sign In"), header);
    title->setObjectName(QStringLiteral("quickSignInTitle"));
    title->setFont(typeface(16, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(dark_ ? QStringLiteral("white") : QStringLiteral("#1A1A2E")));
    row->addWidget(title, 1);
    count_ = new QLabel(QString::number(users_.size()), header);
    count_->setObjectName(QStringLiteral("savedCount"));
    count_->setAlignment(Qt::AlignCenter);
    count_->setFont(typeface(12, QFont::Bold));
    count_->setStyleSheet(QStringLiteral("color: #5FB141; background: %1; border-radius: 10px; padding: 2px 10px;")
                              .arg(css(brandGreen(0.12))));
    row->addWidget(count_);
    return header;
}

QWidget *MobileSavedUsersWidget::buildDivider() {
    auto *label = new QLabel(QStringLiteral("or sign in manually"));
    label->setObjectName(QStringLiteral("manualDivider"));
    label->setFont(typeface(12, QFont::Medium));
    label->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 4px 12px;")
                             .arg(dark_ ? css(white(0.6)) : QStringLiteral("#6B7280"),
                                  dark_ ? css(white(0.06)) : QStringLiteral("#F3F4F6")));
    return labelledDivider(label, dark_ ? white(0.12) : rgb(0xE5E7EB), this);
}

// The sheet's answer may come after the list has been rebuilt, so neither callback uses this
// object. The delete handler and the account are captured by copy, and the tile through a QPointer
// that turns null when the tile is destroyed. The copy of the account matters because the argument
// refers to the tile's own member.
void MobileSavedUsersWidget::confirmDelete(const SavedUser &user) {
    QPointer<MobileSavedUserTile> tile;
    for (MobileSavedUserTile *candidate : std::as_const(tiles_))
        if (candidate->user() == user)
            tile = candidate;
    SavedUserAction onDelete = onDelete_;
    DeleteConfirmSheet::ask(
        this, user, dark_,
        [onDelete, user] {
            if (onDelete)
                onDelete(user);
        },
        // A removed tile leaves with the reloaded list; a kept one comes back.
        [tile] {
            if (tile)
                tile->restore();
        });
}
