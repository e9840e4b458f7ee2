#include "Features/dial_features/dial_panel/presentation/in_call_keypad.h"

#include "Features/dial_features/dial_panel/logic/dial_panel_controller.h"
#include "Features/dial_features/dial_panel/presentation/call_controls.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_look.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_texts.h"
#include "core/theme/c_colors.h"
#include "core/widgets/elided_label.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// The strip with the digits sent during this call; a small red clear icon at its end.
class DtmfDigitsStrip : public TapControl {
public:
    explicit DtmfDigitsStrip(QWidget *parent) : TapControl(parent) {
        setObjectName(QStringLiteral("dtmfDigitsStrip"));
        setFixedHeight(36);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(36, 0, 36, 0);
        digits = new ElidedLabel(this);
        digits->setObjectName(QStringLiteral("dtmfDigits"));
        digits->setAlignment(Qt::AlignCenter);
        digits->setLayoutDirection(Qt::LeftToRight);
        digits->setAttribute(Qt::WA_TransparentForMouseEvents);
        QFont font = digits->font();
        font.setPixelSize(16);
        font.setWeight(QFont::DemiBold);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 2);
        digits->setFont(font);
        row->addWidget(digits);
    }
    ElidedLabel *digits;

protected:
    void paintEvent(QPaintEvent *) override {
        const DialPanelLook look = DialPanelLook::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(CColors::withOpacity(DialPanelLook::brand, 0.25), 1));
        painter.setBrush(CColors::withOpacity(DialPanelLook::brand, 0.08));
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const qreal iconTop = (height() - 16) / 2.0;
        paintDialIcon(painter, QRectF(rtl ? width() - 26 : 10, iconTop, 16, 16), DialIcon::dialpad,
                      DialPanelLook::brand);
        paintDialIcon(painter, QRectF(rtl ? 10 : width() - 26, iconTop, 16, 16), DialIcon::close, DialPanelLook::red);
        QPalette palette = digits->palette();
        palette.setColor(QPalette::WindowText, look.text);
        digits->setPalette(palette);
    }
};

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
    digits_ = strip->digits;
    column->addWidget(strip_);

    static const char *const keys[4][3] = {{"1", "2", "3"}, {"4", "5", "6"}, {"7", "8", "9"}, {"*", "0", "#"}};
    auto *pad = new QWidget(this);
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
    hide->setOnTap([&controller] { controller.setShowInCallKeypad(false); });
    hide_ = hide;
    column->addWidget(hide_, 0, Qt::AlignHCenter);
}

void InCallKeypad::render(const DialPanelState &state) {
    digits_->setFullText(state.dtmfDigits);
    strip_->setVisible(!state.dtmfDigits.isEmpty());
    static_cast<HidePill *>(hide_)->setLabel(dial_texts::pick(this, dial_texts::hide));
}

QString InCallKeypad::digitsShown() const { return strip_->isHidden() ? QString() : digits_->fullText(); }
