/*
 * Builds the strip of saved accounts: a header with the count, a scrolling row of cards between
 * two chevron buttons, and a divider. The constructor makes the fixed parts once and
 * rebuildCards() fills the row; setInputs() calls it again when the accounts or the compact flag
 * change, and otherwise only moves the selection. A click on a card goes to onSelected_, while its
 * × goes through a dialog to onDeleted_. Chevrons and wheel share one animation of the scroll bar,
 * and drags are left to QScroller. Nothing is removed from the row here: a deleted account goes
 * when the owner passes new inputs.
 */
#include "Features/auth_feature/presentation/windows/windows_saved_users_widget.h"

#include "Features/auth_feature/presentation/widgets/box_shadow.h"
#include "Features/auth_feature/presentation/widgets/icon_view.h"
#include "Features/auth_feature/presentation/widgets/overlay_panel.h"
#include "Features/auth_feature/presentation/widgets/rounded_card.h"
#include "Features/auth_feature/presentation/widgets/sign_in_look.h"
#include "Features/auth_feature/presentation/windows/saved_user_delete_dialog.h"
#include "Features/auth_feature/presentation/windows/windows_saved_user_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QScrollerProperties>
#include <QVBoxLayout>
#include <QWheelEvent>

using namespace signin;

namespace {

// Slightly more than a full card and its gap, 260 + 12 = 272, so one click brings on the next
// card.
constexpr int scrollStep = 280;

// A chevron square at either end of the row. Pointer only.
class ScrollButton : public QWidget {
public:
    // The icon is given for a left-to-right layout; painting swaps it when the direction is
    // reversed.
    ScrollButton(SignInIcon icon, bool dark, QWidget *parent) : QWidget(parent), icon_(icon), dark_(dark) {
        setFixedSize(36, 36);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }
    // A plain callback, since the class has no Q_OBJECT and so cannot declare signals. It may stay
    // empty.
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(dark_ ? white(0.12) : rgb(0xE5E7EB), 1));
        painter.setBrush(hovered_ ? (dark_ ? white(0.1) : rgb(0xF3F4F6)) : (dark_ ? white(0.05) : QColor(Qt::white)));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        // Chevrons point along the reading direction, like the row they scroll.
        SignInIcon shown = icon_;
        // Knows only the two chevrons: anything other than chevronLeft turns into chevronLeft
        // here.
        if (layoutDirection() == Qt::RightToLeft)
            shown = icon_ == SignInIcon::chevronLeft ? SignInIcon::chevronRight : SignInIcon::chevronLeft;
        paintIcon(painter, QRectF(8, 8, 20, 20), shown, dark_ ? white(0.8) : rgb(0x4B5563), 2.2);
    }
    void enterEvent(QEnterEvent *) override {
        hovered_ = true;
        update();
    }
    void leaveEvent(QEvent *) override {
        hovered_ = false;
        update();
    }
    void mouseReleaseEvent(QMouseEvent *event) override {
        // A release outside the button cancels the click. The last test matters because calling an
        // empty std::function throws.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick)
            onClick();
    }

private:
    SignInIcon icon_;
    bool dark_;
    bool hovered_ = false;
};

// The row inside the scroll area; paints the cards' shadows.
class CardRow : public ShadowHost {
public:
    using ShadowHost::ShadowHost;
};

