#include "Features/crm_features/shared/presentation/date_range_filter.h"

#include "core/widgets/progress_animation.h"
#include "core/widgets/soft_shadow.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

QCoro::Task<void> DateRangeFilter::showDesktop(QWidget *context, OnApply onApply, QString title,
                                               std::optional<QString> initialStartDate,
                                               std::optional<QString> initialEndDate,
                                               std::optional<QDateTime> maxDate) {
    DateRangePanelConfig config{true,
                                std::move(title),
                                std::move(initialStartDate),
                                std::move(initialEndDate),
                                std::move(maxDate),
                                std::move(onApply)};
    QCoro::Task<void> shown = show(context, std::move(config));
    co_await std::move(shown);
}

QCoro::Task<void> DateRangeFilter::showMobile(QWidget *context, std::optional<QString> initialEndDate,
                                              std::optional<QString> initialStartDate, std::optional<QDateTime> maxDate,
                                              OnApply onApply, QString title) {
    DateRangePanelConfig config{false,
                                std::move(title),
                                std::move(initialStartDate),
                                std::move(initialEndDate),
                                std::move(maxDate),
                                std::move(onApply)};
    QCoro::Task<void> shown = show(context, std::move(config));
    co_await std::move(shown);
}

DateRangeFilterLayer *DateRangeFilter::openLayer(const QWidget *context) {
    QWidget *host = OverlayLayer::hostOf(context);
    return host ? host->findChild<DateRangeFilterLayer *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

QCoro::Task<void> DateRangeFilter::show(QWidget *context, DateRangePanelConfig config) {
    QWidget *host = OverlayLayer::hostOf(context);
    if (!host)
        co_return;
    auto *layer = new DateRangeFilterLayer(host, std::move(config));
    Completer<bool> closed = layer->closed();
    layer->show();
    layer->setFocus(Qt::PopupFocusReason);
    co_await closed;
}

DateRangeFilterLayer::DateRangeFilterLayer(QWidget *host, DateRangePanelConfig config)
    : OverlayLayer(host), isDesktop_(config.isDesktop), panel_(new DateRangeFilterPanel(std::move(config), this)),
      transition_(new ProgressAnimation(std::chrono::milliseconds(220), this)) {
    setAccessibleName(QStringLiteral("Close"));
    panel_->setGraphicsEffect(new QGraphicsOpacityEffect(panel_));
    connect(panel_, &DateRangeFilterPanel::contentResized, this, &DateRangeFilterLayer::placePanel);
    connect(panel_, &DateRangeFilterPanel::closeRequested, this, &DateRangeFilterLayer::dismiss);
    connect(transition_, &ProgressAnimation::valueChanged, this, [this] {
        placePanel();
        update();
    });
    connect(transition_, &ProgressAnimation::statusChanged, this, [this](ProgressAnimation::Status status) {
        if (status == ProgressAnimation::Status::dismissed && closing_)
            deleteLater();
    });
    placePanel();
    transition_->forward();
}

DateRangeFilterLayer::~DateRangeFilterLayer() { completeLater(); }

void DateRangeFilterLayer::completeLater() {
    if (closed_.isCompleted())
        return;
    // The opener resumes on a later turn of the event loop, never inside the panel's own handlers.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [closed = closed_]() mutable { closed.complete(true); }, Qt::QueuedConnection);
}

void DateRangeFilterLayer::dismiss() {
    if (closing_)
        return;
    closing_ = true;
    restoreFocus();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    completeLater();
    transition_->reverse();
}

void DateRangeFilterLayer::placePanel() {
    const qreal shown = transition_->curved(QEasingCurve::OutCubic);
    static_cast<QGraphicsOpacityEffect *>(panel_->graphicsEffect())->setOpacity(transition_->value());
    const QSize hint = panel_->sizeHint();
    if (isDesktop_) {
        const int width = std::min(560, std::max(0, this->width() - 48));
        const int height = std::min({hint.height(), int(this->height() * 0.86), this->height() - 48});
        // Grows from 96 % to its full size while it fades in.
        const qreal scale = 0.96 + 0.04 * shown;
        const QSize size(int(width * scale), int(height * scale));
        panel_->setGeometry(
            QRect(QPoint((this->width() - size.width()) / 2, (this->height() - size.height()) / 2), size));
        return;
    }
    const int height = std::min(hint.height(), int(this->height() * 0.92));
    const int top = this->height() - int(height * shown);
    panel_->setGeometry(0, top, this->width(), height);
}

void DateRangeFilterLayer::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0, 0, 0, int(255 * 0.55 * transition_->value())));
    if (isDesktop_)
        paintSoftShadow(painter, panel_->geometry(), 24, QColor(0, 0, 0, int(60 * transition_->value())),
                        QPointF(0, 12), 32);
}

void DateRangeFilterLayer::mousePressEvent(QMouseEvent *event) {
    if (!panel_->geometry().contains(event->position().toPoint()))
        dismiss();
}

void DateRangeFilterLayer::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    OverlayLayer::keyPressEvent(event);
}
