/*
 * Asks for a number and a kind of transfer in a modal dialog, then hands the number to one of two
 * callbacks. A tab change goes through selectType(), which records the kind that submit() later
 * uses to pick the callback. The field is cut down to digits on each change, and submitting it
 * empty shows a warning and keeps the dialog open. That warning bar starts as a child of the
 * dialog and moves to the barrier when the dialog is shown on one; from then on placeBar() must
 * keep it beside the card.
 */
#include "Features/dial_features/dial_panel/presentation/transfer_dialog.h"

#include "Features/dial_features/dial_panel/presentation/dial_panel_bar.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_icons.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_look.h"
#include "Features/dial_features/dial_panel/presentation/dial_panel_texts.h"
#include "core/widgets/modal_barrier.h"

#include "core/widgets/left_to_right.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QColor transferWarning(0xFF, 0x98, 0x00);

// A single arg() call fills the placeholders by position: %1 text, %2 muted text, %3 field and
// card background, %4 border. A new colour must keep that order. The green accent is written out
// because it is the same in both themes.
QString transferDialogStyle(bool dark) {
    const QString text = dark ? QStringLiteral("#F6F6F6") : QStringLiteral("#1F2937");
    const QString muted = dark ? QStringLiteral("#9CA3AF") : QStringLiteral("#6B7280");
    const QString field = dark ? QStringLiteral("rgba(255,255,255,0.06)") : QStringLiteral("#F3F5F7");
    const QString border = dark ? QStringLiteral("rgba(255,255,255,0.14)") : QStringLiteral("rgba(15,23,42,0.14)");
    return QStringLiteral("QLabel#transferTitle { color: %1; font-size: 18px; font-weight: 700; }"
                          "QLabel#transferSubtitle, QLabel#transferCardText { color: %2; font-size: 12px; }"
                          "QLabel#transferCardHeading { color: %1; font-size: 14px; font-weight: 600; }"
                          "QWidget#transferCard { background: %3; border: 1px solid %4; border-radius: 12px; }"
                          "QLineEdit { background: %3; color: %1; border: 1px solid %4; border-radius: 10px;"
                          " padding: 10px 12px; font-size: 15px; letter-spacing: 1px; }"
                          "QLineEdit:focus { border: 1px solid #5FB141; }"
                          "QTabBar::tab { color: %2; padding: 8px 18px; font-weight: 600; border: none;"
                          " border-bottom: 2px solid transparent; }"
                          "QTabBar::tab:selected { color: #5FB141; border-bottom: 2px solid #5FB141; }"
                          "QPushButton#transferCancel { background: transparent; color: %1; border: 1px solid %4;"
                          " border-radius: 10px; padding: 10px; font-weight: 600; }"
                          "QPushButton#transferAction { background: #5FB141; color: white; border: none;"
                          " border-radius: 10px; padding: 10px; font-weight: 700; }"
                          "QPushButton#transferClose { background: transparent; border: none; }")
        .arg(text, muted, field, border);
}

} // namespace

