#include "Features/dial_features/dial_panel/presentation/dial_panel_bar.h"

#include "core/utils/clock.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

DialPanelBar::DialPanelBar(QWidget *parent)
    : QWidget(parent), label_(new QLabel(this)), action_(new QPushButton(this)) {
    setObjectName(QStringLiteral("dialPanelBar"));
    label_->setWordWrap(true);
    QPalette palette = label_->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label_->setPalette(palette);
    action_->setFlat(true);
    action_->setCursor(Qt::PointingHandCursor);
    action_->setStyleSheet(QStringLiteral("QPushButton { color: white; font-weight: bold; border: none; }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 8, 10);
    row->addWidget(label_, 1);
    row->addWidget(action_);
    connect(action_, &QPushButton::clicked, this, [this] {
        const auto action = onAction_;
        dismiss();
        if (action)
            action();
    });
    hide();
}

QString DialPanelBar::text() const { return label_->text(); }

void DialPanelBar::showRequest(const MessageBarRequest &request) {
    if (hideTimer_)
        hideTimer_->deleteLater();
    label_->setText(request.text);
    action_->setText(request.actionLabel);
    action_->setVisible(!request.actionLabel.isEmpty());
    onAction_ = request.action;
    color_ = request.background;
    place();
    show();
    raise();
    update();
    if (!request.persistent)
        hideTimer_ = timers::singleShot(this, request.duration, [this] { dismiss(); });
}

void DialPanelBar::dismiss() {
    if (hideTimer_)
        hideTimer_->deleteLater();
    onAction_ = nullptr;
    hide();
}

void DialPanelBar::place() {
    const QWidget *host = parentWidget();
    if (!host)
        return;
    const int width = qMax(0, host->width() - 24);
    const int height = qMax(44, heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height());
    setGeometry(12, host->height() - height - 12, width, height);
}

void DialPanelBar::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color_);
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
}
