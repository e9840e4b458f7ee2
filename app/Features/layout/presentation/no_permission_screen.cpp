/*
 * Builds the page shown to an account without permissions: a centred card with a lock, badges and
 * action buttons over slowly drifting colour blobs. One timer drives the ambient motion: it runs
 * while the page is on screen and passes a single moment to the lock, the contact button and the
 * blobs, so these parts work out their look from elapsed time instead of counting frames. The
 * Check Again button spins on its own timer, switched by the signal of the permission check. The
 * card's entrance is a separate one-time animation whose opacity effect is removed at the end.
 * Small private widgets paint themselves, while the page caches its background and blob pictures
 * and moves the blobs by redrawing them elsewhere.
 */
#include "Features/layout/presentation/no_permission_screen.h"

#include "Features/layout/logic/permission_recheck.h"
#include "Features/layout/presentation/workspace_icons.h"
#include "Features/layout/presentation/workspace_look.h"
#include "Features/settings_feature/presentation/settings_texts.h"
#include "Features/settings_feature/presentation/sign_out_dialog.h"
#include "core/theme/active_theme.h"
#include "core/theme/c_colors.h"
#include "core/utils/run_detached.h"
#include "core/widgets/on_screen_watch.h"
#include "core/widgets/symbol_icon.h"
#include "core/widgets/wrap_layout.h"

#include <QClipboard>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <iterator>

namespace {

// Shared by the page's ambient timer and the spinner of CheckAgainButton: ten frames a second.
constexpr int ambientTickMs = 100;
const QColor badgeRed{0xE5, 0x48, 0x4D};
const QColor badgeAmber{0xF5, 0xA6, 0x23};
const QColor badgeIndigo{0x5C, 0x6B, 0xC0};
const QColor blobBlue{0x3B, 0x82, 0xF6};
const QColor leaveRed{0xEF, 0x44, 0x44};

// A value swinging between 0 and 1 and back over period ms (ease in-out).
double swing(qint64 elapsedMs, int periodMs) {
    // Runs from 0 up to 2 over two periods; the next line folds the second half back. With a
    // period of 2000, 3000 ms gives phase 1.5 and linear 0.5, halfway on the way back, so a full
    // cycle lasts 4000 ms.
    const double phase = double(elapsedMs % (2 * periodMs)) / periodMs;
    const double linear = phase <= 1 ? phase : 2 - phase;
    return QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(linear);
}

// The white lock on a brand-green circle inside three rings; it pulses and floats.
class LockEmblem : public QWidget {
public:
    // Room for the largest ring at its largest scale, floated to either end.
    explicit LockEmblem(QWidget *parent) : QWidget(parent) { setFixedSize(160, 176); }
    // The moment comes from the page's tick(), so the emblem needs no timer and can be drawn for a
    // chosen moment.
    void setMoment(qint64 elapsedMs) {
        elapsed_ = elapsedMs;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Scale swings between 0.93 and 1.07 and lift between -10 and +10 px. The largest ring,
        // 134 px, thus reaches about 143 px, or 163 px with the lift, which fits the fixed 160 by
        // 176. Changing either range means checking that size again. The two periods differ, so
        // pulse and float drift apart instead of moving in step.
        const double scale = 0.93 + 0.14 * swing(elapsed_, 2000);
        const double lift = -10 + 20 * swing(elapsed_, 2800);
        // Moves the origin to the lifted centre before scaling, so that everything below is drawn
        // around (0, 0) and grows evenly from there.
        painter.translate(width() / 2.0, height() / 2.0 + lift);
        painter.scale(scale, scale);
        // Outer rings are thinner and fainter, so the emblem fades out towards its edge.
        const struct { double diameter, stroke, opacity; } rings[] = {{134, 1, 0.12}, {112, 1.5, 0.2}, {90, 2, 0.32}};
        for (const auto &ring : rings) {
            painter.setPen(QPen(CColors::withOpacity(CColors::primary, ring.opacity), ring.stroke));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QPointF(0, 0), ring.diameter / 2, ring.diameter / 2);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(CColors::primary);
        painter.drawEllipse(QPointF(0, 0), 36, 36);
        painter.drawPixmap(QPointF(-16, -16),
                           workspaceIcon(WorkspaceIcon::lock, 32, CColors::white, devicePixelRatioF(), 2.2));
    }

private:
    qint64 elapsed_ = 0;
};

// "No Phone" and its kin: icon and label in the badge's colour; pops in when built.
class PermissionBadge : public QWidget {
public:
    // The animation starts at once and delayMs is its length: badges built together begin
    // together, and those given a larger value finish later.
    PermissionBadge(WorkspaceIcon icon, const QString &label, const QColor &color, int delayMs, QWidget *parent)
        : QWidget(parent), icon_(icon), label_(QStringLiteral("No ") + label), color_(color) {
        setObjectName(QStringLiteral("permissionBadge"));
        setAccessibleName(label_);
        QFont font = this->font();
        font.setPixelSize(12);
        font.setWeight(QFont::DemiBold);
        // Set on the widget so that paintEvent draws the label in the same font the width below is
        // measured with.
        setFont(font);
        // The 44 px are 34 before the label (12 margin, 16 icon, 6 gap) and 10 after it. These
        // numbers belong with the positions in paintEvent.
        setFixedSize(QFontMetrics(font).horizontalAdvance(label_) + 44, 30);
        auto *pop = new QVariantAnimation(this);
        pop->setStartValue(0.0);
        pop->setEndValue(1.0);
        pop->setDuration(delayMs);
        // OutBack runs slightly past its end value before settling, which gives the pop: scale_
        // goes a little above 1 and returns.
        pop->setEasingCurve(QEasingCurve::OutBack);
        connect(pop, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            scale_ = value.toDouble();
            update();
        });
        // The animation deletes itself when done, so no pointer to it is kept.
        pop->start(QAbstractAnimation::DeleteWhenStopped);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moves the origin to the centre, scales, and moves it back, so the badge grows from its
        // middle and the drawing below can use plain widget coordinates. scale_ starts at 0, so
        // nothing shows before the animation delivers a value.
        painter.translate(width() / 2.0, height() / 2.0);
        painter.scale(scale_, scale_);
        painter.translate(-width() / 2.0, -height() / 2.0);
        painter.setPen(QPen(CColors::withOpacity(color_, 0.35), 1));
        painter.setBrush(CColors::withOpacity(color_, 0.1));
        // The half pixel inset puts the 1 px outline on whole pixels inside the widget; the radius
        // of 15 is half the height, giving round ends.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 15, 15);
        painter.drawPixmap(QPointF(12, 7), workspaceIcon(icon_, 16, color_, devicePixelRatioF()));
        painter.setPen(color_);
        painter.drawText(QRectF(34, 0, width() - 40, height()), Qt::AlignVCenter | Qt::AlignLeft, label_);
    }

private:
    WorkspaceIcon icon_;
    QString label_;
    QColor color_;
    double scale_ = 0;
};

