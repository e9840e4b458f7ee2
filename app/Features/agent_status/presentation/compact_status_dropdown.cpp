/*
 * Builds the compact status selector from four stacked parts: an offline card, a loading row, the
 * status pill and its menu. Card, pill and menu read one StatusSelectorModel, created by
 * CompactStatusDropdown; its changed signal, like a theme change, runs render, which decides what
 * is visible. A click on the pill opens the menu, a row reports its index through chosen, and the
 * dropdown hands that status to the model. The parts are painted by hand, so left and right are
 * mirrored in code for right-to-left layouts.
 */
#include "Features/agent_status/presentation/compact_status_dropdown.h"
#include "core/utils/run_detached.h"

#include "Features/agent_status/logic/status_selector_model.h"
#include "Features/agent_status/presentation/busy_spinner.h"
#include "Features/agent_status/presentation/phone_panel_outlines.h"
#include "Features/layout/presentation/workspace_look.h"
#include "core/theme/active_theme.h"
#include "core/theme/c_colors.h"
#include "core/utils/bidi_text.h"
#include "core/widgets/line_icon.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int statusPillHeight = 36;
constexpr int statusMenuRowHeight = 34;

// fromRgba keeps the alpha byte, which the QColor constructor for a plain QRgb ignores.
QColor statusInk(quint32 argb) { return QColor::fromRgba(argb); }

WorkspaceLook statusLook(const QWidget *view) { return WorkspaceLook::of(ActiveTheme::of(view)); }

// One status of the menu: dot, name, and a check after the selected one.
class StatusMenuRow : public QAbstractButton {
public:
    StatusMenuRow(const Status &status, bool selected, QWidget *parent)
        : QAbstractButton(parent), status_(status), selected_(selected) {
        setText(status.name.value_or(QStringLiteral("Unknown")));
        setAccessibleName(text());
        setObjectName(QStringLiteral("statusRow:") + text());
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(statusMenuRowHeight);
        // Has Qt repaint the row when the pointer enters or leaves, which the underMouse fill in
        // paintEvent depends on.
        setAttribute(Qt::WA_Hover);
    }
    bool isSelectedRow() const { return selected_; }

protected:
    void paintEvent(QPaintEvent *) override {
        const WorkspaceLook look = statusLook(this);
        const QColor ink = statusInk(StatusSelectorModel::statusColor(status_.color));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (underMouse() || selected_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(CColors::withOpacity(ink, selected_ ? 0.10 : 0.06));
            painter.drawRoundedRect(QRectF(rect()).adjusted(4, 2, -4, -2), 8, 8);
        }
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // Mirrored for right-to-left: at width 200 the dot spans 176 to 186, again 14 from its
        // edge.
        const qreal dotX = rtl ? width() - 14 - 10 : 14;
        painter.setPen(Qt::NoPen);
        painter.setBrush(ink);
        painter.drawEllipse(QRectF(dotX, (height() - 10) / 2.0, 10, 10));
        QFont font = this->font();
        font.setPixelSize(13);
        font.setWeight(selected_ ? QFont::DemiBold : QFont::Medium);
        painter.setFont(font);
        painter.setPen(look.text);
        // Room kept at the far end, with 26 covering the 16 wide check and its margin of 10. At
        // width 200 a selected row has 200 - 34 - 26 = 140 for the name.
        const int checkSpace = selected_ ? 26 : 8;
        const QRectF textRect = rtl ? QRectF(checkSpace, 0, width() - 34 - checkSpace, height())
                                    : QRectF(34, 0, width() - 34 - checkSpace, height());
        painter.drawText(textRect, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                         painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(textRect.width())));
        if (selected_) {
            const qreal checkX = rtl ? 10 : width() - 26;
            line_icon::paint(painter, QRectF(checkX, (height() - 16) / 2.0, 16, 16), phone_outline::check, ink, 2.2);
        }
    }

private:
    Status status_;
    bool selected_;
};

