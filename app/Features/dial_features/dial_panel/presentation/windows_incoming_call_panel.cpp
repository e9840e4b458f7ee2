/*
 * Draws and runs the card for a ringing call in two forms: an animated view built of small painted
 * widgets, and a plain fallback card. The widgets that show the caller keep no copy of the values
 * but read them from the panel when they measure and paint. Taps on either form go through
 * handleAccept and handleDecline to the stored actions. A failed set-up or a throwing paint leads
 * to showFallback, and setCaller gives a failed drawing another chance. The caller must be stored
 * before setUp runs, because the animated view reads it while it is being built.
 */
#include "Features/dial_features/dial_panel/presentation/windows_incoming_call_panel.h"

#include "Features/dial_features/dial_panel/presentation/call_controls.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_crash_log.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_icons.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_look.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_texts.h"
#include "Features/dial_features/dial_panel/presentation/incoming_call_fallback_card.h"
#include "Features/dial_features/dial_panel/presentation/shrinking_area.h"
#include "Features/dial_features/dial_panel/presentation/tap_control.h"
#include "core/theme/c_colors.h"
#include "core/utils/print_line.h"
#include "core/utils/run_detached.h"
#include "core/widgets/animation_curves.h"
#include "core/widgets/painted_name.h"
#include "core/widgets/progress_animation.h"
#include "core/widgets/soft_shadow.h"
#include "services/error_log_service.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

// Both keys are present in the log context even when a value is missing: an absent number or name
// becomes JSON null, so it can be told from an empty string.
Json callerContext(const IncomingCaller &caller) {
    Json context = Json::object();
    context["callerNumber"] = caller.number ? Json(caller.number->toStdString()) : Json(nullptr);
    context["callerName"] = caller.name ? Json(caller.name->toStdString()) : Json(nullptr);
    return context;
}

// Decline or Accept of the animated card: a 72-px circle that grows to 80 px with a 36-px icon and a
// stronger shadow while hovered, its label turning from grey to its own colour.
class IncomingActionButton : public TapControl {
public:
    IncomingActionButton(DialIcon icon, const QColor &color, const QString &label, QWidget *parent)
        : TapControl(parent), icon_(icon), color_(color), label_(label),
          hover_(new ProgressAnimation(std::chrono::milliseconds(WindowsIncomingCallPanel::hoverMs), this)) {
        setAccessibleName(label);
        setFixedSize(104, 120);
        // Hover changes set the target of the animation, and every value it passes through asks
        // for a repaint. The paint reads the progress back from hover_, so the button needs no
        // hover state of its own.
        connect(this, &TapControl::hoverChanged, hover_, &ProgressAnimation::animateTo);
        connect(hover_, &ProgressAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const DialPanelLook look = DialPanelLook::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal h = hover_->curved(curves::easeInOut());
        const qreal diameter = curves::lerp(72, 80, h);
        // The circle grows around a fixed centre, 44 px from the top. At rest it is 72 px wide
        // with its top at 4 + (80 - 72) / 2 = 8; fully hovered it is 80 px wide with its top at 4.
        // The label below therefore never has to move.
        const QRectF circle((width() - diameter) / 2, 4 + (80 - diameter) / 2, diameter, diameter);
        paintSoftShadow(painter, circle, diameter / 2, CColors::withOpacity(color_, curves::lerp(0.35, 0.55, h)),
                        QPointF(0, curves::lerp(4, 8, h)), curves::lerp(12, 20, h));
        QLinearGradient gradient(circle.topLeft(), circle.bottomRight());
        gradient.setColorAt(0, color_.lighter(115));
        gradient.setColorAt(1, color_.darker(110));
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(circle);
        const qreal icon = curves::lerp(32, 36, h);
        paintDialIcon(painter, QRectF(circle.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)), icon_,
                      Qt::white);
        QFont font = this->font();
        // Size and weight switch in one step halfway through the hover, while the colour below
        // blends continuously, channel by channel.
        font.setPixelSize(h > 0.5 ? 15 : 14);
        font.setWeight(h > 0.5 ? QFont::Bold : QFont::DemiBold);
        painter.setFont(font);
        const QColor grey = look.mutedText;
        painter.setPen(QColor::fromRgbF(float(curves::lerp(grey.redF(), color_.redF(), h)),
                                        float(curves::lerp(grey.greenF(), color_.greenF(), h)),
                                        float(curves::lerp(grey.blueF(), color_.blueF(), h))));
        // The label starts below the largest circle: 4 px of top margin, 80 px of circle and an
        // 8-px gap put it at 92. With its 24 px it ends at 116, inside the fixed height of 120.
        painter.drawText(QRectF(0, 4 + 80 + 8, width(), 24), Qt::AlignHCenter | Qt::AlignTop, label_);
    }

private:
    DialIcon icon_;
    QColor color_;
    QString label_;
    ProgressAnimation *hover_;
};

