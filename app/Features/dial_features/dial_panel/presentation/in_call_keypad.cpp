/*
 * Builds the in-call keypad: a strip of typed digits, the DTMF keys and a pill that hides the
 * keypad, the strip and pill being painted by hand. Taps go straight to the controller and change
 * nothing here. The digits come back in the state, and render hands them to the strip, which
 * repaints when they differ from those it holds. The strip and pill classes are local to this
 * code, so the class keeps them as TapControl pointers and casts them back where it needs their
 * own methods.
 */
#include "Features/dial_features/dial_panel/presentation/in_call_keypad.h"

#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/dial_features/dial_panel/presentation/call_controls.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_look.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_texts.h"
#include "core/theme/c_colors.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The strip with the digits typed during this call, each as far as it got: sent in the text colour,
// still on its way faint, not sent red and struck through. A small red clear icon at its end.
class DtmfDigitsStrip : public TapControl {
public:
    explicit DtmfDigitsStrip(QWidget *parent) : TapControl(parent) {
        setObjectName(QStringLiteral("dtmfDigitsStrip"));
        setFixedHeight(36);
    }

    void setDigits(const QList<DtmfDigit> &digits) {
        if (digits == digits_)
            return;
        digits_ = digits;
        QString text;
        // The accessible name holds the digits of every status, those not sent included, and does
        // not tell them apart.
        for (const DtmfDigit &digit : digits_)
            text += digit.digit;
        setAccessibleName(text);
        update();
    }
    const QList<DtmfDigit> &digits() const { return digits_; }

protected:
    void paintEvent(QPaintEvent *) override {
        const DialPanelLook look = DialPanelLook::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(CColors::withOpacity(DialPanelLook::brand, 0.25), 1));
        painter.setBrush(CColors::withOpacity(DialPanelLook::brand, 0.08));
        // The half-pixel inset puts the 1 px outline on whole pixels and keeps it inside the
        // widget.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const qreal iconTop = (height() - 16) / 2.0;
        // The icons swap sides in a right-to-left layout. The 26 is a 10 px margin plus the 16 px
        // icon.
        paintDialIcon(painter, QRectF(rtl ? width() - 26 : 10, iconTop, 16, 16), DialIcon::dialpad,
                      DialPanelLook::brand);
        paintDialIcon(painter, QRectF(rtl ? 10 : width() - 26, iconTop, 16, 16), DialIcon::close, DialPanelLook::red);
        paintDigits(painter, look);
    }

private:
    static QColor colourOf(DtmfDigitStatus status, const DialPanelLook &look) {
        switch (status) {
        case DtmfDigitStatus::sent:
            return look.text;
        case DtmfDigitStatus::pending:
            return CColors::withOpacity(look.mutedText, 0.6);
        case DtmfDigitStatus::notSent:
            return DialPanelLook::red;
        }
        // Reached only by a value outside the enumerators, which is drawn like a sent digit.
        return look.text;
    }

    // Left to right in both languages, centred between the icons; what does not fit is cut at the
    // end with an ellipsis.
    void paintDigits(QPainter &painter, const DialPanelLook &look) {
        QFont font = this->font();
        font.setPixelSize(16);
        font.setWeight(QFont::DemiBold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
        const QFontMetricsF metrics(font);
        // Each side gives up 36 px: the 10 px margin, the 16 px icon and a 10 px gap. A strip 200
        // wide leaves 128 for digits.
        const QRectF area = QRectF(rect()).adjusted(36, 0, -36, 0);
        const QString ellipsis(QChar(0x2026));
        qreal total = 0;
        qsizetype shown = digits_.size();
        for (qsizetype i = 0; i < digits_.size(); ++i)
            total += metrics.horizontalAdvance(digits_.at(i).digit);
        if (total > area.width()) {
            // The ellipsis is counted first, so the digits kept leave room for it. With 12 px
            // digits, a 14 px ellipsis and 100 px of room, nine digits need 108; seven then fit,
            // as 14 + 84 is 98 and an eighth would make 110.
            total = metrics.horizontalAdvance(ellipsis);
            shown = 0;
            while (shown < digits_.size() &&
                   total + metrics.horizontalAdvance(digits_.at(shown).digit) <= area.width()) {
                total += metrics.horizontalAdvance(digits_.at(shown).digit);
                ++shown;
            }
        }
        // The lower bound of 0 keeps the text from starting left of the area when even the
        // ellipsis is too wide.
        qreal x = area.left() + std::max<qreal>(0, (area.width() - total) / 2);
        // Centres the line by its ascent and descent: with 15 and 4 in a strip 36 high, the
        // baseline is at 18 + 5.5, or 23.5.
        const qreal baseline = area.center().y() + (metrics.ascent() - metrics.descent()) / 2;
        for (qsizetype i = 0; i < shown; ++i) {
            const DtmfDigit &digit = digits_.at(i);
            QFont digitFont = font;
            // Striking out does not change a digit's width, so the advances measured with the
            // plain font still hold.
            digitFont.setStrikeOut(digit.status == DtmfDigitStatus::notSent);
            painter.setFont(digitFont);
            painter.setPen(colourOf(digit.status, look));
            painter.drawText(QPointF(x, baseline), QString(digit.digit));
            x += metrics.horizontalAdvance(digit.digit);
        }
        if (shown < digits_.size()) {
            painter.setFont(font);
            painter.setPen(look.mutedText);
            painter.drawText(QPointF(x, baseline), ellipsis);
        }
    }

    QList<DtmfDigit> digits_;
};

