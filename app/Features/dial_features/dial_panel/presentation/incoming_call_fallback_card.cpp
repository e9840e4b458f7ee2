/*
 * Builds a static card for a ringing call from a stretch-centred column: icon, heading, caller
 * title, number, type badge and a row with the two call buttons. setContent fills the texts and
 * hides the rows that have nothing to show, while setActions hands the two callbacks to the
 * buttons. Colours come from DialPanelLook: the labels hold copies of them in their own palettes,
 * refreshed by applyColors, and the background is looked up at each paint.
 */
#include "Features/dial_features/dial_panel/presentation/incoming_call_fallback_card.h"

#include "Features/dial_features/dial_panel/presentation/call_controls.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_look.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_texts.h"
#include "Features/dial_features/dial_panel/presentation/incoming_caller.h"
#include "core/theme/c_colors.h"
#include "core/utils/bidi_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

class FallbackCallIcon : public QWidget {
public:
    // The fixed 72 px square matches the icon box in paintEvent: 12 + 48 + 12 leaves an even ring
    // of tinted circle around the glyph.
    explicit FallbackCallIcon(QWidget *parent) : QWidget(parent) { setFixedSize(72, 72); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(CColors::withOpacity(DialPanelLook::brand, 0.15));
        painter.drawEllipse(rect());
        paintDialIcon(painter, QRectF(12, 12, 48, 48), DialIcon::phoneCallback, DialPanelLook::brand);
    }
};

// The CRM record type in its colour, on the same colour at 15 %.
class TypeBadge : public QWidget {
public:
    explicit TypeBadge(QWidget *parent) : QWidget(parent) {
        // The font goes on the widget itself, not just on the painter, so that setType measures
        // with the same metrics that paintEvent draws with.
        QFont badgeFont = font();
        badgeFont.setPixelSize(12);
        badgeFont.setWeight(QFont::DemiBold);
        badgeFont.setLetterSpacing(QFont::AbsoluteSpacing, 1);
        setFont(badgeFont);
    }
    void setType(const QString &type) {
        type_ = type;
        // 24 extra pixels give 12 of padding on either side of the text: a type 40 px wide makes a
        // badge of 64 x 26.
        setFixedSize(fontMetrics().horizontalAdvance(type_) + 24, 26);
        // Two types of equal width leave the size unchanged, so the resize alone would not bring a
        // repaint.
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const QColor color = IncomingCaller::typeColor(type_);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(CColors::withOpacity(color, 0.15));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        painter.setPen(color);
        painter.drawText(rect(), Qt::AlignCenter, type_);
    }

private:
    QString type_;
};

QLabel *fallbackLabel(QWidget *parent, int pixelSize, QFont::Weight weight) {
    auto *label = new QLabel(parent);
    // Plain text keeps a name that contains markup characters from being rendered as rich text.
    label->setTextFormat(Qt::PlainText); // the caller's name and number
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    return label;
}

} // namespace

IncomingCallFallbackCard::IncomingCallFallbackCard(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("incomingCallFallbackCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    // This stretch and the equal one at the end share the spare height, which keeps the content
    // vertically centred.
    column->addStretch(1);
    column->addWidget(new FallbackCallIcon(this), 0, Qt::AlignHCenter);
    heading_ = fallbackLabel(this, 24, QFont::Bold);
    heading_->setText(QString::fromUtf16(dial_texts::incomingCall));
    column->addWidget(heading_);
    title_ = fallbackLabel(this, 20, QFont::Normal);
    title_->setObjectName(QStringLiteral("fallbackTitle"));
    column->addWidget(title_);
    number_ = fallbackLabel(this, 16, QFont::Normal);
    number_->setObjectName(QStringLiteral("fallbackNumber"));
    column->addWidget(number_);
    badge_ = new TypeBadge(this);
    badge_->setObjectName(QStringLiteral("fallbackTypeBadge"));
    column->addWidget(badge_, 0, Qt::AlignHCenter);
    column->addSpacing(20);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(40);
    buttons->addStretch(1);
    decline_ = new RoundCallButton(DialIcon::callEnd, DialPanelLook::redDeep, 72, this);
    decline_->setObjectName(QStringLiteral("fallbackDeclineButton"));
    decline_->setAccessibleName(QString::fromUtf16(dial_texts::decline));
    buttons->addWidget(decline_);
    accept_ = new RoundCallButton(DialIcon::call, DialPanelLook::brand, 72, this);
    accept_->setObjectName(QStringLiteral("fallbackAcceptButton"));
    accept_->setAccessibleName(QString::fromUtf16(dial_texts::accept));
    buttons->addWidget(accept_);
    buttons->addStretch(1);
    column->addLayout(buttons);
    column->addStretch(1);
    // Runs last because it walks heading_, title_ and number_, which must all exist by then.
    applyColors();
}

// Can be called again for another caller: each call sets the visibility of the number and the
// badge afresh, so nothing of the previous caller stays. A hidden row gives up its place in the
// column.
void IncomingCallFallbackCard::setContent(const QString &title, const QString &number,
                                          const std::optional<QString> &type) {
    title_->setText(title);
    number_->setText(ltrIsolated(number));
    // Tests the raw number, not the label's text, which has been through ltrIsolated.
    number_->setVisible(!number.isEmpty());
    const bool hasType = type && !type->isEmpty();
    badge_->setVisible(hasType);
    // badge_ is declared as a plain QWidget because TypeBadge is local to this source; the cast
    // holds as long as the constructor stores nothing else there. Without a type the old text
    // stays in the hidden badge.
    if (hasType)
        static_cast<TypeBadge *>(badge_)->setType(*type);
}

void IncomingCallFallbackCard::setActions(std::function<void()> onDecline, std::function<void()> onAccept) {
    decline_->setOnTap(std::move(onDecline));
    accept_->setOnTap(std::move(onAccept));
}

QString IncomingCallFallbackCard::title() const { return title_->text(); }
// Answers the text as displayed, so after ltrIsolated. isVisible is also false while a parent or
// the card itself is hidden, so the answer is empty until the card is shown.
QString IncomingCallFallbackCard::number() const { return number_->isVisible() ? number_->text() : QString(); }

void IncomingCallFallbackCard::applyColors() {
    const DialPanelLook look = DialPanelLook::of(this);
    for (QLabel *label : {heading_, title_, number_}) {
        QPalette palette = label->palette();
        // Only the text role is replaced; the rest of each label's palette is kept.
        palette.setColor(QPalette::WindowText, label == number_ ? look.mutedText : look.text);
        label->setPalette(palette);
    }
}

void IncomingCallFallbackCard::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // A text colour set on a label no longer follows the card's palette, so it has to be set again
    // here. The labels' own palette events go to the labels, so this does not call itself in a
    // loop.
    if (event->type() == QEvent::PaletteChange)
        applyColors();
}

void IncomingCallFallbackCard::paintEvent(QPaintEvent *) {
    const DialPanelLook look = DialPanelLook::of(this);
    QPainter(this).fillRect(rect(), look.dark ? QColor(0x12, 0x12, 0x12) : QColor(Qt::white));
}
