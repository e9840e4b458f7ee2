/*
 * Shows who the call is with and which follow-up actions fit it. The constructor builds the whole
 * column once, with the action buttons hidden; render then only changes texts, colours and
 * visibility. What may be shown of the number is decided in caller_privacy, and permissions by the
 * test passed in, asked again at each render. Taps go straight to the controller, while the avatar
 * runs its own animations between renders.
 */
#include "Features/dial_features/dial_panel/presentation/caller_info.h"

#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/dial_features/dial_panel/presentation/call_controls.h"
#include "Features/dial_features/dial_panel/presentation/caller_privacy.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_look.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_texts.h"
#include "core/theme/c_colors.h"
#include "core/widgets/animation_curves.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/soft_shadow.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

// A 60-px green disc with a person; while the call rings or connects it pulses (1.0 to 1.15 over
// 1500 ms, forth and back) and a ring grows from 60 to 90 px as it fades (2 s, repeating).
class CallAvatar : public QWidget {
public:
    explicit CallAvatar(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("callAvatar"));
        // The widest ring, 90 px with a 2-px pen, needs 92 px, so it is not clipped.
        setFixedSize(100, 100);
        pulse_ = new QVariantAnimation(this);
        pulse_->setDuration(3000);
        pulse_->setStartValue(0.0);
        // The value runs evenly from 0 to 1 and back; easing is applied when painting.
        pulse_->setKeyValueAt(0.5, 1.0);
        pulse_->setEndValue(0.0);
        pulse_->setLoopCount(-1);
        wave_ = new QVariantAnimation(this);
        wave_->setDuration(2000);
        wave_->setStartValue(0.0);
        wave_->setEndValue(1.0);
        wave_->setLoopCount(-1);
        connect(pulse_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
        connect(wave_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }

    void setPulsing(bool pulsing) {
        // Each render calls this, so only a real change touches the animations.
        if (pulsing == pulsing_)
            return;
        pulsing_ = pulsing;
        for (QVariantAnimation *animation : {pulse_, wave_}) {
            if (pulsing)
                animation->start();
            else
                animation->stop();
        }
        // Stopping an animation changes no value and so asks for no repaint; without this the last
        // ring would stay on screen.
        update();
    }
    bool isPulsing() const { return pulsing_; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        const QColor green = DialPanelLook::brand;
        qreal scale = 1.0;
        // A stopped animation keeps its last value, so the flag decides whether the values count.
        // Without it a running call could show a frozen ring and a swollen disc.
        if (pulsing_) {
            const qreal w = wave_->currentValue().toReal();
            // Halfway, at w = 0.5, the ring is 75 px wide at opacity 0.25. At w = 1 it is fully
            // transparent, so the jump back to 60 px on the next loop is not seen.
            const qreal ring = 60 + 30 * w;
            painter.setPen(QPen(CColors::withOpacity(green, 0.5 * (1 - w)), 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(centre, ring / 2, ring / 2);
            scale = 1.0 + 0.15 * curves::easeInOut().valueForProgress(pulse_->currentValue().toReal());
        }
        // The ring is already drawn and keeps its own size. Moving the origin to the centre first
        // makes the disc, shadow and icon grow evenly around it; at 1.15 the disc is 69 px wide.
        painter.translate(centre);
        painter.scale(scale, scale);
        const QRectF disc(-30, -30, 60, 60);
        paintSoftShadow(painter, disc, 30, CColors::withOpacity(green, 0.35), QPointF(0, 3), 14);
        QLinearGradient fill(disc.topLeft(), disc.bottomRight());
        fill.setColorAt(0, green.lighter(115));
        fill.setColorAt(1, green.darker(120));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawEllipse(disc);
        paintDialIcon(painter, QRectF(-16, -16, 32, 32), DialIcon::person, Qt::white);
    }

private:
    QVariantAnimation *pulse_;
    QVariantAnimation *wave_;
    bool pulsing_ = false;
};

// The controller must outlive the buttons, whose taps hold a reference to it. hasPermission must
// hold a callable: render calls it without a check, and an empty std::function throws.
CallerInfo::CallerInfo(DialPanelController &controller, PermissionTest hasPermission, QWidget *parent)
    : QWidget(parent), hasPermission_(std::move(hasPermission)) {
    setObjectName(QStringLiteral("callerInfo"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 4, 16, 4);
    column->setSpacing(6);
    // Together with the stretch at the end this keeps the block centred vertically, however many
    // buttons show.
    column->addStretch(1);
    avatar_ = new CallAvatar(this);
    column->addWidget(avatar_, 0, Qt::AlignHCenter);
    headline_ = new ElidedLabel(this);
    headline_->setObjectName(QStringLiteral("callHeadline"));
    headline_->setAlignment(Qt::AlignCenter);
    headline_->setTextInteractionFlags(Qt::NoTextInteraction);
    QFont headlineFont = headline_->font();
    headlineFont.setPixelSize(20);
    headlineFont.setWeight(QFont::Bold);
    headline_->setFont(headlineFont);
    column->addWidget(headline_);
    number_ = new QLabel(this);
    number_->setObjectName(QStringLiteral("callNumberLine"));
    number_->setTextFormat(Qt::PlainText); // the caller's number as the far end sent it
    number_->setAlignment(Qt::AlignCenter);
    QFont numberFont = number_->font();
    numberFont.setPixelSize(13);
    number_->setFont(numberFont);
    column->addWidget(number_);
    column->addSpacing(8);

    createLead_ = new CrmActionButton(QString::fromUtf16(dial_texts::createLead), DialIcon::personAdd,
                                      DialPanelLook::violet, this);
    createLead_->setOnTap([&controller] { controller.createLeadFromCall(); });
    editLead_ = new CrmActionButton(QString::fromUtf16(dial_texts::editLead), DialIcon::edit, DialPanelLook::sky, this);
    editLead_->setOnTap([&controller] { controller.editLeadFromCall(); });
    addCallLog_ =
        new CrmActionButton(QString::fromUtf16(dial_texts::addCallLog), DialIcon::callAdd, DialPanelLook::teal, this);
    addCallLog_->setOnTap([&controller] { controller.addCallLogFromCall(); });
    whatsApp_ = new CrmActionButton(QString::fromUtf16(dial_texts::whatsApp),
                                    QStringLiteral("assets/icons/whatsapp.svg"), DialPanelLook::whatsApp, this);
    whatsApp_->setOnTap([&controller] { controller.whatsAppFromCall(); });
    for (CrmActionButton *button : {createLead_, editLead_, addCallLog_, whatsApp_}) {
        // Hidden explicitly, so showing the parent does not bring them up before render has
        // chosen. The layout gives hidden buttons no room.
        button->hide();
        column->addWidget(button);
    }
    column->addStretch(1);
}

void CallerInfo::render(const DialPanelState &state) {
    // Colours are read at each render, so a change of look reaches the labels with the next one.
    const DialPanelLook look = DialPanelLook::of(this);
    avatar_->setPulsing(state.isRinging || state.isConnecting);
    const QString headline = caller_privacy::headline(state);
    headline_->setFullText(headline);
    const QString number = caller_privacy::numberUnderName(state);
    number_->setText(number);
    number_->setVisible(!number.isEmpty());
    QPalette headlinePalette = headline_->palette();
    headlinePalette.setColor(QPalette::WindowText, look.text);
    headline_->setPalette(headlinePalette);
    QPalette numberPalette = number_->palette();
    numberPalette.setColor(QPalette::WindowText, look.mutedText);
    number_->setPalette(numberPalette);

    // A held call still counts as running and keeps its buttons.
    const bool running = !state.isRinging && !state.isConnecting;
    // A missing record type becomes an empty string, which matches neither lead button.
    const QString type = state.crmRecordType.value_or(QString());
    // The type can match only one of the two, so create and edit never show together. setVisible
    // does nothing for a button already on show, so repeated renders do not replay its entrance.
    createLead_->setVisible(running && type == u"Customer" && hasPermission_(QStringLiteral("leads.create")));
    editLead_->setVisible(running && type == u"Lead");
    addCallLog_->setVisible(running && hasPermission_(QStringLiteral("calllogs.create")));
    whatsApp_->setVisible(running && caller_privacy::mayShareNumber(state));
}

QString CallerInfo::headline() const { return headline_->fullText(); }
// isVisible also needs every parent to be on show, so this is empty while the panel itself is
// hidden, even if a number is set.
QString CallerInfo::numberLine() const { return number_->isVisible() ? number_->text() : QString(); }
bool CallerInfo::isPulsing() const { return avatar_->isPulsing(); }

QStringList CallerInfo::crmButtons() const {
    QStringList labels;
    for (const CrmActionButton *button : {createLead_, editLead_, addCallLog_, whatsApp_}) {
        // isHidden looks at the button's own flag alone, so the list follows the last render even
        // before the panel is on screen.
        if (!button->isHidden())
            labels << button->label();
    }
    return labels;
}