// Runs the drawing of a part of the animated card: one that throws is recorded and the plain card
// stands in.
template <typename Paint>
void paintCardPart(WindowsIncomingCallPanel *card, Paint paint) {
    // The painter lives inside the paint callable, so unwinding has already ended it when the
    // handler runs. Everything is caught here because an exception must not travel on through Qt's
    // event delivery.
    try {
        paint();
    } catch (...) {
        logDialPanelCrash(QStringLiteral("CRASH in WindowsIncomingCallPanel build"));
        card->drawingFailed();
    }
}

// Runs from 0 to 1 and back to 0 in each loop. Without a ring animation it is 0, which draws the
// parts in their resting state.
qreal ringValueOf(const WindowsIncomingCallPanel *card) {
    return card->ringAnimation() ? card->ringAnimation()->currentValue().toReal() : 0;
}

// The pill with the rocking phone and "Incoming Call".
class IncomingHeader : public QWidget {
public:
    IncomingHeader(WindowsIncomingCallPanel *card, QWidget *parent) : QWidget(parent), card_(card) {
        setObjectName(QStringLiteral("incomingHeader"));
        setAccessibleName(QString::fromUtf16(dial_texts::incomingCall));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // The 28 is the 8 px left of the icon circle plus 20 px after the text. A heading of 120 px
    // gives 120 + 36 + 10 + 28 = 194 px. These numbers must stay in step with the positions used
    // in paintEvent, where the text starts at 8 + 36 + 10 = 54.
    QSize sizeHint() const override { return {headingWidth() + 36 + 10 + 28, 48}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override {
        paintCardPart(card_, [this] {
            const DialPanelLook look = DialPanelLook::of(this);
            const QColor green = DialPanelLook::brand;
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            // A 1-px pen is centred on its outline, so the half-pixel inset keeps the whole border
            // inside the widget.
            const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            painter.setPen(QPen(CColors::withOpacity(green, 0.25), 1));
            painter.setBrush(CColors::withOpacity(green, look.dark ? 0.12 : 0.08));
            painter.drawRoundedRect(pill, 24, 24);
            const QRectF iconCircle(8, 6, 36, 36);
            painter.setPen(Qt::NoPen);
            painter.setBrush(CColors::withOpacity(green, 0.2));
            painter.drawEllipse(iconCircle);
            painter.save();
            painter.translate(iconCircle.center());
            // The sine makes one full swing while the ring value goes from 0 to 1 and the same
            // swing backwards on the return. The amplitude is 0.2 radians: at 0.25 the phone leans
            // about 11.5 degrees one way, at 0.5 it is upright, at 0.75 it leans as far the other
            // way.
            painter.rotate(qRadiansToDegrees(0.2 * std::sin(2 * std::numbers::pi * ringValueOf(card_))));
            paintDialIcon(painter, QRectF(-10, -10, 20, 20), DialIcon::phoneCallback, green);
            painter.restore();
            painter.setFont(headingFont());
            painter.setPen(green);
            painter.drawText(QRectF(iconCircle.right() + 10, 0, headingWidth() + 4, height()),
                             Qt::AlignVCenter | Qt::AlignLeft, QString::fromUtf16(dial_texts::incomingCall));
        });
    }

private:
    QFont headingFont() const {
        QFont font = this->font();
        font.setPixelSize(18);
        font.setWeight(QFont::DemiBold);
        return font;
    }
    int headingWidth() const {
        return QFontMetrics(headingFont()).horizontalAdvance(QString::fromUtf16(dial_texts::incomingCall));
    }

    WindowsIncomingCallPanel *card_;
};

// A 180-px square: three rings that breathe with the ring pulse around the green disc with the
// caller's initials, which pulses with them. Where the card is short it gives way, drawn smaller down to
// leastSide, before the caller's name and number leave the card's sight.
class IncomingAvatar : public QWidget {
public:
    static constexpr int side = 180;
    static constexpr int leastSide = 96;

    IncomingAvatar(WindowsIncomingCallPanel *card, QWidget *parent) : QWidget(parent), card_(card) {
        setObjectName(QStringLiteral("incomingAvatar"));
        // Preferred in both directions lets the layout squeeze the avatar from its 180-px hint
        // down to the minimum of 96; a Fixed policy would hold it at 180 and push the name and
        // number out first.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }

    QSize sizeHint() const override { return {side, side}; }
    QSize minimumSizeHint() const override { return {leastSide, leastSide}; }

protected:
    void paintEvent(QPaintEvent *) override {
        paintCardPart(card_, [this] {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(QRectF(rect()).center());
            // From here on everything is drawn around the origin in the units of a 180-px square,
            // and the shorter side decides the scale. A widget 300 wide and 96 high gives 96 /
            // 180, about 0.53, so the rings stay round and fit.
            const qreal fit = qMin(width(), height()) / qreal(side);
            painter.scale(fit, fit);
            // The ring animation itself moves linearly; the easing is applied here. The factor
            // goes from 1.0 at rest to 1.1 at the peak of the pulse.
            const qreal scale = 1.0 + 0.1 * curves::easeInOut().valueForProgress(ringValueOf(card_));
            const QColor green = DialPanelLook::brand;
            for (int i = 0; i < 3; ++i) {
                // The first ring stays at 100 px because its index cancels the pulse. The second
                // goes from 115 to 116.5 px and the third from 130 to 133 px, so the outer one
                // moves most while its line is the faintest (opacity 0.15 against 0.3).
                const qreal diameter = 100 * (1 + 0.15 * i * scale);
                painter.setPen(QPen(CColors::withOpacity(green, 0.3 * (1 - 0.25 * i)), 2));
                painter.setBrush(Qt::NoBrush);
                painter.drawEllipse(QPointF(), diameter / 2, diameter / 2);
            }
            painter.setPen(Qt::NoPen);
            painter.setBrush(CColors::withOpacity(green, 0.15));
            // The halo is drawn before the pulse scaling below and so stands still. At the peak
            // the disc's radius of 50 grows to 55 and just reaches its edge.
            painter.drawEllipse(QPointF(), 55, 55);
            // Applies on top of the fit scale and covers the disc, its shadow and the initials,
            // which therefore pulse as one piece.
            painter.scale(scale, scale);
            const QRectF disc(-50, -50, 100, 100);
            paintSoftShadow(painter, disc, 50, CColors::withOpacity(green, 0.35), QPointF(0, 4), 16);
            QLinearGradient discFill(disc.topLeft(), disc.bottomRight());
            discFill.setColorAt(0, green.lighter(115));
            discFill.setColorAt(1, green.darker(120));
            painter.setBrush(discFill);
            painter.drawEllipse(disc);
            QFont initialsFont = font();
            initialsFont.setPixelSize(36);
            initialsFont.setWeight(QFont::Bold);
            initialsFont.setLetterSpacing(QFont::AbsoluteSpacing, 2);
            painter.setFont(initialsFont);
            painter.setPen(Qt::white);
            painter.drawText(disc, Qt::AlignCenter, card_->caller().initials());
        });
    }

private:
    WindowsIncomingCallPanel *card_;
};

// The caller's name (28, bold), cut to the card's width and read in its own direction.
class IncomingCallerName : public QWidget {
public:
    IncomingCallerName(WindowsIncomingCallPanel *card, QWidget *parent) : QWidget(parent), card_(card) {
        setObjectName(QStringLiteral("incomingCallerName"));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // As high as the name's line takes (a fallback font for a script or a mark may be taller), at least 36.
    QSize sizeHint() const override {
        QTextLayout layout(card_->caller().shownName(), nameFont());
        layout.beginLayout();
        QTextLine line = layout.createLine();
        // The width is far beyond what a name takes, so the text stays on one line and its height
        // is that of the whole name with any fallback fonts. The hint reports a width of 0: the
        // Expanding policy claims the room, and a long name can't widen the card.
        line.setLineWidth(std::numeric_limits<int>::max() / 4);
        layout.endLayout();
        return {0, qMax(36, qCeil(line.height()))};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override {
        paintCardPart(card_, [this] {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setFont(nameFont());
            painter.setPen(DialPanelLook::of(this).text);
            paintName(painter, QRectF(rect()), Qt::AlignCenter, card_->caller().shownName());
        });
    }

private:
    QFont nameFont() const {
        QFont font = this->font();
        font.setPixelSize(28);
        font.setWeight(QFont::Bold);
        return font;
    }

    WindowsIncomingCallPanel *card_;
};

// The caller's number in a pill as wide as it needs, at most the card's width.
class IncomingNumberPill : public QWidget {
public:
    IncomingNumberPill(WindowsIncomingCallPanel *card, QWidget *parent) : QWidget(parent), card_(card) {
        setObjectName(QStringLiteral("incomingNumberPill"));
        // Maximum makes the hint an upper bound: the pill doesn't grow past its text but may be
        // squeezed down to the 32-px minimum when the card is narrow.
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        return {QFontMetrics(numberFont()).horizontalAdvance(card_->caller().shownNumber()) + 32, 32};
    }
    QSize minimumSizeHint() const override { return {32, 32}; }

protected:
    void paintEvent(QPaintEvent *) override {
        paintCardPart(card_, [this] {
            const DialPanelLook look = DialPanelLook::of(this);
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setFont(numberFont());
            painter.setPen(QPen(look.border, 1));
            painter.setBrush(look.surface);
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
            painter.setPen(look.mutedText);
            // The text is cut against the width less 8 px on each side, while the hint reserves 16
            // on each side. A 150-px number asks for 182 px and is drawn whole; squeezed to 160 px
            // the pill leaves 144 and the end is elided. The metrics come from the painter, so its
            // font must be set before this.
            painter.drawText(
                rect(), Qt::AlignCenter,
                painter.fontMetrics().elidedText(card_->caller().shownNumber(), Qt::ElideRight, width() - 16));
        });
    }

private:
    QFont numberFont() const {
        QFont font = this->font();
        font.setPixelSize(16);
        font.setWeight(QFont::Medium);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
        return font;
    }

    WindowsIncomingCallPanel *card_;
};

// The CRM record type in its colour on a faint background of the same colour.
class IncomingTypeBadge : public QWidget {
public:
    IncomingTypeBadge(WindowsIncomingCallPanel *card, QWidget *parent) : QWidget(parent), card_(card) {
        setObjectName(QStringLiteral("incomingTypeBadge"));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return {QFontMetrics(badgeFont()).horizontalAdvance(type()) + 24, 26}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override {
        paintCardPart(card_, [this] {
            const QColor color = IncomingCaller::typeColor(type());
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setFont(badgeFont());
            painter.setPen(Qt::NoPen);
            painter.setBrush(CColors::withOpacity(color, 0.15));
            painter.drawRoundedRect(QRectF(rect()), 8, 8);
            painter.setPen(color);
            painter.drawText(rect(), Qt::AlignCenter, type());
        });
    }

private:
    // An absent type reads as an empty string. The badge is then measured as padding alone, but
    // refresh hides it, so the empty pill isn't shown.
    QString type() const { return card_->caller().type.value_or(QString()); }
    QFont badgeFont() const {
        QFont font = this->font();
        font.setPixelSize(12);
        font.setWeight(QFont::DemiBold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 1);
        return font;
    }

    WindowsIncomingCallPanel *card_;
};

// The animated card: the header at the top, Decline and Accept at the bottom, and between them the
// caller, centred in what is left, which scrolls where that is too little. The buttons stay in sight
// and apart from the caller at any height the panel has.
class IncomingCallMain : public QWidget {
public:
    // Builds the column from top to bottom and ends with refresh, which needs number_ and badge_
    // to exist and the panel's caller to be set already. The child widgets keep the panel pointer
    // for painting, and the buttons use it to reach its handlers.
    IncomingCallMain(WindowsIncomingCallPanel *card, QWidget *parent) : QWidget(parent), card_(card) {
        setObjectName(QStringLiteral("incomingCallMain"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 24, 0, 28);
        column->setSpacing(8);
        header_ = new IncomingHeader(card, this);
        column->addWidget(header_, 0, Qt::AlignHCenter);

        auto *caller = new QWidget;
        caller->setObjectName(QStringLiteral("incomingCaller"));
        auto *details = new QVBoxLayout(caller);
        details->setContentsMargins(16, 0, 16, 0);
        details->setSpacing(10);
        // This stretch and its twin after the badge take equal shares of the spare height, which
        // centres the caller block.
        details->addStretch(1);
        avatar_ = new IncomingAvatar(card, caller);
        details->addWidget(avatar_);
        details->addWidget(new IncomingCallerName(card, caller));
        number_ = new IncomingNumberPill(card, caller);
        details->addWidget(number_, 0, Qt::AlignHCenter);
        badge_ = new IncomingTypeBadge(card, caller);
        details->addWidget(badge_, 0, Qt::AlignHCenter);
        details->addStretch(1);
        // The area is the one item of the column with a stretch, so the header and buttons keep
        // their heights and it gets the rest. A panel 600 px high leaves 600 - 52 (margins) - 48 -
        // 120 - 16 (two gaps) = 364 px. The block wants 180 + 36 + 32 + 26 + 30 = 304 px with a
        // name of the usual height, and 220 once the avatar has shrunk to 96.
        column->addWidget(new ShrinkingArea(QStringLiteral("callerArea"), caller, this), 1);

        decline = new IncomingActionButton(DialIcon::callEnd, DialPanelLook::redDeep,
                                           QString::fromUtf16(dial_texts::decline), this);
        decline->setObjectName(QStringLiteral("incomingDeclineButton"));
        decline->setOnTap([card] { card->handleDecline(); });
        accept = new IncomingActionButton(DialIcon::call, DialPanelLook::brand, QString::fromUtf16(dial_texts::accept),
                                          this);
        accept->setObjectName(QStringLiteral("incomingAcceptButton"));
        accept->setOnTap([card] { card->handleAccept(); });
        // Spaced evenly: three equal gaps around the two buttons (mirrored right to left).
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(0);
        // The three stretches share what the buttons leave: at 358 px wide, 358 - 2 * 104 = 150,
        // so each gap is 50 px.
        buttons->addStretch(1);
        buttons->addWidget(decline);
        buttons->addStretch(1);
        buttons->addWidget(accept);
        buttons->addStretch(1);
        column->addLayout(buttons);
        refresh();
    }

    IncomingActionButton *decline;
    IncomingActionButton *accept;

    // The caller's values changed.
    void refresh() {
        const IncomingCaller &caller = card_->caller();
        // A hidden widget takes no room in the layout, so a caller without a number or type also
        // loses the gap around that row.
        number_->setVisible(!caller.displayNumber().isEmpty());
        badge_->setVisible(!caller.type.value_or(QString()).isEmpty());
        // Name, pill and badge derive their hints from the caller, and layouts cache hints.
        // Without this the widgets would repaint new text in the sizes of the old one. The search
        // is recursive, so it also reaches the parts nested inside the caller area.
        for (QWidget *part : findChildren<QWidget *>())
            part->updateGeometry();
        update();
    }

    // The ring pulse moved on.
    void ringMoved() {
        // Just the two parts that read the ring value are repainted; the background and the texts
        // don't change with the pulse, which ticks as long as the panel lives.
        header_->update();
        avatar_->update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        paintCardPart(card_, [this] {
            const DialPanelLook look = DialPanelLook::of(this);
            QPainter painter(this);
            QLinearGradient background(rect().topLeft(), rect().bottomRight());
            background.setColorAt(0, look.dark ? QColor(0x1F, 0x29, 0x37) : QColor(0xF0, 0xFD, 0xF4));
            background.setColorAt(1, look.dark ? QColor(0x11, 0x18, 0x27) : QColor(0xFF, 0xFF, 0xFF));
            painter.fillRect(rect(), background);
        });
    }

private:
    WindowsIncomingCallPanel *card_;
    IncomingHeader *header_;
    IncomingAvatar *avatar_;
    IncomingNumberPill *number_;
    IncomingTypeBadge *badge_;
};

} // namespace

// The fallback is created first, so it is there to be shown whatever happens in setUp. Its buttons
// are wired to the handlers rather than to the actions, which are looked up at tap time; a later
// setCaller thus needs no rewiring.
WindowsIncomingCallPanel::WindowsIncomingCallPanel(IncomingCaller caller, std::function<void()> onAccept,
                                                   std::function<void()> onDecline, QWidget *parent)
    : QWidget(parent), caller_(std::move(caller)), onAccept_(std::move(onAccept)), onDecline_(std::move(onDecline)),
      fallback_(new IncomingCallFallbackCard(this)) {
    setObjectName(QStringLiteral("incoming_call_panel"));
    fallback_->setActions([this] { handleDecline(); }, [this] { handleAccept(); });
    setUp();
    // Passes the panel's own values back in as copies. The point is the rest of setCaller: filling
    // the fallback and choosing which card is on show.
    setCaller(caller_, onAccept_, onDecline_);
}

// The animations and views are child objects, deleted by the base destructor after this class's
// members are gone. Stopping here ends the ticks while the panel is still whole. Either pointer
// may be null if setUp broke off early.
WindowsIncomingCallPanel::~WindowsIncomingCallPanel() {
    try {
        if (slide_)
            slide_->stop();
        if (ring_)
            ring_->stop();
    } catch (const std::exception &error) {
        printLine(QStringLiteral("Error disposing animation controllers: ") + QString::fromUtf8(error.what()));
    }
}

// Any step may throw, and what was made before it stays: slide_ and ring_ can exist while main_ is
// null. The other methods therefore check each pointer on its own.
void WindowsIncomingCallPanel::setUp() {
    try {
        slide_ = new QVariantAnimation(this);
        slide_->setDuration(slideMs);
        slide_->setStartValue(0.0);
        slide_->setEndValue(1.0);
        slide_->setEasingCurve(curves::easeOutBack());
        ring_ = new QVariantAnimation(this);
        // One loop covers both directions: 3000 ms, with the peak of 1 at the halfway key. Start
        // and end are both 0, so the endless repeat has no jump.
        ring_->setDuration(2 * ringMs);
        ring_->setStartValue(0.0);
        ring_->setKeyValueAt(0.5, 1.0);
        ring_->setEndValue(0.0);
        ring_->setLoopCount(-1);
        ring_->start();
        auto *main = new IncomingCallMain(this, this);
        // Stored as a plain QWidget because its class is local to this file. Nothing else is ever
        // assigned to main_, which is what makes the casts back to IncomingCallMain valid.
        main_ = main;
        connect(slide_, &QVariantAnimation::valueChanged, this, [this] { placeMain(); });
        connect(ring_, &QVariantAnimation::valueChanged, main, [main] { main->ringMoved(); });
        // Started after the connection to placeMain, so that its steps move the card from the
        // first one on.
        slide_->start();
        initialized_ = true;
        runDetached(ErrorLogService::instance().log(QStringLiteral("WindowsIncomingCallPanel initialized"),
                                                    LogSeverity::info,
                                                    LogOptions().withContext(callerContext(caller_))));
    } catch (...) {
        // Needed beside initialized_: if the logging above throws, initialized_ is already true,
        // and this flag alone selects the fallback.
        initFailed_ = true;
        logDialPanelCrash(QStringLiteral("CRASH initializing WindowsIncomingCallPanel"), callerContext(caller_));
    }
}

void WindowsIncomingCallPanel::setCaller(IncomingCaller caller, std::function<void()> onAccept,
                                         std::function<void()> onDecline) {
    caller_ = std::move(caller);
    onAccept_ = std::move(onAccept);
    onDecline_ = std::move(onDecline);
    // A drawing failure is forgotten here, so the animated card is shown and tried again with the
    // new values. A failed set-up is not: setUp isn't run again, and the fallback stays for the
    // panel's life.
    drawingFailed_ = false;
    fallback_->setContent(caller_.shownName(), caller_.displayNumber(), std::nullopt);
    showFallback(initFailed_ || !initialized_);
    if (main_)
        static_cast<IncomingCallMain *>(main_)->refresh();
}

// Asks for the widget's own hidden flag rather than isVisible, which would be false for both cards
// as long as the panel itself isn't on screen.
bool WindowsIncomingCallPanel::isShowingFallback() const { return !fallback_->isHidden(); }

// Returns the button of the card on show, so the pointer can change after a drawing failure or a
// setCaller; ask again instead of keeping it.
TapControl *WindowsIncomingCallPanel::acceptButton() const {
    if (isShowingFallback() || !main_)
        return fallback_->acceptButton();
    return static_cast<IncomingCallMain *>(main_)->accept;
}

TapControl *WindowsIncomingCallPanel::declineButton() const {
    if (isShowingFallback() || !main_)
        return fallback_->declineButton();
    return static_cast<IncomingCallMain *>(main_)->decline;
}

void WindowsIncomingCallPanel::handleAccept() {
    if (slide_) {
        // Jumps to the end before stopping, because stop alone would freeze the card partway down.
        // With the value at 1, placeMain puts it at its final place before the action runs, and it
        // stays there if the action fails.
        slide_->setCurrentTime(slideMs);
        slide_->stop();
    }
    placeMain();
    try {
        // An empty action throws std::bad_function_call and ends in the same handler. Since a
        // throwing action is run a second time, one that fails halfway must be able to bear the
        // repeat.
        onAccept_();
    } catch (...) {
        logDialPanelCrash(QStringLiteral("CRASH in _handleAccept"));
        try {
            onAccept_();
        } catch (...) {
            // The second failure is left alone: the card stays for another try.
        }
    }
}

// Follows the same try, log and retry path as handleAccept but leaves the slide-in alone, so a
// card declined early goes on moving.
void WindowsIncomingCallPanel::handleDecline() {
    try {
        onDecline_();
    } catch (...) {
        logDialPanelCrash(QStringLiteral("CRASH in _handleDecline"));
        try {
            onDecline_();
        } catch (...) {
            // As for Accept.
        }
    }
}

void WindowsIncomingCallPanel::drawingFailed() {
    // Several parts can fail in the same repaint, and more may follow before the queued switch
    // runs. The flag lets the first one queue it and drops the rest until setCaller clears it.
    if (drawingFailed_)
        return;
    drawingFailed_ = true;
    // Not from inside the failed paint: the switch repaints.
    QMetaObject::invokeMethod(
        this, [this] { showFallback(true); }, Qt::QueuedConnection);
}

// Exactly one card is visible when main_ exists; without it the fallback is the only candidate.
// The raise matters because main_ was created later and so lies above the fallback. The size hints
// come from the card on show, so the parent layout has to ask for them again after a switch.
void WindowsIncomingCallPanel::showFallback(bool shown) {
    fallback_->setVisible(shown);
    if (main_)
        main_->setVisible(!shown);
    if (shown)
        fallback_->raise();
    updateGeometry();
}

QWidget *WindowsIncomingCallPanel::shownPart() const {
    return isShowingFallback() || !main_ ? static_cast<QWidget *>(fallback_) : main_;
}

QSize WindowsIncomingCallPanel::sizeHint() const { return shownPart()->sizeHint(); }

QSize WindowsIncomingCallPanel::minimumSizeHint() const { return shownPart()->minimumSizeHint(); }

// The panel has no layout of its own to handle a child's LayoutRequest, so it passes the change up
// to its parent's layout, which then reads the new hints.
bool WindowsIncomingCallPanel::event(QEvent *event) {
    // Its parts are placed by hand (the slide-in): what they need reaches the panel from here.
    if (event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QWidget::event(event);
}

// The fallback fills the panel at once, as it doesn't slide. The animated card is placed again
// from the current progress, so a resize during the slide-in keeps its relative position.
void WindowsIncomingCallPanel::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    fallback_->setGeometry(rect());
    placeMain();
}

void WindowsIncomingCallPanel::placeMain() {
    if (!main_)
        return;
    // From one card height above its place down to it.
    const qreal progress = slide_ ? slide_->currentValue().toReal() : 1.0;
    // At a height of 600 the card's top is at -600 for progress 0, at -300 for 0.5 and at 0 for 1.
    // The easing may overshoot: 1.1 puts it 60 px below its place before it settles. After the
    // slide the value stays at 1, so later resizes leave the top at 0.
    main_->setGeometry(0, qRound(-(1.0 - progress) * height()), width(), height());
}
