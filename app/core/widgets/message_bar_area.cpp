/*
 * Shows one message at a time in a bar with an optional icon and action button. showMessageBar
 * replaces the content in place and starts two timers: one takes the bar away, the other marks a
 * short time in which presses are ignored. The timeout, a click on the bar and the action button
 * all end in dismiss, which hides the bar and signals it.
 */
#include "core/widgets/message_bar_area.h"

#include "core/utils/clock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <algorithm>

namespace {

constexpr int barIconSize = 18;

// One line of a bar at its widest reads in 4 s; beyond it, about three words a second.
constexpr qsizetype charactersInALine = 60;
constexpr qsizetype charactersPerSecond = 15;
constexpr std::chrono::milliseconds shortestStay{4000};
constexpr std::chrono::milliseconds longestStay{20000};

} // namespace

// Up to 60 characters stay 4 s. With 120, the 60 beyond add 60 * 1000 / 15 = 4000 ms, which makes
// 8 s; from 300 characters on, the 20 s limit holds.
std::chrono::milliseconds readingTime(const QString &text) {
    const qsizetype beyond = std::max<qsizetype>(0, text.size() - charactersInALine);
    const std::chrono::milliseconds stay =
        shortestStay + std::chrono::milliseconds(beyond * 1000 / charactersPerSecond);
    return std::min(stay, longestStay);
}

MessageBarArea::MessageBarArea(QWidget *parent)
    : QWidget(parent), label_(new QLabel(this)), icon_(new QLabel(this)), action_(new QPushButton(this)) {
    setObjectName(QStringLiteral("messageBar"));
    // Without this attribute a plain QWidget subclass does not paint the background its style
    // sheet sets.
    setAttribute(Qt::WA_StyledBackground);
    // Bars carry server and far-end reasons: text, never markup.
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    action_->setFlat(true);
    action_->setCursor(Qt::PointingHandCursor);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 8, 10);
    icon_->setObjectName(QStringLiteral("messageBarIcon"));
    icon_->setFixedSize(barIconSize, barIconSize);
    icon_->hide();
    layout->addWidget(icon_, 0, Qt::AlignVCenter);
    layout->addWidget(label_, 1);
    layout->addWidget(action_);
    action_->installEventFilter(this);
    connect(action_, &QPushButton::clicked, this, [this] {
        // Copied first, because dismiss clears onAction_. The action runs last, so a new bar it
        // shows is not hidden again.
        const auto action = onAction_;
        dismiss();
        if (action)
            action();
    });
    hide();
}

QString MessageBarArea::text() const { return label_->text(); }

void MessageBarArea::showMessageBar(const MessageBarRequest &request) {
    // The previous bar's timer must go, or it would cut the new bar short. Replacing a bar this
    // way does not emit dismissed.
    if (hideTimer_)
        hideTimer_->deleteLater();
    label_->setText(request.text);
    icon_->setVisible(request.icon.has_value());
    if (request.icon)
        symbol_icon::show(icon_, *request.icon, barIconSize, Qt::white);
    else
        icon_->setProperty("symbolIcon", QVariant());
    action_->setText(request.actionLabel);
    action_->setVisible(!request.actionLabel.isEmpty());
    onAction_ = request.action;
    dismissOnClick_ = request.dismissOnClick;
    background_ = request.background;
    setStyleSheet(QStringLiteral("#%3 { background: %1; border-radius: %4px; }"
                                 "#%3 QLabel { color: white; }"
                                 "#%3 QPushButton { color: %2; font-weight: bold; border: none; }")
                      .arg(request.background.name(), request.actionColor.name(), objectName())
                      .arg(cornerRadius_));
    show();
    raise();
    hideTimer_ = timers::singleShot(this, request.duration, [this] { dismiss(); });
    if (graceTimer_)
        graceTimer_->deleteLater();
    // The callback is empty: only whether the timer is still running matters, and inPressGrace
    // asks for that.
    graceTimer_ = timers::singleShot(this, pressGrace, [] {});
}

bool MessageBarArea::inPressGrace() const { return graceTimer_ && graceTimer_->isActive(); }

void MessageBarArea::mousePressEvent(QMouseEvent *event) {
    if (!dismissOnClick_) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Accepted even during the grace time, so the press neither closes the bar nor travels on to
    // the parent.
    event->accept();
    if (!inPressGrace())
        dismiss();
}

// Swallowing the press keeps the button from ever going down, so its release gives no click. The
// second press of a double click arrives as its own event type and is held back too. Keyboard use
// of the button is not affected.
bool MessageBarArea::eventFilter(QObject *watched, QEvent *event) {
    // The action takes the bar away too: a press meant for what lay beneath does not take it.
    if (watched == action_ && inPressGrace() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
        return true;
    return QWidget::eventFilter(watched, event);
}

void MessageBarArea::dismiss() {
    if (hideTimer_)
        hideTimer_->deleteLater();
    // Drops the action without running it and releases whatever it captured.
    onAction_ = nullptr;
    hide();
    Q_EMIT dismissed();
}