// The floating brand-green bar shown when the address is copied: a check icon and the text.
class EmailCopiedBar : public QWidget {
public:
    explicit EmailCopiedBar(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("emailCopiedBar"));
        // A QWidget subclass without its own paintEvent does not draw a style sheet background
        // unless this is set; the bar would be bare text.
        setAttribute(Qt::WA_StyledBackground);
        setStyleSheet(QStringLiteral("#emailCopiedBar{background:#5FB141;border-radius:10px;}"
                                     "QLabel{color:white;background:transparent;}"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 10, 16, 10);
        row->setSpacing(8);
        auto *icon = new QLabel(this);
        icon->setPixmap(workspaceIcon(WorkspaceIcon::check, 18, CColors::white, devicePixelRatioF(), 2.2));
        row->addWidget(icon);
        auto *text = new QLabel(QStringLiteral("Email copied — reach out to get access!"), this);
        text->setObjectName(QStringLiteral("emailCopiedText"));
        row->addWidget(text);
    }
};

// A line, the caption "GET ACCESS", a line.
class CaptionDivider : public QWidget {
public:
    explicit CaptionDivider(QWidget *parent) : QWidget(parent) { setFixedHeight(20); }

protected:
    void paintEvent(QPaintEvent *) override {
        const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of(this));
        QPainter painter(this);
        QFont font = this->font();
        font.setPixelSize(11);
        font.setWeight(QFont::DemiBold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1.2);
        painter.setFont(font);
        const QString caption = QStringLiteral("GET ACCESS");
        // The 24 px leave a gap of 12 on either side of the caption. If the caption measures 76 px
        // in a width of 400, textWidth is 100 and each line is 150 px long.
        const int textWidth = painter.fontMetrics().horizontalAdvance(caption) + 24;
        const int lineWidth = (width() - textWidth) / 2;
        painter.fillRect(QRect(0, height() / 2, lineWidth, 1), look.border);
        painter.fillRect(QRect(width() - lineWidth, height() / 2, lineWidth, 1), look.border);
        painter.setPen(look.mutedText);
        painter.drawText(rect(), Qt::AlignCenter, caption);
    }
};

