/*
 * Turns a QDialog into a plain child of a full-window overlay layer, so it needs no window of its
 * own. A click outside the card or Escape only emits dismissed, which open() wires to the dialog's
 * reject(). The dialog then hides, eventFilter sees that, and closeBarrier takes the layer down
 * and gives the focus back. Answers given inside the dialog end along the same path, so the
 * dialog's closing drives the barrier's.
 */
#include "core/widgets/modal_barrier.h"

#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Space kept between the card and the window's edges.
constexpr int windowMargin = 16;

} // namespace

ModalBarrier *ModalBarrier::open(QDialog *dialog, const QWidget *context, Options options) {
    QWidget *host = OverlayLayer::hostOf(context);
    // Without a host the dialog opens as an ordinary window and the caller gets nullptr, so the
    // result must be checked before use.
    if (!host) {
        dialog->open();
        return nullptr;
    }
    // The barrier becomes the dialog's parent here: a dialog still inside it when it is deleted
    // goes with it.
    auto *barrier = new ModalBarrier(host, dialog, std::move(options));
    connect(barrier, &ModalBarrier::dismissed, dialog, &QDialog::reject);
    barrier->show();
    barrier->raise();
    dialog->open();
    // Keys go to the card, never to the page beneath: the first control of the card that takes the focus
    // has it, or else the barrier (which Escape then dismisses).
    if (QWidget *focused = host->focusWidget(); !focused || !barrier->isAncestorOf(focused)) {
        barrier->setFocus(Qt::PopupFocusReason);
        barrier->focusNextPrevChild(true);
    }
    return barrier;
}

std::optional<int> ModalBarrier::runModal(QDialog *dialog, const QWidget *context, Options options) {
    std::optional<int> result;
    QEventLoop loop;
    // Connected before open(), so a dialog that finishes while it is being opened still leaves its
    // result. The loop is the receiver, which ends both connections when this function returns.
    connect(dialog, &QDialog::finished, &loop, [&result, &loop](int code) {
        result = code;
        loop.quit();
    });
    connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    QPointer<QDialog> shown(dialog);
    open(dialog, context, std::move(options));
    // A dialog already closed or deleted by now would not quit the loop again, so the wait is
    // skipped for it.
    if (shown && shown->isVisible())
        loop.exec(QEventLoop::DialogExec);
    return result;
}

void ModalBarrier::styleCard(QDialog *dialog, const QColor &background, const QColor &border, int radius) {
    Q_ASSERT(!dialog->objectName().isEmpty());
    dialog->setAttribute(Qt::WA_StyledBackground);
    dialog->setAutoFillBackground(false);
    // The background is written as #rrggbb, which drops its alpha, while the border keeps it:
    // black at alpha 128 becomes #80000000. The object name in the selector keeps the frame off
    // dialogs nested inside.
    dialog->setStyleSheet(QStringLiteral("QDialog#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                              .arg(dialog->objectName(), background.name(), border.name(QColor::HexArgb))
                              .arg(radius));
}

ModalBarrier *ModalBarrier::of(const QWidget *card) {
    // Looks at the direct parent alone: a control inside the card gives nullptr, and so does a
    // dialog opened without a host.
    return card ? qobject_cast<ModalBarrier *>(card->parentWidget()) : nullptr;
}

ModalBarrier::ModalBarrier(QWidget *host, QWidget *card, Options options)
    : OverlayLayer(host), card_(card), options_(std::move(options)) {
    setObjectName(QStringLiteral("modalBarrier"));
    setAccessibleName(options_.accessibleName);
    // A dialog becomes a plain widget of the barrier: no window of its own, no window frame.
    card->setParent(this, Qt::Widget);
    // Installed after setParent, which hides the widget it moves: a Hide seen at that point would
    // close the barrier at once.
    card->installEventFilter(this);
    connect(card, &QObject::destroyed, this, &ModalBarrier::closeBarrier);
    placeCard();
}

ModalBarrier::~ModalBarrier() {
    // The card, a child, is deleted after this class's part is gone: its going must not call back
    // into a barrier that is half destroyed.
    if (card_) {
        card_->removeEventFilter(this);
        disconnect(card_, nullptr, this, nullptr);
    }
}

QColor ModalBarrier::barrierColour() const {
    QColor colour(Qt::black);
    colour.setAlphaF(options_.opacity);
    return colour;
}

void ModalBarrier::placeCard() {
    if (!card_)
        return;
    if (options_.placement == Placement::bottomSheet) {
        const int width = this->width();
        const int height = card_->hasHeightForWidth() ? card_->heightForWidth(width) : card_->sizeHint().height();
        // The layer's height has the last word, even over the card's minimum. In a 400 x 800 layer
        // a sheet 300 high lands at y = 500.
        const int shown = std::min(std::max(height, card_->minimumHeight()), this->height());
        card_->setGeometry(0, this->height() - shown, width, shown);
        return;
    }
    const QSize room = size() - QSize(2 * windowMargin, 2 * windowMargin);
    QSize wanted = card_->sizeHint().expandedTo(card_->minimumSize());
    // A card with a maximum width of its own is given that width even when its size hint is
    // narrower, as far as the room allows.
    if (card_->maximumWidth() < QWIDGETSIZE_MAX)
        wanted.setWidth(card_->maximumWidth());
    const int width = std::min(wanted.width(), std::max(0, room.width()));
    const int height =
        card_->hasHeightForWidth() ? std::max(card_->heightForWidth(width), card_->minimumHeight()) : wanted.height();
    const QSize cardSize(width, std::min(height, std::max(0, room.height())));
    card_->setGeometry(
        QRect(QPoint((this->width() - cardSize.width()) / 2, (this->height() - cardSize.height()) / 2), cardSize));
}

void ModalBarrier::closeBarrier() {
    // Hiding the layer hides the card too, which leads back here through eventFilter; the flag
    // stops that second pass. Deletion is deferred because the card may still be in the middle of
    // its own event.
    if (closing_)
        return;
    closing_ = true;
    hide();
    restoreFocus();
    deleteLater();
}

bool ModalBarrier::eventFilter(QObject *watched, QEvent *event) {
    if (watched == card_) {
        switch (event->type()) {
        // Minimising the window sends a Hide as well but leaves isVisible() true, so the barrier
        // stays.
        case QEvent::Hide:
            // The dialog closed itself (an answer, its close button): the barrier goes with it.
            if (!card_->isVisible())
                closeBarrier();
            break;
        case QEvent::LayoutRequest:
            placeCard();
            break;
        default:
            break;
        }
    }
    return OverlayLayer::eventFilter(watched, event);
}

void ModalBarrier::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.fillRect(rect(), barrierColour());
}

void ModalBarrier::mousePressEvent(QMouseEvent *event) {
    // A press the card leaves unused travels up to its parent, this barrier; it must not count as
    // a click outside.
    if (card_ && card_->geometry().contains(event->position().toPoint()))
        return;
    if (options_.dismissible)
        Q_EMIT dismissed();
}

void ModalBarrier::keyPressEvent(QKeyEvent *event) {
    // Escape stops here even when the barrier is not dismissible, so nothing further up acts on
    // it.
    if (event->key() == Qt::Key_Escape) {
        if (options_.dismissible)
            Q_EMIT dismissed();
        return;
    }
    OverlayLayer::keyPressEvent(event);
}