// The rounded pill with a keyboard icon and a label. Its width is fixed from the label in
// setLabel, and paintEvent lays out the icon and text within it, so the 12 px font and the
// spacings in the two must be kept in step.
class HidePill : public TapControl {
public:
    explicit HidePill(QWidget *parent) : TapControl(parent) {
        setObjectName(QStringLiteral("hideKeypadPill"));
        setFixedHeight(30);
    }
    void setLabel(const QString &label) {
        label_ = label;
        QFont font = this->font();
        font.setPixelSize(12);
        // The parts add 62 px, so a 30 px label gives a pill 92 wide. paintEvent takes 44 of that
        // for margins, icon and gap, leaving 48 for the text.
        setFixedWidth(QFontMetrics(font).horizontalAdvance(label) + 14 + 16 + 6 + 14 + 12);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        const DialPanelLook look = DialPanelLook::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(look.border, 1));
        painter.setBrush(isHovered() ? look.surfaceHover : look.surface);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 15, 15);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const QRectF icon(rtl ? width() - 14 - 16 : 14, 7, 16, 16);
        paintDialIcon(painter, icon, DialIcon::keyboardHide, look.mutedText);
        QFont font = this->font();
        font.setPixelSize(12);
        painter.setFont(font);
        painter.setPen(look.mutedText);
        // The text fills what the icon leaves, on its left in a right-to-left layout, and ends 8
        // px from the far edge.
        const QRectF text = rtl ? QRectF(8, 0, icon.left() - 6 - 8, height())
                                : QRectF(icon.right() + 6, 0, width() - icon.right() - 6 - 8, height());
        painter.drawText(text, Qt::AlignCenter, label_);
    }

private:
    QString label_;
};

} // namespace

InCallKeypad::InCallKeypad(DialPanelController &controller, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("inCallKeypad"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 4, 12, 4);
    column->setSpacing(8);
    auto *strip = new DtmfDigitsStrip(this);
    strip->setOnTap([&controller] {
        // Forgets what was typed; nothing is sent to the call.
        controller.clearDtmfDigits();
    });
    strip_ = strip;
    column->addWidget(strip_);

    static const char *const keys[4][3] = {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}, {"*", "0", "#"}};
    auto *pad = new QWidget(this);
    // Keeps a right-to-left layout from mirroring the rows into 3 2 1.
    pad->setLayoutDirection(Qt::LeftToRight);
    auto *grid = new QGridLayout(pad);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(6);
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 3; ++col) {
            const QString digit = QString::fromLatin1(keys[row][col]);
            auto *key = new CompactDtmfKey(digit, pad);
            key->setOnTap([&controller, c = digit.at(0)] { controller.sendDtmf(c); });
            grid->addWidget(key, row, col, Qt::AlignCenter);
        }
    }
    column->addWidget(pad);
    auto *hide = new HidePill(this);
    // This only sets the controller's flag; InCallView hides the keypad and brings back the call
    // controls when it renders that state.
    hide->setOnTap([&controller] { controller.setShowInCallKeypad(false); });
    hide_ = hide;
    column->addWidget(hide_, 0, Qt::AlignHCenter);
}

void InCallKeypad::render(const DialPanelState &state) {
    static_cast<DtmfDigitsStrip *>(strip_)->setDigits(state.dtmfDigits);
    // With no digits the strip is hidden, so clearing them also takes the strip away.
    strip_->setVisible(!state.dtmfDigits.isEmpty());
    // Picked again on each render, so the pill is refitted whenever the label changes.
    static_cast<HidePill *>(hide_)->setLabel(dial_texts::pick(this, dial_texts::hide));
}

QString InCallKeypad::digitsShown(std::optional<DtmfDigitStatus> status) const {
    QString shown;
    // isHidden reads the strip's own flag, so digits are still returned while only a parent is
    // hidden.
    if (strip_->isHidden())
        return shown;
    for (const DtmfDigit &digit : static_cast<const DtmfDigitsStrip *>(strip_)->digits()) {
        // With 1 sent, 2 pending and 3 sent, asking for sent gives 13 and asking without a status
        // gives 123.
        if (!status || digit.status == *status)
            shown += digit.digit;
    }
    return shown;
}
