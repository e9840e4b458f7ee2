/*
 * Paints the status box and opens a menu over the window beneath it. A click runs through
 * toggleDropdown to showOverlay or removeOverlay, and a choice in the menu goes to the cubit
 * before the menu closes. One animation serves both directions, and progress_ takes its value for
 * the chevron. overlay_, isOpen_ and isClosing_ must change together: once a close begins,
 * overlay_ is already empty while the old menu is still fading.
 */
#include "Features/dashboard_feature/presentation/windows/windows_status_selector.h"

#include "Features/dashboard_feature/logic/home_cubit.h"
#include "Features/dashboard_feature/presentation/windows/overview_palette.h"
#include "Features/dashboard_feature/presentation/windows/status_menu.h"
#include "core/utils/run_detached.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>

WindowsStatusSelector::WindowsStatusSelector(HomeCubit *cubit, bool isRegistered, QWidget *parent)
    : QWidget(parent), cubit_(cubit), isRegistered_(isRegistered), animationController_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("WindowsStatusSelector"));
    setCursor(Qt::PointingHandCursor);
    setMinimumWidth(220);
    setFixedHeight(64);
    animationController_->setDuration(200);
    animationController_->setStartValue(0.0);
    animationController_->setEndValue(1.0);
    // The animation value runs linearly from 0 to 1 and is eased where it is used: at 0.5, OutQuad
    // gives the menu an opacity of 0.75. While a menu is closing overlay_ is null, so this handler
    // then only turns the chevron.
    connect(animationController_, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        progress_ = value.toReal();
        if (overlay_)
            overlay_->setOpacity(QEasingCurve(QEasingCurve::OutQuad).valueForProgress(progress_));
        update();
    });
    if (cubit_)
        connect(cubit_, &CubitBase::stateChanged, this, [this] {
            tellShown();
            update();
        });
    tellShown();
}

void WindowsStatusSelector::tellShown() {
    // The status is painted: assistive technology reads it here.
    setAccessibleName(shownName());
    setAccessibleDescription(shownHint());
}

// Closes without a fade, because the handler that deletes a faded menu is connected to this object
// and would not run after its destruction.
WindowsStatusSelector::~WindowsStatusSelector() { removeOverlay(true); }

void WindowsStatusSelector::setRegistered(bool registered) {
    if (isRegistered_ == registered)
        return;
    isRegistered_ = registered;
    tellShown();
    update();
}

// Falls back to the prompt at each missing step: no cubit, no loaded state, no selection, or a
// selected status without a name.
QString WindowsStatusSelector::shownName() const {
    const Status *selected = cubit_ && cubit_->state().loaded ? cubit_->state().loaded->selectedStatus() : nullptr;
    return selected && selected->name ? *selected->name : QStringLiteral("Select Status");
}

QString WindowsStatusSelector::shownHint() const {
    return isRegistered_ ? QStringLiteral("Click to change") : QString();
}

void WindowsStatusSelector::enterEvent(QEnterEvent *) {
    isHovered_ = true;
    update();
}

void WindowsStatusSelector::leaveEvent(QEvent *) {
    isHovered_ = false;
    update();
}

void WindowsStatusSelector::mouseReleaseEvent(QMouseEvent *event) {
    // The release must still be inside the box, so pressing and then dragging off cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && isRegistered_)
        toggleDropdown();
}

void WindowsStatusSelector::toggleDropdown() {
    if (isOpen_)
        removeOverlay();
    else
        showOverlay();
}

void WindowsStatusSelector::showOverlay() {
    // A closing menu still owns the animation and its finish handler, so a second menu cannot
    // share them until that handler has cleared isClosing_.
    if (overlay_ || isClosing_ || !cubit_)
        return;
    QWidget *host = window();
    const QPoint origin = mapTo(host, QPoint(0, 0));
    // The rectangle is in window coordinates, since the menu is placed in the window and not in
    // this widget. A selector at (20, 100), 260 by 64, gives a menu at (20, 172), 320 by 320. In a
    // window 800 wide the left edge may be at most 480; the inner max keeps the clamp's bounds in
    // order when the window is narrower than the menu.
    QRect area(origin.x(), origin.y() + height() + menuGap, width() + menuExtraWidth, menuMaxHeight);
    // QRect's right edge is left + width - 1, hence the -1. A selector at x 400 and 260 wide ends
    // at 659, so the 320 wide menu starts at 340.
    if (layoutDirection() == Qt::RightToLeft) // the menu grows toward the start side
        area.moveRight(origin.x() + width() - 1);
    // A selector at the window's edge would push the wider menu out of the window: it moves back in.
    area.moveLeft(std::clamp(area.left(), 0, std::max(0, host->width() - area.width())));
    overlay_ = new StatusMenuOverlay(cubit_, area, host);
    connect(overlay_, &StatusMenuOverlay::dismissRequested, this, [this] { removeOverlay(); });
    connect(overlay_, &StatusMenuOverlay::chosen, this, &WindowsStatusSelector::choose);
    overlay_->show();
    overlay_->raise();
    // Started from rest in the forward direction, the animation begins at 0, so the menu fades in
    // from transparent.
    animationController_->setDirection(QAbstractAnimation::Forward);
    animationController_->start();
    isOpen_ = true;
}

void WindowsStatusSelector::choose(int index) {
    if (cubit_)
        runDetached(cubit_->updateStatus(index));
    removeOverlay();
}

