#include "Features/dial_features/dial_panel/presentation/windows_incoming_call_panel.h"

#include "Features/dial_features/dial_panel/presentation/call_controls.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_crash_log.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_icons.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_look.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_texts.h"
#include "Features/dial_features/dial_panel/presentation/incoming_call_fallback_card.h"
#include "Features/dial_features/dial_panel/presentation/tap_control.h"
#include "core/theme/c_colors.h"
#include "core/utils/print_line.h"
#include "core/utils/run_detached.h"
#include "core/widgets/animation_curves.h"
#include "core/widgets/painted_name.h"
#include "core/widgets/progress_animation.h"
#include "core/widgets/soft_shadow.h"
#include "services/error_log_service.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

namespace {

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
        font.setPixelSize(h > 0.5 ? 15 : 14);
        font.setWeight(h > 0.5 ? QFont::Bold : QFont::DemiBold);
        painter.setFont(font);
        const QColor grey = look.mutedText;
        painter.setPen(QColor::fromRgbF(float(curves::lerp(grey.redF(), color_.redF(), h)),
                                        float(curves::lerp(grey.greenF(), color_.greenF(), h)),
                                        float(curves::lerp(grey.blueF(), color_.blueF(), h))));
        painter.drawText(QRectF(0, 4 + 80 + 8, width(), 24), Qt::AlignHCenter | Qt::AlignTop, label_);
    }

private:
    DialIcon icon_;
    QColor color_;
    QString label_;
    ProgressAnimation *hover_;
};

// Everything of the animated card but its buttons, drawn by hand.
class IncomingCallMain : public QWidget {
public:
    IncomingCallMain(WindowsIncomingCallPanel *card, QWidget *parent) : QWidget(parent), card_(card) {
        setObjectName(QStringLiteral("incomingCallMain"));
        decline = new IncomingActionButton(DialIcon::callEnd, DialPanelLook::redDeep,
                                           QString::fromUtf16(dial_texts::decline), this);
        decline->setObjectName(QStringLiteral("incomingDeclineButton"));
        decline->setOnTap([card] { card->handleDecline(); });
        accept = new IncomingActionButton(DialIcon::call, DialPanelLook::brand, QString::fromUtf16(dial_texts::accept),
                                          this);
        accept->setObjectName(QStringLiteral("incomingAcceptButton"));
        accept->setOnTap([card] { card->handleAccept(); });
    }

    IncomingActionButton *decline;
    IncomingActionButton *accept;

protected:
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        // Spaced evenly: three equal gaps around the two buttons.
        const int gap = qMax(0, (width() - decline->width() - accept->width()) / 3);
        const int y = height() - 28 - decline->height();
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        QWidget *first = rtl ? static_cast<QWidget *>(accept) : decline;
        QWidget *second = rtl ? static_cast<QWidget *>(decline) : accept;
        first->move(gap, y);
        second->move(gap * 2 + first->width(), y);
    }

    void paintEvent(QPaintEvent *) override {
        try {
            paintCard();
        } catch (...) {
            logDialPanelCrash(QStringLiteral("CRASH in WindowsIncomingCallPanel build"));
            card_->drawingFailed();
        }
    }