TransferDialog::TransferDialog(bool isDark, NumberCallback onBlindTransfer, NumberCallback onAttendedTransfer,
                               QWidget *parent)
    : QDialog(parent), isDark_(isDark), onBlind_(std::move(onBlindTransfer)),
      onAttended_(std::move(onAttendedTransfer)) {
    setObjectName(QStringLiteral("TransferDialog"));
    setModal(true);
    // Closing by accept or reject deletes the dialog, so it must be created with new, and a plain
    // pointer to it must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(dial_texts::pick(this, dial_texts::transferTitle));
    // 380 wide, narrower only in a window without room for it.
    setMaximumWidth(380);
    setStyleSheet(transferDialogStyle(isDark_));

    auto *title = new QLabel(dial_texts::pick(this, dial_texts::transferTitle), this);
    title->setObjectName(QStringLiteral("transferTitle"));
    auto *subtitle = new QLabel(dial_texts::pick(this, dial_texts::transferSubtitle), this);
    subtitle->setObjectName(QStringLiteral("transferSubtitle"));
    auto *close = new QPushButton(this);
    close->setObjectName(QStringLiteral("transferClose"));
    close->setIcon(QIcon(dialIcon(DialIcon::close, 18, DialPanelLook::of(this).icon, devicePixelRatioF())));
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    auto *header = new QHBoxLayout;
    header->addLayout(titles, 1);
    header->addWidget(close, 0, Qt::AlignTop);

    tabs_ = new QTabBar(this);
    tabs_->addTab(dial_texts::pick(this, dial_texts::blindTab));
    tabs_->addTab(dial_texts::pick(this, dial_texts::attendedTab));
    tabs_->setExpanding(true);
    tabs_->setDrawBase(false);
    // Connected only after the tabs are added: adding the first one makes it current and emits
    // currentChanged, and selectType() would then write to labels and a button that do not exist
    // yet.
    connect(tabs_, &QTabBar::currentChanged, this, &TransferDialog::selectType);

    auto *card = new QWidget(this);
    card->setObjectName(QStringLiteral("transferCard"));
    // Makes this plain widget draw the background and border that the style sheet gives it.
    card->setAttribute(Qt::WA_StyledBackground);
    cardHeading_ = new QLabel(card);
    cardHeading_->setObjectName(QStringLiteral("transferCardHeading"));
    cardText_ = new QLabel(card);
    cardText_->setObjectName(QStringLiteral("transferCardText"));
    cardText_->setWordWrap(true);
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(14, 12, 14, 12);
    cardLayout->addWidget(cardHeading_);
    cardLayout->addWidget(cardText_);
    cardLayout->addStretch();

    number_ = new QLineEdit(this);
    number_->setPlaceholderText(dial_texts::pick(this, dial_texts::transferHint));
    // This only advises on-screen keyboards; keepDigitsOnly() enforces the rule, for pasted text
    // as well.
    number_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // Numbers read left to right in both languages; the number and the hint start where the page does.
    keepLeftToRight(number_);
    connect(number_, &QLineEdit::textChanged, this, &TransferDialog::keepDigitsOnly);
    connect(number_, &QLineEdit::returnPressed, this, &TransferDialog::submit);

    auto *tabArea = new QWidget(this);
    // Both tabs share this area at a fixed height, so switching to a longer or shorter text does
    // not resize the dialog.
    tabArea->setFixedHeight(180);
    auto *tabLayout = new QVBoxLayout(tabArea);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    tabLayout->setSpacing(12);
    tabLayout->addWidget(card, 1);
    tabLayout->addWidget(number_);

    cancel_ = new QPushButton(dial_texts::pick(this, dial_texts::cancel), this);
    cancel_->setObjectName(QStringLiteral("transferCancel"));
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    action_ = new QPushButton(this);
    action_->setObjectName(QStringLiteral("transferAction"));
    action_->setDefault(false);
    action_->setAutoDefault(false);
    cancel_->setAutoDefault(false);
    connect(action_, &QPushButton::clicked, this, &TransferDialog::submit);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addWidget(cancel_, 1);
    buttons->addWidget(action_, 2);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 18);
    layout->setSpacing(12);
    layout->addLayout(header);
    layout->addWidget(tabs_);
    layout->addWidget(tabArea);
    layout->addLayout(buttons);

    bar_ = new DialPanelBar(this);
    // The signal for the first tab went out before the connection was made, so the initial texts
    // and icon are set by hand. It needs the card labels and the action button built above.
    selectType(0);
    // Focus is requested on the next turn of the event loop, which gives the caller time to show
    // the dialog. With number_ as the context, the call is dropped if the field is destroyed
    // first.
    QTimer::singleShot(0, number_, [field = number_] { field->setFocus(); });
}

void TransferDialog::selectType(int tab) {
    // Any index other than 1, including the -1 of an empty tab bar, counts as blind.
    selectedType_ = tab == 1 ? TransferTypeSelection::attended : TransferTypeSelection::blind;
    const bool blind = selectedType_ == TransferTypeSelection::blind;
    cardHeading_->setText(dial_texts::pick(this, blind ? dial_texts::blindHeading : dial_texts::attendedHeading));
    cardText_->setText(dial_texts::pick(this, blind ? dial_texts::blindText : dial_texts::attendedText));
    action_->setText(dial_texts::pick(this, blind ? dial_texts::blindAction : dial_texts::attendedAction));
    action_->setIcon(
        QIcon(dialIcon(blind ? DialIcon::swapCalls : DialIcon::callAdd, 18, Qt::white, devicePixelRatioF())));
}