// Does nothing without an open menu or during a close, so a repeated dismissal is harmless.
// Otherwise the menu is deleted at once, or faded out and deleted when the animation finishes.
void WindowsStatusSelector::removeOverlay(bool immediate) {
    if (!overlay_ || isClosing_)
        return;
    isClosing_ = true;
    // The fade keeps its own pointer, so overlay_ can be cleared now and menu() no longer returns
    // a menu that is going away.
    QPointer<StatusMenuOverlay> closing = overlay_;
    overlay_ = nullptr;
    isOpen_ = false;
    // A hidden selector has no fade to show, so it takes the immediate path too. progress_ is
    // reset by hand there because the stopped animation will not bring it back to 0.
    if (immediate || !isVisible()) {
        animationController_->stop();
        progress_ = 0;
        delete closing;
        isClosing_ = false;
        return;
    }
    // Only one finish handler may be connected, and it disconnects itself when it runs. If it
    // stayed, the end of the next opening would run it again and clear isClosing_ out of turn.
    QObject::disconnect(animationController_, &QVariantAnimation::finished, this, nullptr);
    connect(animationController_, &QVariantAnimation::finished, this, [this, closing] {
        QObject::disconnect(animationController_, &QVariantAnimation::finished, this, nullptr);
        delete closing;
        isClosing_ = false;
    });
    // The fade-out drives the closing layer's opacity directly.
    connect(animationController_, &QVariantAnimation::valueChanged, closing, [closing](const QVariant &value) {
        closing->setOpacity(QEasingCurve(QEasingCurve::OutQuad).valueForProgress(value.toReal()));
    });
    // A menu closed while still opening turns round where it is: 100 ms in, it fades from there
    // over the remaining 100 ms. An animation at rest is started and runs back from 1.
    animationController_->setDirection(QAbstractAnimation::Backward);
    if (animationController_->state() != QAbstractAnimation::Running)
        animationController_->start();
}

void WindowsStatusSelector::paintEvent(QPaintEvent *) {
    const overview::Look look = overview::Look::of(this);
    const Status *selected = cubit_ && cubit_->state().loaded ? cubit_->state().loaded->selectedStatus() : nullptr;
    const QColor color = overview::statusColor(selected ? selected->color : std::nullopt);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QPainter painter(this);
    painter.setLayoutDirection(Qt::LeftToRight); // English texts; sides are chosen absolutely
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor fill = look.dark ? QColor(0xFF, 0xFF, 0xFF, 0x0D) : QColor(0x0F, 0x17, 0x2A, 0x06);
    QColor edge = look.cardBorder;
    // Hover and open share the status colour for fill and edge; the open state differs by a
    // stronger and thicker edge.
    if (isHovered_ || isOpen_) {
        fill = color;
        fill.setAlphaF(0.1);
        edge = color;
        edge.setAlphaF(isOpen_ ? 0.7 : 0.35);
    }
    painter.setPen(QPen(edge, isOpen_ ? 2 : 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 14, 14);

    // The icon tile sits 12 px from the start edge, which in a right-to-left layout is 52 px left
    // of the box's right edge.
    const QRectF tile(rtl ? box.right() - 12 - 40 : box.left() + 12, box.center().y() - 20, 40, 40);
    QColor tint = color;
    tint.setAlphaF(0.15);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(tile, 11, 11);
    painter.drawPixmap(tile.center() - QPointF(11, 11),
                       overview::iconPixmap(overview::statusIcon(selected ? selected->name : std::nullopt), 22, color,
                                            devicePixelRatioF()));

    QFont nameFont = font();
    nameFont.setPixelSize(15);
    nameFont.setWeight(QFont::DemiBold);
    QFont hintFont = font();
    hintFont.setPixelSize(12);
    // 64 px are kept free for the tile with its margins and 40 px for the chevron. At a width of
    // 260 the box is 258 wide, which leaves 154 px for text.
    const QRectF texts = rtl ? box.adjusted(40, 0, -12 - 40 - 12, 0) : box.adjusted(12 + 40 + 12, 0, -40, 0);
    const QString hint = shownHint();
    painter.setFont(nameFont);
    painter.setPen(look.text);
    // With a hint the name is bottom-aligned in the upper part and the hint top-aligned below. In
    // a 62 px high box both meet 33 px down; without a hint the name is centred.
    painter.drawText(hint.isEmpty() ? texts : texts.adjusted(0, 0, 0, -texts.height() / 2 + 2),
                     overview::startSide(this) | (hint.isEmpty() ? Qt::AlignVCenter : Qt::AlignBottom),
                     QFontMetricsF(nameFont).elidedText(shownName(), Qt::ElideRight, texts.width()));
    if (!hint.isEmpty()) {
        painter.setFont(hintFont);
        painter.setPen(look.mutedText);
        painter.drawText(texts.adjusted(0, texts.height() / 2 + 2, 0, 0), overview::startSide(this) | Qt::AlignTop,
                         hint);
    }
    const QPointF chevron(rtl ? box.left() + 22 : box.right() - 22, box.center().y());
    // Moving the origin to the chevron's centre makes it turn in place; at progress 0.5 OutCubic
    // gives 0.875, or 157.5 degrees. The painter is not restored, so anything drawn after this
    // would be shifted and turned as well.
    painter.translate(chevron);
    painter.rotate(180 * QEasingCurve(QEasingCurve::OutCubic).valueForProgress(progress_));
    painter.drawPixmap(QPointF(-9, -9),
                       overview::iconPixmap(overview::Icon::chevronDown, 18, look.mutedText, devicePixelRatioF()));
}