// Two hairlines fading outwards with a pill label between them.
class FadingDivider : public QWidget {
public:
    FadingDivider(const QString &label, bool dark, QWidget *parent) : QWidget(parent), label_(label), dark_(dark) {
        setFixedHeight(28);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont labelFont = typeface(12, QFont::Medium);
        // The 28 px are 14 of padding on either side of the label.
        const qreal pillWidth = QFontMetricsF(labelFont).horizontalAdvance(label_) + 28;
        const QRectF pill((width() - pillWidth) / 2, 0, pillWidth, height());
        const QColor line = dark_ ? white(0.15) : rgb(0xD1D5DB);
        const qreal y = height() / 2.0;
        // Each line stops 12 px short of the pill. In a 600 px strip with a 200 px pill, the lines
        // cover 0 to 188 and 412 to 600.
        QLinearGradient left(0, y, pill.left() - 12, y);
        // Uses the line's own colour at zero opacity, so only the opacity varies along the line.
        left.setColorAt(0, withOpacity(line, 0));
        left.setColorAt(1, line);
        painter.fillRect(QRectF(0, y - 0.5, pill.left() - 12, 1), left);
        QLinearGradient right(pill.right() + 12, y, width(), y);
        right.setColorAt(0, line);
        right.setColorAt(1, withOpacity(line, 0));
        painter.fillRect(QRectF(pill.right() + 12, y - 0.5, width() - pill.right() - 12, 1), right);
        painter.setPen(QPen(dark_ ? white(0.1) : rgb(0xE5E7EB), 1));
        painter.setBrush(dark_ ? white(0.05) : rgb(0xF9FAFB));
        // A radius of half the height rounds the ends into semicircles; the half-pixel inset keeps
        // the 1 px outline inside the widget.
        painter.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), height() / 2.0, height() / 2.0);
        painter.setFont(labelFont);
        painter.setPen(dark_ ? white(0.5) : rgb(0x6B7280));
        painter.drawText(pill, Qt::AlignCenter, label_);
    }

private:
    QString label_;
    bool dark_;
};

} // namespace

// Gives "0 accounts saved", "1 account saved", "2 accounts saved".
QString WindowsSavedUsersWidget::countLine(qsizetype count) {
    return QString::number(count) + QStringLiteral(" account") + (count == 1 ? QString() : QStringLiteral("s")) +
           QStringLiteral(" saved");
}

// Either handler may be empty; each is tested before it is called. Header, buttons, scroll bar and
// divider take their colours from the dark flag once, here, and setInputs() does not restyle them.
WindowsSavedUsersWidget::WindowsSavedUsersWidget(Inputs inputs, Handler onSelected, Handler onDeleted, QWidget *parent)
    : QWidget(parent), inputs_(std::move(inputs)), onSelected_(std::move(onSelected)),
      onDeleted_(std::move(onDeleted)) {
    setObjectName(QStringLiteral("savedAccountsStrip"));
    // Read from the member because the parameter has already been moved from.
    const bool dark = inputs_.dark;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    auto *iconBox = new RoundedCard(brandGreen(dark ? 0.18 : 0.12), 10, this);
    iconBox->setFixedSize(36, 36);
    auto *iconLayout = new QHBoxLayout(iconBox);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    iconLayout->addWidget(new IconView(SignInIcon::users, 20, brandGreen(), iconBox), 0, Qt::AlignCenter);
    header->addWidget(iconBox);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(QStringLiteral("Saved Accounts"), this);
    title->setFont(typeface(15, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(dark ? QStringLiteral("white") : QStringLiteral("#1A1A2E")));
    countLabel_ = new QLabel(this);
    countLabel_->setObjectName(QStringLiteral("savedCount"));
    countLabel_->setFont(typeface(12));
    countLabel_->setStyleSheet(
        QStringLiteral("color: %1;").arg(dark ? QStringLiteral("rgba(255,255,255,0.5)") : QStringLiteral("#6B7280")));
    alignToStart(title);
    alignToStart(countLabel_);
    titles->addWidget(title);
    titles->addWidget(countLabel_);
    header->addLayout(titles, 1);
    column->addLayout(header);
    column->addSpacing(14);

    auto *rowLine = new QHBoxLayout;
    rowLine->setSpacing(12);
    auto *left = new ScrollButton(SignInIcon::chevronLeft, dark, this);
    left->setObjectName(QStringLiteral("scrollLeft"));
    left->onClick = [this] { scrollLeft(); };
    auto *right = new ScrollButton(SignInIcon::chevronRight, dark, this);
    right->setObjectName(QStringLiteral("scrollRight"));
    right->onClick = [this] { scrollRight(); };

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The row keeps the width rebuildCards() gives it, so it can be wider than the viewport; a
    // resizable one would be fitted to the viewport instead.
    scroll_->setWidgetResizable(false);
    // A bar that is always present takes the same height whether or not the cards fit, which the
    // fixed height below counts on.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setStyleSheet(
        QStringLiteral(
            "QScrollArea, QScrollArea > QWidget, QScrollArea > QWidget > QWidget { background: transparent; }"
            "QScrollBar:horizontal { height: 6px; background: %1; border-radius: 3px; margin: 0; }"
            "QScrollBar::handle:horizontal { background: %2; border-radius: 3px; min-width: 30px; }"
            "QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }"
            "QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }")
            .arg(dark ? QStringLiteral("rgba(255,255,255,0.06)") : QStringLiteral("#F1F3F5"),
                 dark ? QStringLiteral("rgba(255,255,255,0.25)") : QStringLiteral("#C7CDD4")));
    // The viewport sees wheel events before the scroll area handles them, including those the
    // cards leave unhandled.
    scroll_->viewport()->installEventFilter(this);
    // A drag moves the row, with the mouse too; past either end it overshoots and springs back.
    QScroller::grabGesture(scroll_->viewport(), QScroller::LeftMouseButtonGesture);
    QScroller *scroller = QScroller::scroller(scroll_->viewport());
    QScrollerProperties drag = scroller->scrollerProperties();
    drag.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                         QVariant::fromValue(QScrollerProperties::OvershootAlwaysOn));
    drag.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                         QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    // scrollerProperties() returned a copy, so the changed policies take effect only once they are
    // set back.
    scroller->setScrollerProperties(drag);
    // The 6 px are the height of the horizontal bar in the style sheet above. Change both
    // together, or the row no longer fits the viewport.
    scroll_->setFixedHeight(rowHeight() + 6);
    // A single animation for chevrons and wheel, so a new scroll replaces the running one instead
    // of competing for the bar.
    scrollAnimation_ = new QPropertyAnimation(scroll_->horizontalScrollBar(), "value", this);

    rowLine->addWidget(left, 0, Qt::AlignVCenter);
    rowLine->addWidget(scroll_, 1);
    rowLine->addWidget(right, 0, Qt::AlignVCenter);
    column->addLayout(rowLine);
    column->addSpacing(18);
    column->addWidget(new FadingDivider(QStringLiteral("or enter credentials manually"), dark, this));
    // Comes last because it writes to countLabel_ and scroll_, which must exist by then.
    rebuildCards();
}

