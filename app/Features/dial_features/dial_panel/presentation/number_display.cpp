/*
 * Shows either an editable number in a painted frame or a card with a caller's name, chosen from
 * the panel state and the widget's own width. render() and applyWidth() update the flags, and
 * applyVisibility() alone turns them into visible and hidden children. The paste and clear buttons
 * only emit signals, so changing the number is left to whoever connects to them.
 */
#include "Features/dial_features/dial_panel/presentation/number_display.h"

#include "Features/dial_features/dial_panel/presentation/dial_controls.h"
#include "Features/dial_features/dial_panel/presentation/dial_number_field.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_look.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_texts.h"
#include "Features/layout/presentation/workspace_icons.h"
#include "core/theme/c_colors.h"
#include "core/widgets/elided_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

class NameCardIcon : public QWidget {
public:
    explicit NameCardIcon(QWidget *parent) : QWidget(parent) { setFixedSize(24, 24); }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter(this).drawPixmap(
            0, 0, workspaceIcon(WorkspaceIcon::contacts, 24, DialPanelLook::brand, devicePixelRatioF()));
    }
};

} // namespace

NumberDisplay::NumberDisplay(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("numberDisplay"));
    setFixedHeight(64);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(6);

    paste_ = new InlinePasteButton(this);
    paste_->setOnTap([this] { Q_EMIT pasteRequested(); });
    row->addWidget(paste_);
    field_ = new DialNumberField(this);
    // The focus frame is painted by this widget, not by the field, so a focus change in the field
    // has to repaint the parent.
    connect(field_, &DialNumberField::focusChanged, this, qOverload<>(&QWidget::update));
    row->addWidget(field_, 1);
    clear_ = new IconButton(DialIcon::close, 18, DialPanelLook::red, this);
    clear_->setObjectName(QStringLiteral("numberClearButton"));
    clear_->setOnTap([this] { Q_EMIT clearRequested(); });
    row->addWidget(clear_);

    nameCard_ = new QWidget(this);
    nameCard_->setObjectName(QStringLiteral("nameCard"));
    auto *card = new QHBoxLayout(nameCard_);
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(8);
    card->addWidget(new NameCardIcon(nameCard_));
    auto *name = new ElidedLabel(nameCard_);
    name->setObjectName(QStringLiteral("nameCardName"));
    name->setAlignment(Qt::AlignCenter);
    QFont nameFont = name->font();
    nameFont.setPixelSize(20);
    nameFont.setWeight(QFont::DemiBold);
    name->setFont(nameFont);
    name_ = name;
    card->addWidget(name_, 1);
    auto *closeName = new IconButton(DialIcon::close, 18, DialPanelLook::red, nameCard_);
    closeName->setObjectName(QStringLiteral("nameCardClearButton"));
    closeName->setOnTap([this] { Q_EMIT clearRequested(); });
    card->addWidget(closeName);
    row->addWidget(nameCard_, 1);
    // The flags' initial values describe an empty, wide display, so before the first render() the
    // field and the paste button show and the rest is hidden.
    applyVisibility();
}

// Whether the number is empty is read from the field, not from the state, so the field must hold
// its current text before this runs; otherwise the paste and clear buttons follow the old text.
void NumberDisplay::render(const DialPanelState &state) {
    field_->setMasked(!state.showCid);
    field_->setHint(compact_ ? QString::fromUtf16(dial_texts::compactNumberHint)
                             : dial_texts::pick(this, dial_texts::numberHint));
    showsNameCard_ = state.callerDisplayName.has_value();
    if (showsNameCard_)
        name_->setFullText(*state.callerDisplayName);
    numberEmpty_ = field_->text().isEmpty();
    const QPalette::ColorRole role = QPalette::Text;
    QPalette palette = field_->palette();
    const DialPanelLook look = DialPanelLook::of(this);
    palette.setColor(role, look.text);
    field_->setPalette(palette);
    field_->setHintColor(look.mutedText);
    QPalette namePalette = name_->palette();
    namePalette.setColor(QPalette::WindowText, look.text);
    name_->setPalette(namePalette);
    applyVisibility();
    update();
}

void NumberDisplay::applyVisibility() {
    // Paste needs all three conditions: an empty number at width 280 shows the field alone, at 300
    // the field with paste, and "12" at either width the field with clear.
    paste_->setVisible(!showsNameCard_ && numberEmpty_ && !compact_);
    field_->setVisible(!showsNameCard_);
    clear_->setVisible(!showsNameCard_ && !numberEmpty_);
    nameCard_->setVisible(showsNameCard_);
}

void NumberDisplay::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    applyWidth();
}

void NumberDisplay::applyWidth() {
    // The bound is exclusive: 289 is compact, 290 is not. Only crossing it does any work, so a
    // plain resize leaves the hint and icon size alone.
    const bool compact = width() < compactBelow;
    if (compact == compact_)
        return;
    compact_ = compact;
    field_->setCompact(compact);
    clear_->setIconSize(compact ? 16 : 18);
    field_->setHint(compact_ ? QString::fromUtf16(dial_texts::compactNumberHint)
                             : dial_texts::pick(this, dial_texts::numberHint));
    applyVisibility();
}

void NumberDisplay::paintEvent(QPaintEvent *) {
    const DialPanelLook look = DialPanelLook::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The frame belongs to the field only while the field is shown, so the name card never gets
    // the focus colour.
    const bool focused = !showsNameCard_ && field_->hasFocus();
    const qreal pen = focused ? 1.5 : 1.0;
    painter.setPen(QPen(focused ? CColors::withOpacity(DialPanelLook::brand, 0.5) : look.border, pen));
    painter.setBrush(look.surface);
    // A stroke is centred on its path, so half the pen is added to the inset: 2.75 for the 1.5 pen
    // and 2.5 for the 1.0 pen. The outer edge thus stays 2 pixels inside the widget and does not
    // jump on focus.
    painter.drawRoundedRect(QRectF(rect()).adjusted(pen / 2 + 2, pen / 2 + 2, -pen / 2 - 2, -pen / 2 - 2), 14, 14);
}
