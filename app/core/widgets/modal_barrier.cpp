#include "core/widgets/modal_barrier.h"

#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

// Space kept between the card and the window's edges.
constexpr int windowMargin = 16;

} // namespace

ModalBarrier *ModalBarrier::open(QDialog *dialog, const QWidget *context, Options options) {
    QWidget *host = OverlayLayer::hostOf(context);
    if (!host) {
        dialog->open();
        return nullptr;
    }
    auto *barrier = new ModalBarrier(host, dialog, std::move(options));
    connect(barrier, &ModalBarrier::dismissed, dialog, &QDialog::reject);
    barrier->show();
    barrier->raise();
    dialog->open();
    return barrier;
}

ModalBarrier *ModalBarrier::of(const QWidget *card) {
    return card ? qobject_cast<ModalBarrier *>(card->parentWidget()) : nullptr;
}

ModalBarrier::ModalBarrier(QWidget *host, QWidget *card, Options options)
    : OverlayLayer(host), card_(card), options_(std::move(options)) {
    setObjectName(QStringLiteral("modalBarrier"));
    setAccessibleName(options_.accessibleName);
    // A dialog becomes a plain widget of the barrier: no window of its own, no window frame.
    card->setParent(this, Qt::Widget);
    card->installEventFilter(this);
    connect(card, &QObject::destroyed, this, &ModalBarrier::closeBarrier);
    placeCard();
}

QColor ModalBarrier::barrierColour() const {
    QColor colour(Qt::black);
    colour.setAlphaF(options_.opacity);
    return colour;
}

void ModalBarrier::placeCard() {
    if (!card_)
        return;
    const QSize room = size() - QSize(2 * windowMargin, 2 * windowMargin);
    QSize wanted = card_->sizeHint().expandedTo(card_->minimumSize());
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
    if (card_ && card_->geometry().contains(event->position().toPoint()))
        return;
    if (options_.dismissible)
        Q_EMIT dismissed();
}

void ModalBarrier::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        if (options_.dismissible)
            Q_EMIT dismissed();
        return;
    }
    OverlayLayer::keyPressEvent(event);
}