void WindowsSavedUsersWidget::setInputs(Inputs inputs) {
    // Both comparisons need the old inputs, so they come before the assignment; rebuildCards()
    // reads the new ones, so it comes after.
    const bool compactChanged = inputs.compact != inputs_.compact;
    // The same accounts keep their cards (and their entry); a new password needs new click handlers.
    const bool sameCards = !compactChanged && sameSavedAccounts(inputs.users, inputs_.users);
    inputs_ = std::move(inputs);
    if (compactChanged)
        scroll_->setFixedHeight(rowHeight() + 6);
    if (!sameCards) {
        rebuildCards();
        return;
    }
    // With nothing selected the test is false for every card, which clears the old selection.
    // Cards whose state stays the same return early from setSelected().
    for (WindowsSavedUserCard *card : cards())
        card->setSelected(inputs_.selected && *inputs_.selected == card->user());
}

// The cards come in the order they were created, which is the order of the accounts.
QList<WindowsSavedUserCard *> WindowsSavedUsersWidget::cards() const {
    return row_ ? row_->findChildren<WindowsSavedUserCard *>() : QList<WindowsSavedUserCard *>{};
}

// Replaces the whole row, so the new cards play their entrance again. Without accounts the strip
// hides itself, but an empty row is still built.
void WindowsSavedUsersWidget::rebuildCards() {
    setVisible(!inputs_.users.isEmpty());
    countLabel_->setText(countLine(inputs_.users.size()));
    // Saved before the row is swapped and restored at the end. The bar clamps it: a position of
    // 400 becomes 240 if the shorter row can scroll only that far.
    const int keep = scroll_->horizontalScrollBar()->value();
    auto *row = new CardRow;
    // The row has no parent yet, so it would not pick up the strip's direction by itself; the
    // cards take theirs from the row.
    row->setLayoutDirection(layoutDirection());
    auto *layout = new QHBoxLayout(row);
    // The margins leave space around the cards in which the row can paint their shadows.
    layout->setContentsMargins(4, 8, 4, 8);
    layout->setSpacing(12);
    int index = 0;
    for (const SavedUser &user : inputs_.users) {
        const bool selected = inputs_.selected && *inputs_.selected == user;
        auto *card = new WindowsSavedUserCard(user, selected, inputs_.dark, index++, inputs_.compact, row);
        // The handlers hold their own copy of the user, because inputs_ can be replaced while the
        // card exists or its dialog is open.
        connect(card, &WindowsSavedUserCard::selectRequested, this, [this, user] {
            if (onSelected_)
                onSelected_(user);
        });
        connect(card, &WindowsSavedUserCard::deleteRequested, this, [this, user] {
            // The dialog sits on the window and may outlive this strip (a resize builds a new one): it
            // closes with the strip, and its answer reaches the strip only while the strip lives.
            OverlayPanel *dialog = SavedUserDeleteDialog::ask(this, user, inputs_.dark, [self = QPointer(this), user] {
                if (self && self->onDeleted_)
                    self->onDeleted_(user);
            });
            // With the dialog as context, the connection ends when the dialog is destroyed first,
            // so the captured pointer is not used after that.
            connect(this, &QObject::destroyed, dialog, [dialog] { dialog->dismiss(false); });
        });
        layout->addWidget(card);
    }
    // The scroll area does not size the row, so it must take its width from the layout: three full
    // cards need 4 + 3 * 260 + 2 * 12 + 4 = 812.
    row->adjustSize();
    row->setFixedHeight(rowHeight());
    scroll_->setWidget(row); // deletes the previous row
    row_ = row;
    scroll_->horizontalScrollBar()->setValue(keep);
}