// The offline card's Retry: refresh symbol and "Retry" (the symbol alone when narrow), a spinner
// while the registration runs.
class SipRetryButton : public QAbstractButton {
public:
    SipRetryButton(QWidget *parent) : QAbstractButton(parent), spinner_(new BusySpinner(12, Qt::white, this)) {
        setObjectName(QStringLiteral("sipRetryButton"));
        setText(QStringLiteral("Retry"));
        setAccessibleName(text());
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(30);
        spinner_->hide();
    }
    // SipOfflineCard calls this on refresh and on resize, so the button follows the theme, the
    // card's width and the running registration.
    void setLook(const QColor &accent, bool wide, bool busy) {
        accent_ = accent;
        wide_ = wide;
        busy_ = busy;
        setEnabled(!busy);
        // Must come before the spinner is placed, which reads width(): 72 puts it at 30, and 36 at
        // 12.
        setFixedWidth(wide ? 72 : 36);
        spinner_->setColor(accent);
        spinner_->move((width() - 12) / 2, (height() - 12) / 2);
        spinner_->setVisible(busy);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(CColors::withOpacity(accent_, underMouse() ? 0.22 : 0.15));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        // The spinner, a child widget, is drawn over the background in place of the symbol and
        // text.
        if (busy_)
            return;
        QFont font = this->font();
        font.setPixelSize(12);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        const int textWidth = wide_ ? painter.fontMetrics().horizontalAdvance(text()) : 0;
        // Symbol 14, gap 4, then the text: a 30 wide text makes 48, so in a 72 wide button the
        // symbol starts at 12 and the text at 30.
        const qreal contentWidth = 14 + (wide_ ? 4 + textWidth : 0);
        const qreal x = (width() - contentWidth) / 2.0;
        line_icon::paint(painter, QRectF(x, (height() - 14) / 2.0, 14, 14), phone_outline::refresh, accent_, 2.0);
        if (wide_) {
            painter.setPen(accent_);
            painter.drawText(QRectF(x + 18, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        }
    }

private:
    BusySpinner *spinner_;
    QColor accent_;
    bool wide_ = true;
    bool busy_ = false;
};

} // namespace

CompactStatusDropdown::CompactStatusDropdown(QWidget *parent) : QWidget(parent), model_(new StatusSelectorModel(this)) {
    setObjectName(QStringLiteral("CompactStatusDropdown"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    offlineCard_ = new SipOfflineCard(model_, this);
    layout->addWidget(offlineCard_);
    loadingRow_ = new QWidget(this);
    loadingRow_->setFixedHeight(32);
    auto *loadingLayout = new QHBoxLayout(loadingRow_);
    loadingLayout->setContentsMargins(0, 0, 0, 0);
    loadingLayout->addWidget(new BusySpinner(16, QColor::fromRgba(StatusSelectorModel::defaultColor), loadingRow_), 0,
                             Qt::AlignCenter);
    layout->addWidget(loadingRow_);
    pill_ = new StatusPill(model_, this);
    layout->addWidget(pill_);
    menu_ = new StatusMenu(model_, this);
    layout->addWidget(menu_);
    // Ignored while a choice is being sent, so the menu stays closed until the model has settled
    // it.
    connect(pill_, &QAbstractButton::clicked, this, [this] {
        if (!model_->isUpdating())
            setExpanded(!isExpanded_);
    });
    connect(menu_, &StatusMenu::chosen, this, [this](int index) {
        setExpanded(false);
        // The rows carry only an index, so it is checked against the current list before use.
        if (index >= 0 && index < model_->statuses().size())
            runDetached(model_->updateStatus(model_->statuses().at(index)));
    });
    connect(model_, &StatusSelectorModel::changed, this, &CompactStatusDropdown::render);
    connect(&ActiveTheme::instance(), &ActiveTheme::changed, this, &CompactStatusDropdown::render);
    // Comes after the widgets and connections, because loading the statuses emits changed at once
    // and render touches all the parts.
    model_->start();
    render();
}

// The model is a child and is deleted after this body, so its timers and its waiting poll are
// silenced first.
CompactStatusDropdown::~CompactStatusDropdown() { model_->stop(); }

void CompactStatusDropdown::setExpanded(bool expanded) {
    if (isExpanded_ == expanded)
        return;
    isExpanded_ = expanded;
    render();
}

void CompactStatusDropdown::render() {
    // Comes first, since the pill's elapsed text depends on the setting. It emits nothing, so
    // render does not call itself.
    model_->syncTimerSetting();
    // At most one of card, loading row and pill shows, in that order of precedence. With no card
    // and loading done, an empty list shows none of them.
    const bool offline = model_->showsOfflineCard();
    const bool loading = !offline && model_->isLoading();
    const bool pill = !offline && !loading && !model_->statuses().isEmpty();
    offlineCard_->setVisible(offline);
    loadingRow_->setVisible(loading);
    pill_->setVisible(pill);
    // Called even when nothing was toggled, because it also updates the pill's spinner and
    // accessible name.
    pill_->setExpanded(isExpanded_);
    menu_->setVisible(pill && isExpanded_);
    // isVisibleTo ignores whether the dropdown itself is on screen yet, so an open menu is filled
    // before it appears.
    if (menu_->isVisibleTo(this))
        menu_->rebuild();
    offlineCard_->refresh();
    pill_->update();
    updateGeometry();
}

StatusPill::StatusPill(StatusSelectorModel *model, QWidget *parent)
    : QAbstractButton(parent), model_(model), spinner_(new BusySpinner(12, Qt::white, this)) {
    setObjectName(QStringLiteral("statusPill"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(statusPillHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    spinner_->hide();
}

void StatusPill::setExpanded(bool expanded) {
    expanded_ = expanded;
    // The spinner stands where the label would be; paintEvent leaves the label out while the
    // update runs.
    spinner_->setVisible(model_->isUpdating());
    spinner_->setColor(statusInk(model_->selectedColor()));
    placeSpinner();
    setAccessibleName(model_->label());
    update();
}

QString StatusPill::shownText() const {
    const std::optional<QString> elapsed = model_->elapsedText();
    return elapsed ? model_->label() + QStringLiteral(" · ") + *elapsed : model_->label();
}

void StatusPill::resizeEvent(QResizeEvent *) { placeSpinner(); }

void StatusPill::placeSpinner() {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Margin 14, dot 8 and gap 8 put it at 30. Right-to-left takes its own 12 off as well: at
    // width 200 it starts at 158 and ends at 170, 30 from the edge.
    const int x = rtl ? width() - 14 - 8 - 8 - 12 : 14 + 8 + 8;
    spinner_->move(x, (height() - 12) / 2);
}

void StatusPill::paintEvent(QPaintEvent *) {
    const WorkspaceLook look = statusLook(this);
    const QColor ink = statusInk(model_->selectedColor());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so the 1 wide outline covers whole pixels and is not cut at the edge.
    const QRectF capsule = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(CColors::withOpacity(ink, 0.35), 1));
    painter.setBrush(CColors::withOpacity(ink, underMouse() ? 0.16 : 0.10));
    painter.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    const qreal dotX = rtl ? width() - 14 - 8 : 14;
    painter.drawEllipse(QRectF(dotX, (height() - 8) / 2.0, 8, 8));

    const int arrowSpace = showsArrow() ? 30 : 10;
    if (showsArrow()) {
        const qreal arrowX = rtl ? 10 : width() - 10 - 16;
        line_icon::paint(painter, QRectF(arrowX, (height() - 16) / 2.0, 16, 16),
                         expanded_ ? phone_outline::chevronUp : phone_outline::chevronDown, ink, 2.0);
    }
    if (!showsLabel() || model_->isUpdating())
        return;
    const qreal textStart = 14 + 8 + 8;
    // At width 200 with the arrow, 200 - 30 - 30 = 140 remains for label and time.
    const qreal available = width() - textStart - arrowSpace;
    QFont font = this->font();
    font.setPixelSize(13);
    font.setWeight(QFont::Bold);
    painter.setFont(font);
    const std::optional<QString> elapsed = model_->elapsedText();
    QFont timeFont = font;
    timeFont.setPixelSize(12);
    timeFont.setWeight(QFont::Medium);
    // The separator always sits between the label and the time, whichever way the text runs.
    const QString timeText = !elapsed ? QString()
                             : rtl    ? *elapsed + QStringLiteral(" · ")
                                      : QStringLiteral(" · ") + *elapsed;
    const int timeWidth = elapsed ? QFontMetrics(timeFont).horizontalAdvance(timeText) : 0;
    // Only the label is shortened: with 140 free and a 50 wide time it gets 90. qMax keeps a very
    // narrow pill from asking for a negative width.
    const QString label =
        painter.fontMetrics().elidedText(model_->label(), Qt::ElideRight, int(qMax(0.0, available - timeWidth)));
    const int labelWidth = painter.fontMetrics().horizontalAdvance(label);
    painter.setPen(ink);
    // Right-to-left at width 200 with a 60 wide label: it starts at 110, and a 50 wide time stands
    // to its left at 60.
    const qreal labelX = rtl ? width() - textStart - labelWidth : textStart;
    painter.drawText(QRectF(labelX, 0, labelWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
    if (elapsed) {
        painter.setFont(timeFont);
        painter.setPen(CColors::withOpacity(ink, 0.85));
        const qreal timeX = rtl ? labelX - timeWidth : labelX + labelWidth;
        painter.drawText(QRectF(timeX, 0, timeWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, timeText);
    }
    Q_UNUSED(look);
}

StatusMenu::StatusMenu(StatusSelectorModel *model, QWidget *parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("statusMenu"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 6, 4, 6);
    layout->setSpacing(0);
}

QList<QAbstractButton *> StatusMenu::rows() const { return findChildren<QAbstractButton *>(); }

void StatusMenu::rebuild() {
    // deleteLater leaves the old rows in the layout until the event loop runs; hidden, they take
    // up no room beside the new ones.
    for (QAbstractButton *row : rows()) {
        row->hide();
        row->deleteLater();
    }
    for (int i = 0; i < model_->statuses().size(); ++i) {
        const Status &status = model_->statuses().at(i);
        auto *row = new StatusMenuRow(status, model_->isSelected(status), this);
        connect(row, &QAbstractButton::clicked, this, [this, i] { Q_EMIT chosen(i); });
        layout()->addWidget(row);
    }
}

void StatusMenu::paintEvent(QPaintEvent *) {
    const WorkspaceLook look = statusLook(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(look.border, 1));
    painter.setBrush(look.panel);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

SipOfflineCard::SipOfflineCard(StatusSelectorModel *model, QWidget *parent)
    : QWidget(parent), model_(model), retry_(new SipRetryButton(this)) {
    setObjectName(QStringLiteral("sipOfflineCard"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The tile, title and message positions in layoutNow are worked out from this height.
    setFixedHeight(56);
    connect(retry_, &QAbstractButton::clicked, this, [this] { runDetached(model_->retryRegistration()); });
}

QColor SipOfflineCard::accent() const {
    return ActiveTheme::of(this).isDark() ? QColor::fromRgba(0xFFF59E0B) : QColor::fromRgba(0xFFDC2626);
}

// A narrow card has no line for the message, so none is given.
QString SipOfflineCard::message() const { return isWide() ? model_->offlineMessage() : QString(); }

void SipOfflineCard::refresh() {
    static_cast<SipRetryButton *>(retry_)->setLook(accent(), isWide(), model_->isRetrying());
    // resizeEvent does not read its argument, so null is enough to place the button again after
    // its width changed.
    resizeEvent(nullptr);
    update();
}

void SipOfflineCard::resizeEvent(QResizeEvent *) {
    // Sets the button's width, which the position below needs: at card width 300 a wide button
    // starts at 300 - 10 - 72 = 218.
    static_cast<SipRetryButton *>(retry_)->setLook(accent(), isWide(), model_->isRetrying());
    // layoutNow uses the same padding rule, and the two must agree or the words could run into the
    // button.
    const int padding = width() < 235 ? 8 : 10;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    retry_->move(rtl ? padding : width() - padding - retry_->width(), (height() - retry_->height()) / 2);
}

// Works out where everything goes without painting; a rectangle left empty tells paintEvent to
// skip that part. It reads the Retry button's width, so setLook must have run first.
SipOfflineCard::Layout SipOfflineCard::layoutNow() const {
    Layout layout;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int padding = width() < 235 ? 8 : 10;
    layout.tile = QRectF(rtl ? width() - padding - 30 : padding, (height() - 30) / 2.0, 30, 30);
    // The words stand between the tile and the Retry button, whichever side each is on.
    const qreal tileSide = padding + 30 + padding;
    const qreal retrySide = padding + retry_->width() + padding;
    // At card width 300 with padding 10 and a 72 wide button: 300 - 50 - 92 = 158.
    const qreal textWidth = width() - tileSide - retrySide;
    if (textWidth <= 0)
        return layout;
    const qreal textLeft = rtl ? retrySide : tileSide;
    const bool wide = isWide();
    const QFontMetricsF titleMetrics(titleFont());
    const QString title = QStringLiteral("SIP Offline");
    // Rounded up: a width rounded down to whole pixels would cut the title that fits.
    const qreal titleWidth = qMin(textWidth, std::ceil(titleMetrics.horizontalAdvance(title)));
    // At height 56 a wide card puts the title at 10 to 28 and the message at 29 to 45; a narrow
    // card centres the title alone at 19.
    const qreal titleY = wide ? height() / 2.0 - 18 : (height() - 18) / 2.0;
    layout.title = QRectF(rtl ? textLeft + textWidth - titleWidth : textLeft, titleY, titleWidth, 18);
    layout.titleText = titleMetrics.elidedText(title, Qt::ElideRight, titleWidth + 0.5);
    if (!wide)
        return layout;
    // The 10 is 5 of padding on either side of the text.
    const qreal badgeWidth = std::ceil(QFontMetricsF(badgeFont()).horizontalAdvance(badgeText())) + 10;
    // The badge is left out, not shortened, when it does not fit: a 72 wide title, the gap of 6
    // and an 80 wide badge just fill 158.
    if (titleWidth + 6 + badgeWidth <= textWidth)
        layout.badge =
            QRectF(rtl ? layout.title.left() - 6 - badgeWidth : layout.title.right() + 6, titleY + 2, badgeWidth, 14);
    layout.message = QRectF(textLeft, height() / 2.0 + 1, textWidth, 16);
    // An English sentence keeps its full stop at its end on a right-to-left page too.
    layout.messageText =
        firstStrongIsolated(QFontMetricsF(messageFont()).elidedText(message(), Qt::ElideRight, textWidth));
    return layout;
}

// layoutNow measures with this font and paintEvent draws with it, as with the two fonts below; a
// size changed in only one place would cut or misplace text.
QFont SipOfflineCard::titleFont() const {
    QFont title = font();
    title.setPixelSize(13);
    title.setWeight(QFont::Bold);
    return title;
}

QFont SipOfflineCard::badgeFont() const {
    QFont badge = font();
    badge.setPixelSize(9);
    badge.setWeight(QFont::Bold);
    return badge;
}

QFont SipOfflineCard::messageFont() const {
    QFont line = font();
    line.setPixelSize(11);
    return line;
}

QString SipOfflineCard::badgeText() { return QStringLiteral("UNREGISTERED"); }

void SipOfflineCard::paintEvent(QPaintEvent *) {
    const WorkspaceLook look = statusLook(this);
    const bool dark = ActiveTheme::of(this).isDark();
    const QColor accent = this->accent();
    const QColor iconInk = dark ? QColor::fromRgba(0xFFFCD34D) : QColor::fromRgba(0xFFB91C1C);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const Layout layout = layoutNow();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(CColors::withOpacity(accent, 0.35), 1));
    painter.setBrush(CColors::withOpacity(accent, dark ? 0.12 : 0.07));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);

    painter.setPen(Qt::NoPen);
    painter.setBrush(CColors::withOpacity(accent, 0.18));
    painter.drawRoundedRect(layout.tile, 8, 8);
    line_icon::paint(painter, layout.tile.adjusted(6, 6, -6, -6), phone_outline::wifiOff, iconInk, 2.0);

    // Nothing beyond the tile fits; the Retry button is a child and paints itself.
    if (layout.title.isEmpty())
        return;
    painter.setFont(titleFont());
    painter.setPen(look.text);
    // The title rectangle is exactly as wide as the title: a pixel more so that no rounding cuts it.
    painter.drawText(layout.title.adjusted(0, 0, 1, 0), Qt::AlignVCenter | Qt::AlignLeft, layout.titleText);
    if (!layout.badge.isEmpty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(CColors::withOpacity(accent, 0.16));
        painter.drawRoundedRect(layout.badge, 7, 7);
        painter.setFont(badgeFont());
        painter.setPen(accent);
        painter.drawText(layout.badge, Qt::AlignCenter, badgeText());
    }
    if (layout.message.isEmpty())
        return;
    painter.setFont(messageFont());
    painter.setPen(look.mutedText);
    painter.drawText(layout.message, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), layout.messageText);
}