// "Contact Account Manager" on a brand-green gradient, with a band sweeping across every 2 s.
class ContactButton : public QAbstractButton {
public:
    explicit ContactButton(QWidget *parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("contactAccountManager"));
        setText(QStringLiteral("Contact Account Manager"));
        setAccessibleName(text());
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(52);
    }
    // Takes the page's moment, the same one the lock gets, and repaints with the band at its new
    // place.
    void setMoment(qint64 elapsedMs) {
        elapsed_ = elapsedMs;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPainterPath shape;
        shape.addRoundedRect(box, 14, 14);
        QLinearGradient fill(box.topLeft(), box.topRight());
        fill.setColorAt(0, CColors::primary);
        fill.setColorAt(1, CColors::primary.darker(125));
        painter.fillPath(shape, fill);
        // The next line multiplies sweep by half the width, so the band's centre goes from one
        // full width left of the middle to one full width right of it. At 500 ms sweep is -1 and
        // the centre is on the left edge; at 1000 ms it is in the middle and at 1500 ms on the
        // right edge. The jump back at 2000 ms happens out of sight on a button wider than the 120
        // px band.
        const double sweep = -2 + 4 * double(elapsed_ % 2000) / 2000.0; // −2 … +2 widths
        const double centre = box.center().x() + sweep * box.width() / 2;
        QLinearGradient band(centre - 60, 0, centre + 60, 0);
        band.setColorAt(0, QColor(255, 255, 255, 0));
        band.setColorAt(0.5, QColor(255, 255, 255, 60));
        band.setColorAt(1, QColor(255, 255, 255, 0));
        painter.save();
        // Keeps the band inside the rounded corners, as fillRect would paint the whole rectangle.
        // The restore() after it lifts the clip for the icon and text.
        painter.setClipPath(shape);
        painter.fillRect(box, band);
        painter.restore();
        QFont font = this->font();
        font.setPixelSize(15);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        const int textWidth = painter.fontMetrics().horizontalAdvance(text());
        // Centres icon (22), gap (10) and text as one block; the text therefore starts at start +
        // 32. The 2 px added to its rectangle are slack for rounding.
        const qreal start = (width() - (22 + 10 + textWidth)) / 2.0;
        painter.drawPixmap(QPointF(start, (height() - 22) / 2.0),
                           workspaceIcon(WorkspaceIcon::supportAgent, 22, CColors::white, devicePixelRatioF()));
        painter.setPen(CColors::white);
        painter.drawText(QRectF(start + 32, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    qint64 elapsed_ = 0;
};

// "Sign Out": a quiet red text button under the card's two actions.
class RestrictedSignOutButton : public QAbstractButton {
public:
    RestrictedSignOutButton(const QString &text, QWidget *parent) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("restrictedSignOut"));
        setText(text);
        setAccessibleName(text);
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(40);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        QFont font = this->font();
        font.setPixelSize(14);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        const QColor ink = isDown() ? leaveRed.darker(120) : leaveRed;
        painter.setPen(ink);
        // The sign-out mark is drawn from its outline, then the text, the pair centred.
        const int icon = 16;
        const int gap = 8;
        const int textWidth = QFontMetrics(font).horizontalAdvance(text());
        // Left edge of the centred pair. With a width of 200 and a text of 60, start is 58: left
        // to right the mark stands at 58 and the words at 82; right to left the words stand at 58
        // and the mark at 126.
        const int start = (width() - icon - gap - textWidth) / 2;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QRect mark(rtl ? width() - start - icon : start, (height() - icon) / 2, icon, icon);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.drawPixmap(mark, symbol_icon::pixmap(SymbolIcon::signOut, icon, ink, devicePixelRatioF()));
        const QRect words(rtl ? start : start + icon + gap, 0, textWidth + 2, height());
        // The rectangle is already mirrored by hand. AlignAbsolute stops Qt from also turning
        // AlignLeft into right alignment in a right-to-left layout.
        painter.drawText(words, Qt::AlignVCenter | Qt::AlignAbsolute | Qt::AlignLeft, text());
    }
};