void WindowsSavedUsersWidget::animateScrollTo(int target, int durationMs, QEasingCurve curve) {
    QScrollBar *bar = scroll_->horizontalScrollBar();
    // Clamping here also keeps the stored end value within range. With a maximum of 200, a step
    // right from 0 ends at 200, not 280, and when all cards fit the target is 0.
    const int clamped = qBound(0, target, bar->maximum());
    scrollAnimation_->stop();
    scrollAnimation_->setDuration(durationMs);
    scrollAnimation_->setEasingCurve(curve);
    // Starts where the bar stands now, so interrupting a scroll halfway does not make the row
    // jump.
    scrollAnimation_->setStartValue(bar->value());
    scrollAnimation_->setEndValue(clamped);
    scrollAnimation_->start();
}

void WindowsSavedUsersWidget::scrollLeft() {
    const QScrollBar *bar = scroll_->horizontalScrollBar();
    // During a scroll the step counts from its target, not from the position reached so far. Two
    // quick clicks from 600 thus aim at 320 and then 40, a full step each.
    const int from =
        scrollAnimation_->state() == QAbstractAnimation::Running ? scrollAnimation_->endValue().toInt() : bar->value();
    animateScrollTo(from - scrollStep, 300, QEasingCurve::OutCubic);
}

// Mirrors scrollLeft(). Bar values count from the start of the row in either layout direction, so
// adding moves towards its end in both.
void WindowsSavedUsersWidget::scrollRight() {
    const QScrollBar *bar = scroll_->horizontalScrollBar();
    const int from =
        scrollAnimation_->state() == QAbstractAnimation::Running ? scrollAnimation_->endValue().toInt() : bar->value();
    animateScrollTo(from + scrollStep, 300, QEasingCurve::OutCubic);
}

void WindowsSavedUsersWidget::handlePointerScroll(QPointF delta) {
    // The larger axis wins, and y on a tie, so an ordinary vertical wheel moves the row too. A
    // delta of (3, -40) scrolls 40 px towards the start.
    const qreal step = qAbs(delta.x()) > qAbs(delta.y()) ? delta.x() : delta.y();
    // Counts from the bar's present position, unlike the chevrons, and uses a shorter animation to
    // follow the fingers or wheel closely.
    animateScrollTo(scroll_->horizontalScrollBar()->value() + qRound(step), 150, QEasingCurve::OutQuad);
}

bool WindowsSavedUsersWidget::eventFilter(QObject *watched, QEvent *event) {
    if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
        const auto *wheel = static_cast<QWheelEvent *>(event);
        // Pixel deltas when the device gives them; a wheel notch (120) counts as 100 px. Positive means
        // towards the end of the row.
        const QPointF delta = !wheel->pixelDelta().isNull() ? -QPointF(wheel->pixelDelta())
                                                            : -QPointF(wheel->angleDelta()) * (100.0 / 120.0);
        handlePointerScroll(delta);
        // Wheel events are consumed even at either end of the row, so neither the scroll area nor
        // a parent scrolls as well.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