private:
    qreal ringValue() const { return card_->ringAnimation() ? card_->ringAnimation()->currentValue().toReal() : 0; }

    void paintCard() {
        const DialPanelLook look = DialPanelLook::of(this);
        const IncomingCaller &caller = card_->caller();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QLinearGradient background(rect().topLeft(), rect().bottomRight());
        background.setColorAt(0, look.dark ? QColor(0x1F, 0x29, 0x37) : QColor(0xF0, 0xFD, 0xF4));
        background.setColorAt(1, look.dark ? QColor(0x11, 0x18, 0x27) : QColor(0xFF, 0xFF, 0xFF));
        painter.fillRect(rect(), background);

        const qreal t = ringValue();
        const qreal scale = 1.0 + 0.1 * curves::easeInOut().valueForProgress(t);
        const QColor green = DialPanelLook::brand;

        // Header pill.
        QFont headerFont = font();
        headerFont.setPixelSize(18);
        headerFont.setWeight(QFont::DemiBold);
        const QString heading = QString::fromUtf16(dial_texts::incomingCall);
        const int headingWidth = QFontMetrics(headerFont).horizontalAdvance(heading);
        const QRectF pill((width() - (headingWidth + 36 + 10 + 28)) / 2.0, 24, headingWidth + 36 + 10 + 28, 48);
        painter.setPen(QPen(CColors::withOpacity(green, 0.25), 1));
        painter.setBrush(CColors::withOpacity(green, look.dark ? 0.12 : 0.08));
        painter.drawRoundedRect(pill, 24, 24);
        const QRectF iconCircle(pill.left() + 8, pill.top() + 6, 36, 36);
        painter.setPen(Qt::NoPen);
        painter.setBrush(CColors::withOpacity(green, 0.2));
        painter.drawEllipse(iconCircle);
        painter.save();
        painter.translate(iconCircle.center());
        painter.rotate(qRadiansToDegrees(0.2 * std::sin(2 * std::numbers::pi * t)));
        paintDialIcon(painter, QRectF(-10, -10, 20, 20), DialIcon::phoneCallback, green);
        painter.restore();
        painter.setFont(headerFont);
        painter.setPen(green);
        painter.drawText(QRectF(iconCircle.right() + 10, pill.top(), headingWidth + 4, pill.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, heading);

        // Middle block: avatar, name, number pill, type badge; centred between header and buttons.
        QFont nameFont = font();
        nameFont.setPixelSize(28);
        nameFont.setWeight(QFont::Bold);
        QFont numberFont = font();
        numberFont.setPixelSize(16);
        numberFont.setWeight(QFont::Medium);
        numberFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
        QFont badgeFont = font();
        badgeFont.setPixelSize(12);
        badgeFont.setWeight(QFont::DemiBold);
        badgeFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
        const QString number = caller.shownNumber();
        const QString type = caller.type.value_or(QString());
        const qreal blockHeight = 180 + 8 + 36 + (number.isEmpty() ? 0 : 10 + 32) + (type.isEmpty() ? 0 : 10 + 26);
        const qreal top = pill.bottom();
        const qreal bottom = height() - 28 - 120;
        qreal y = top + qMax(8.0, (bottom - top - blockHeight) / 2);

        const QPointF centre(width() / 2.0, y + 90);
        for (int i = 0; i < 3; ++i) {
            const qreal diameter = 100 * (1 + 0.15 * i * scale);
            painter.setPen(QPen(CColors::withOpacity(green, 0.3 * (1 - 0.25 * i)), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(centre, diameter / 2, diameter / 2);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(CColors::withOpacity(green, 0.15));
        painter.drawEllipse(centre, 55, 55);
        painter.save();
        painter.translate(centre);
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
        painter.drawText(disc, Qt::AlignCenter, caller.initials());
        painter.restore();
        y += 180 + 8;

        painter.setFont(nameFont);
        painter.setPen(look.text);
        paintName(painter, QRectF(16, y, width() - 32, 36), Qt::AlignCenter, caller.shownName());
        y += 36;
        if (!number.isEmpty()) {
            y += 10;
            painter.setFont(numberFont);
            const int w = qMin(width() - 32, painter.fontMetrics().horizontalAdvance(number) + 32);
            const QRectF numberPill((width() - w) / 2.0, y, w, 32);
            painter.setPen(QPen(look.border, 1));
            painter.setBrush(look.surface);
            painter.drawRoundedRect(numberPill, 16, 16);
            painter.setPen(look.mutedText);
            painter.drawText(numberPill, Qt::AlignCenter,
                             painter.fontMetrics().elidedText(number, Qt::ElideRight, w - 16));
            y += 32;
        }
        if (!type.isEmpty()) {
            y += 10;
            const QColor color = IncomingCaller::typeColor(type);
            painter.setFont(badgeFont);
            const int w = painter.fontMetrics().horizontalAdvance(type) + 24;
            const QRectF badge((width() - w) / 2.0, y, w, 26);
            painter.setPen(Qt::NoPen);
            painter.setBrush(CColors::withOpacity(color, 0.15));
            painter.drawRoundedRect(badge, 8, 8);
            painter.setPen(color);
            painter.drawText(badge, Qt::AlignCenter, type);
        }
    }

    WindowsIncomingCallPanel *card_;
};

} // namespace

WindowsIncomingCallPanel::WindowsIncomingCallPanel(IncomingCaller caller, std::function<void()> onAccept,
                                                   std::function<void()> onDecline, QWidget *parent)
    : QWidget(parent), caller_(std::move(caller)), onAccept_(std::move(onAccept)), onDecline_(std::move(onDecline)),
      fallback_(new IncomingCallFallbackCard(this)) {
    setObjectName(QStringLiteral("incoming_call_panel"));
    fallback_->setActions([this] { handleDecline(); }, [this] { handleAccept(); });
    setUp();
    setCaller(caller_, onAccept_, onDecline_);
}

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

void WindowsIncomingCallPanel::setUp() {
    try {
        slide_ = new QVariantAnimation(this);
        slide_->setDuration(slideMs);
        slide_->setStartValue(0.0);
        slide_->setEndValue(1.0);
        slide_->setEasingCurve(curves::easeOutBack());
        ring_ = new QVariantAnimation(this);
        ring_->setDuration(2 * ringMs);
        ring_->setStartValue(0.0);
        ring_->setKeyValueAt(0.5, 1.0);
        ring_->setEndValue(0.0);
        ring_->setLoopCount(-1);
        ring_->start();
        auto *main = new IncomingCallMain(this, this);
        main_ = main;
        connect(slide_, &QVariantAnimation::valueChanged, this, [this] { placeMain(); });
        connect(ring_, &QVariantAnimation::valueChanged, main_, qOverload<>(&QWidget::update));
        slide_->start();
        initialized_ = true;
        runDetached(ErrorLogService::instance().log(QStringLiteral("WindowsIncomingCallPanel initialized"),
                                                    LogSeverity::info,
                                                    LogOptions().withContext(callerContext(caller_))));
    } catch (...) {
        initFailed_ = true;
        logDialPanelCrash(QStringLiteral("CRASH initializing WindowsIncomingCallPanel"), callerContext(caller_));
    }
}

void WindowsIncomingCallPanel::setCaller(IncomingCaller caller, std::function<void()> onAccept,
                                         std::function<void()> onDecline) {
    caller_ = std::move(caller);
    onAccept_ = std::move(onAccept);
    onDecline_ = std::move(onDecline);
    drawingFailed_ = false;
    fallback_->setContent(caller_.shownName(), caller_.displayNumber(), std::nullopt);
    showFallback(initFailed_ || !initialized_);
    if (main_)
        main_->update();
}

bool WindowsIncomingCallPanel::isShowingFallback() const { return !fallback_->isHidden(); }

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
        slide_->setCurrentTime(slideMs);
        slide_->stop();
    }
    placeMain();
    try {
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
    if (drawingFailed_)
        return;
    drawingFailed_ = true;
    // Not from inside the failed paint: the switch repaints.
    QMetaObject::invokeMethod(
        this, [this] { showFallback(true); }, Qt::QueuedConnection);
}

void WindowsIncomingCallPanel::showFallback(bool shown) {
    fallback_->setVisible(shown);
    if (main_)
        main_->setVisible(!shown);
    if (shown)
        fallback_->raise();
}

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
    main_->setGeometry(0, qRound(-(1.0 - progress) * height()), width(), height());
}