// The card's frame: the theme's panel, translucent over the background, rounded.
class RestrictedCard : public QWidget {
public:
    explicit RestrictedCard(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("restrictedCard"));
        setMaximumWidth(480);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of(this));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = look.panel;
        // Lets the drifting blobs behind the card show through faintly, while the border keeps its
        // own alpha.
        fill.setAlphaF(0.86);
        painter.setPen(QPen(look.border, 1));
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 24, 24);
    }
};

// The label belongs to parent; the caller places it in a layout. Word wrap lets the text break
// into more lines when the card is narrow.
QLabel *centredLabel(const QString &text, int pixelSize, bool bold, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    return label;
}

} // namespace

namespace {

struct BlobPlace {
    // x and y are fractions of the page's size, radius is in logical pixels, and phase is the
    // starting angle on the blob's path in radians.
    double x, y, radius;
    QColor color;
    double darkOpacity, lightOpacity, phase;
};

// The phases lie about a third of a turn apart, so the blobs do not move in the same direction
// together. The order matters: the cached pictures in blobs_ are matched to these places by index.
const BlobPlace blobPlaces[] = {{0.18, 0.28, 220, CColors::primary, 0.09, 0.06, 0},
                                {0.78, 0.22, 180, blobBlue, 0.07, 0.05, 2.1},
                                {0.50, 0.82, 200, CColors::primary, 0.06, 0.04, 4.2}};

// A blob's soft disc, drawn once per theme and moved as a picture.
QPixmap blobPicture(const BlobPlace &blob, bool dark, qreal devicePixelRatio) {
    // Works in device pixels so the disc stays sharp on dense screens: a radius of 220 at ratio
    // 1.5 gives a side of 660, later shown as 440 logical pixels.
    const int side = qCeil(2 * blob.radius * devicePixelRatio);
    QPixmap picture(side, side);
    // A new pixmap has undefined content, so it is cleared before the translucent gradient is
    // painted on it.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QRadialGradient gradient(QPointF(side / 2.0, side / 2.0), side / 2.0);
    gradient.setColorAt(0, CColors::withOpacity(blob.color, dark ? blob.darkOpacity : blob.lightOpacity));
    // Fades to the same colour at zero opacity at the rim, so the disc has no visible edge.
    gradient.setColorAt(1, CColors::withOpacity(blob.color, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(QRectF(0, 0, side, side));
    painter.end();
    // Set after painting, because the drawing above uses device pixels; with the ratio set earlier
    // the painter would scale those coordinates again.
    picture.setDevicePixelRatio(devicePixelRatio);
    return picture;
}

} // namespace

// CheckAgainButton

CheckAgainButton::CheckAgainButton(QWidget *parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("checkAgainButton"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(48);
    setText(QStringLiteral("Check Again"));
    setAccessibleName(text());
    // The timer is set up here but runs only between setChecking(true) and setChecking(false).
    frames_.setInterval(ambientTickMs);
    connect(&frames_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

// Called through the checkingChanged signal of the recheck, not by the click itself, so the button
// shows the state of the check. It is disabled meanwhile, which keeps a second click from starting
// another check.
void CheckAgainButton::setChecking(bool checking) {
    checking_ = checking;
    setEnabled(!checking);
    setText(checking ? QStringLiteral("Checking permissions…") : QStringLiteral("Check Again"));
    setAccessibleName(text());
    if (checking) {
        // Restarts the spin from zero, so each check begins with the arc at the same angle.
        spin_.start();
        frames_.start();
    } else {
        frames_.stop();
    }
    update();
}

void CheckAgainButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(CColors::primary, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 14, 14);
    QFont font = this->font();
    font.setPixelSize(14);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    const int textWidth = painter.fontMetrics().horizontalAdvance(text());
    const int icon = checking_ ? 16 : 18;
    // The icon is 16 px while checking and 18 otherwise, and the text changes too, so the block is
    // centred anew at each paint.
    const qreal start = (width() - (icon + 10 + textWidth)) / 2.0;
    const QRectF iconRect(start, (height() - icon) / 2.0, icon, icon);
    if (checking_) {
        painter.setPen(QPen(CColors::primary, 2, Qt::SolidLine, Qt::RoundCap));
        // drawArc counts in sixteenths of a degree, and negative angles go clockwise. At 250 ms
        // the start angle is -90 degrees, passed as -1440, a quarter turn; a full turn takes one
        // second. The arc spans 270 degrees, leaving a gap that makes the turning visible.
        painter.drawArc(iconRect, int(-(spin_.elapsed() % 1000) * 360 / 1000 * 16), 270 * 16);
    } else {
        painter.drawPixmap(iconRect.topLeft(),
                           workspaceIcon(WorkspaceIcon::refresh, icon, CColors::primary, devicePixelRatioF()));
    }
    painter.setPen(CColors::primary);
    painter.drawText(QRectF(start + icon + 10, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// NoPermissionScreen

QString NoPermissionScreen::supportEmail() {
    // An unset variable and an empty one both lead to the built-in address.
    const QByteArray configured = qgetenv("KIVORA_SUPPORT_EMAIL");
    return configured.isEmpty() ? QStringLiteral("support@kivora.app") : QString::fromUtf8(configured);
}

NoPermissionScreen::NoPermissionScreen(QWidget *parent)
    : QWidget(parent), recheck_(new PermissionRecheck(this)), onScreen_(new OnScreenWatch(this)) {
    setObjectName(QStringLiteral("NoPermissionScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->addStretch(1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    card_ = new RestrictedCard(this);
    // The card gets 100 parts of the width against 1 for the stretch on either side: it nearly
    // fills a narrow window, and once it reaches its maximum of 480 the stretches share the rest
    // and keep it centred.
    row->addWidget(card_, 100);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);

    auto *column = new QVBoxLayout(card_);
    column->setContentsMargins(32, 28, 32, 32);
    column->setSpacing(14);
    lockIcon_ = new LockEmblem(card_);
    column->addWidget(lockIcon_, 0, Qt::AlignHCenter);
    QLabel *title = centredLabel(QStringLiteral("Access Restricted"), 26, true, card_);
    title->setObjectName(QStringLiteral("restrictedTitle"));
    column->addWidget(title);
    QLabel *subtitle = centredLabel(QStringLiteral("Your account doesn't have any active permissions.\nContact your "
                                                   "account manager to unlock features."),
                                    14, false, card_);
    subtitle->setObjectName(QStringLiteral("restrictedSubtitle"));
    column->addWidget(subtitle);
    auto *badgeRow = new QWidget(card_);
    badgeRow->setObjectName(QStringLiteral("permissionBadges"));
    // Badges have fixed sizes, so on a narrow card they move to a further row, which is centred as
    // well.
    auto *badges = new WrapLayout(8, 8, badgeRow, WrapLayout::RowAlignment::centre);
    badges->addWidget(new PermissionBadge(WorkspaceIcon::phoneOff, QStringLiteral("Phone"), badgeRed, 350, badgeRow));
    badges->addWidget(
        new PermissionBadge(WorkspaceIcon::analyticsOff, QStringLiteral("Reporting"), badgeAmber, 480, badgeRow));
    badges->addWidget(new PermissionBadge(WorkspaceIcon::groupOff, QStringLiteral("CRM"), badgeIndigo, 610, badgeRow));
    column->addWidget(badgeRow);
    column->addSpacing(6);
    column->addWidget(new CaptionDivider(card_));
    auto *contact = new ContactButton(card_);
    connect(contact, &QAbstractButton::clicked, this, &NoPermissionScreen::copySupportEmail);
    column->addWidget(contact);
    checkAgain_ = new CheckAgainButton(card_);
    connect(checkAgain_, &QAbstractButton::clicked, this, [this] { runDetached(recheck_->checkPermissions(true)); });
    // Connected before recheck_->start() below, so a change signalled during the start also
    // reaches the button.
    connect(recheck_, &PermissionRecheck::checkingChanged, checkAgain_, &CheckAgainButton::setChecking);
    column->addWidget(checkAgain_);
    // Without it an account with no rights could never leave: the stored session brings it back here
    // at every start, and no one else could sign in at this desk.
    auto *signOut = new RestrictedSignOutButton(settings_texts::pick(this, settings_texts::signOut), card_);
    connect(signOut, &QAbstractButton::clicked, this, [this] { confirmSignOut(this, ActiveTheme::of(this).isDark()); });
    column->addWidget(signOut);

    // A child of the page and not in any layout: it floats over the card, and copySupportEmail()
    // places it by hand.
    copiedBar_ = new EmailCopiedBar(this);
    copiedBar_->hide();

    ambient_.setInterval(ambientTickMs);
    connect(&ambient_, &QTimer::timeout, this, &NoPermissionScreen::tick);
    connect(onScreen_, &OnScreenWatch::onScreenChanged, this, [this](bool visible) {
        // Runs the timer only while the page is visible and no moment is held; a heldAt_ of 0 or
        // more means held. The clock goes on while the page is hidden, so on return the motion
        // continues from the current time, not from where it stopped.
        if (visible && heldAt_ < 0)
            ambient_.start();
        else
            ambient_.stop();
    });
    // moment() reads this clock whenever nothing is held, so it has to be running before the first
    // tick or paint.
    clock_.start();
    recheck_->start();
    startEntrance(outer);
}

// The card fades in over the last 80 % of 900 ms and rises from 18 % of its height below its place.
void NoPermissionScreen::startEntrance(QVBoxLayout *outer) {
    auto *fade = new QGraphicsOpacityEffect(card_);
    // Hides the card before the animation's first value, so it does not flash at its final place.
    fade->setOpacity(0);
    card_->setGraphicsEffect(fade);
    entrance_ = new QVariantAnimation(this);
    entrance_->setStartValue(0.0);
    entrance_->setEndValue(1.0);
    entrance_->setDuration(900);
    connect(entrance_, &QVariantAnimation::valueChanged, this, [this, outer, fade](const QVariant &value) {
        const double t = value.toDouble();
        // The fade waits for t = 0.2, which is 180 ms; qMax keeps the progress at 0 until then.
        fade->setOpacity(QEasingCurve(QEasingCurve::OutQuad).valueForProgress(qMax(0.0, (t - 0.2) / 0.8)));
        const double rise = 1.0 - QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
        // The card sits between two equal stretches: twice the top margin moves it once.
        const int offset = qRound(2 * 0.18 * card_->height() * rise);
        outer->setContentsMargins(20, 20 + offset, 20, 20);
    });
    // Without the effect once in place: the card then paints straight to the window.
    connect(entrance_, &QVariantAnimation::finished, card_, [this] { card_->setGraphicsEffect(nullptr); });
    // Started without a deletion policy, so entrance_ stays valid after the end and
    // holdAnimationsAt() can still ask for its state.
    entrance_->start();
}

// Freezes the page at one moment for a repeatable picture. elapsedMs should be 0 or more, since
// moment() takes a negative value as not held.
void NoPermissionScreen::holdAnimationsAt(qint64 elapsedMs) {
    if (entrance_ && entrance_->state() == QAbstractAnimation::Running) {
        // Jumping to the end applies the last value: full opacity and the plain 20 px margin. This
        // has to come before the effect is removed, because the value handler writes to the effect
        // and setGraphicsEffect(nullptr) deletes it.
        entrance_->setCurrentTime(entrance_->duration());
        entrance_->stop();
        card_->setGraphicsEffect(nullptr);
    }
    // Stored before tick(), which reads it through moment() and brings the lock, the button and
    // the blobs to the held moment.
    heldAt_ = elapsedMs;
    ambient_.stop();
    tick();
}

void NoPermissionScreen::tick() {
    // Read once, so that all the parts moved in this tick show the same moment.
    const qint64 now = moment();
    // LockEmblem is private to this file, so the member holds it under a more general type; the
    // constructor puts nothing else there.
    static_cast<LockEmblem *>(lockIcon_)->setMoment(now);
    // By name: ContactButton has no meta-object of its own, so findChildren<ContactButton *> would
    // match every button of the card and write its moment into buttons of other kinds.
    const auto contacts = findChildren<QAbstractButton *>(QStringLiteral("contactAccountManager"));
    for (QAbstractButton *button : contacts)
        static_cast<ContactButton *>(button)->setMoment(now);
    // Only what the blobs covered and cover now.
    QRegion changed;
    for (int i = 0; i < int(std::size(blobPlaces)); ++i) {
        // Repainting the old place wipes the blob there and the new place draws it.
        // toAlignedRect() rounds outwards, so partly covered pixels at the edge are included.
        changed += blobRect(i, paintedAt_).toAlignedRect();
        changed += blobRect(i, now).toAlignedRect();
    }
    // Moves on only after the loop, which needs the previous moment to find the old places.
    paintedAt_ = now;
    update(changed);
}

void NoPermissionScreen::copySupportEmail() {
    QGuiApplication::clipboard()->setText(supportEmail());
    // The bar is outside any layout, so it takes its size from its content here; the centring on
    // the next line depends on that size.
    copiedBar_->adjustSize();
    copiedBar_->move((width() - copiedBar_->width()) / 2, height() - copiedBar_->height() - 24);
    copiedBar_->raise();
    copiedBar_->show();
    // With the bar as context object, the call is dropped if the bar is destroyed within the three
    // seconds.
    QTimer::singleShot(3000, copiedBar_, &QWidget::hide);
}

// Used by both tick() and paintEvent(), so the area marked for repaint and the place drawn follow
// the same formula.
QRectF NoPermissionScreen::blobRect(int index, qint64 elapsedMs) const {
    const BlobPlace &blob = blobPlaces[index];
    const double rotation = double(elapsedMs % 12000) / 12000.0;
    const double angle = 2 * M_PI * rotation + blob.phase;
    // An ellipse of 55 by 38 px around the blob's home, one turn in 12 s. On a page of 1000 by 800
    // the first blob has its home at (180, 224): at 0 ms its centre is (235, 224) and the
    // rectangle starts at (15, 4); at 3000 ms the centre is (180, 262).
    const QPointF centre(blob.x * width() + 55 * std::cos(angle), blob.y * height() + 38 * std::sin(angle));
    return {centre.x() - blob.radius, centre.y() - blob.radius, 2 * blob.radius, 2 * blob.radius};
}

// Everything ambient asks for the time here, so a held moment stops all of it at once.
qint64 NoPermissionScreen::moment() const { return heldAt_ >= 0 ? heldAt_ : clock_.elapsed(); }

void NoPermissionScreen::paintEvent(QPaintEvent *event) {
    const ThemeData &theme = ActiveTheme::of(this);
    const bool dark = theme.isDark();
    const qreal ratio = devicePixelRatioF();
    // The page and its dot grid change only with the size and the theme.
    if (background_.size() != size() * ratio || backgroundDark_ != dark) {
        background_ = QPixmap(size() * ratio);
        // Set before the grid is painted, so the dots below are placed in logical pixels, 38 apart
        // at any ratio.
        background_.setDevicePixelRatio(ratio);
        background_.fill(theme.scaffoldBackgroundColor);
        QPainter grid(&background_);
        grid.setRenderHint(QPainter::Antialiasing);
        grid.setPen(Qt::NoPen);
        grid.setBrush(CColors::withOpacity(dark ? CColors::white : CColors::black, 0.025));
        for (int y = 0; y < height(); y += 38) {
            for (int x = 0; x < width(); x += 38)
                grid.drawEllipse(QPointF(x, y), 1.4, 1.4);
        }
        grid.end();
        // The blob pictures depend on the same theme and ratio, so they are renewed together with
        // the page, in the order of blobPlaces.
        blobs_.clear();
        for (const BlobPlace &blob : blobPlaces)
            blobs_.push_back(blobPicture(blob, dark, ratio));
        backgroundDark_ = dark;
    }
    QPainter painter(this);
    // Limits drawing to the part that needs it, after a tick mainly the surroundings of the blobs.
    painter.setClipRegion(event->region());
    // Drawn first: the page covers the blobs' previous places before they are drawn at their new
    // ones.
    painter.drawPixmap(0, 0, background_);
    const qint64 now = moment();
    for (int i = 0; i < int(blobs_.size()); ++i)
        painter.drawPixmap(blobRect(i, now).topLeft(), blobs_[size_t(i)]);
}