// "+20 12" becomes "2012"; Arabic-Indic digits are dropped, not converted.
void TransferDialog::keepDigitsOnly(const QString &text) {
    QString digits;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digits.append(c);
    }
    // setText() emits textChanged and so calls this method again, but then the text is already all
    // digits and the comparison ends the recursion. It also moves the caret to the end, so it is
    // skipped when nothing was removed.
    if (digits != text)
        number_->setText(digits);
}

void TransferDialog::submit() {
    const QString number = number_->text().trimmed();
    if (number.isEmpty()) {
        MessageBarRequest request;
        request.text = dial_texts::pick(this, dial_texts::enterNumber);
        request.background = transferWarning;
        request.duration = std::chrono::milliseconds(2000);
        bar_->showRequest(request);
        // Placed after the request is shown, because the bar's height may depend on its text.
        placeBar();
        return;
    }
    // The number and the callback are copied into locals before accept() closes the dialog, and no
    // member is used after that. The callback therefore runs with the dialog already closed and
    // may open another view; if none was given, the number is dropped.
    const NumberCallback callback = selectedType_ == TransferTypeSelection::blind ? onBlind_ : onAttended_;
    accept();
    if (callback)
        callback(number);
}

void TransferDialog::openOver(const QWidget *context) {
    ModalBarrier::open(this, context, {0.5, true, dial_texts::pick(this, dial_texts::transferTitle)});
}

void TransferDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // On a barrier the bar becomes the barrier's, so that it can float outside the card.
    if (ModalBarrier *barrier = ModalBarrier::of(this); barrier && bar_->parentWidget() != barrier) {
        // setParent() hides a widget, so a bar that was showing has to be made visible again.
        const bool shown = bar_->isVisible();
        bar_->setParent(barrier);
        bar_->setVisible(shown);
    }
    placeBar();
}

void TransferDialog::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    placeBar();
}

// Once the bar is the barrier's child it no longer moves along with the dialog, so each move has
// to place it again.
void TransferDialog::moveEvent(QMoveEvent *event) {
    QDialog::moveEvent(event);
    placeBar();
}

// Without a barrier the bar places itself inside the dialog. Otherwise the dialog's geometry() is
// used as being in the coordinates of the bar's parent, so both must sit on the same layer.
void TransferDialog::placeBar() {
    const QWidget *layer = bar_->parentWidget();
    if (layer == this || !layer) {
        bar_->place();
        return;
    }
    // Under the card, or above it when the window has no room below; as wide as the card.
    constexpr int gap = DialPanelBar::margin;
    const QRect card = geometry();
    // heightForWidth() gives -1 for a widget whose height does not depend on its width; the size
    // hint is used then. The result is at least 44.
    const int height = std::max(44, bar_->heightForWidth(card.width()) > 0 ? bar_->heightForWidth(card.width())
                                                                           : bar_->sizeHint().height());
    // QRect::bottom() is the last row inside the card, hence the + 1. A card at top 100 and 300
    // high has bottom 399, so the bar starts at 400 + gap. In a layer 440 high a bar of 44 does
    // not fit there and goes to 100 - gap - 44, or to gap if that is larger.
    int top = card.bottom() + 1 + gap;
    if (top + height > layer->height() - gap)
        top = std::max(gap, card.top() - gap - height);
    bar_->setGeometry(card.left(), top, card.width(), height);
    // With too little room on both sides the bar overlaps the card, and raising it keeps it
    // readable on top.
    bar_->raise();
}

void TransferDialog::paintEvent(QPaintEvent *) {
    const DialPanelLook look = DialPanelLook::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), isDark_ ? QColor(0x1E, 0x1E, 0x24) : QColor(Qt::white));
    painter.setPen(look.border);
    // A stroked rectangle reaches one pixel past its width and height, so it is drawn one smaller
    // to keep the right and bottom edges in view.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
