/*
 * Shows a page built by a callback and puts an error panel in its place when the build throws.
 * Construction and "Try Again" both go through retry(), which ends in showContent() whether the
 * build succeeded or failed. The panel's button leads back to retry(), so a page that keeps
 * failing gets a fresh panel after every attempt.
 */
#include "core/shell/error_boundary.h"

#include "services/diagnostics/error_hooks.h"
#include "services/error_log_service.h"

#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

void logBuildFailure(const FrameworkErrorReport &report) {
    // Not awaited: the panel must appear now, the entries follow in order.
    ErrorLogService::instance().logAction(QStringLiteral("Error view builder invoked"),
                                          Json{{"exceptionType", report.error.type.toStdString()}},
                                          /*includeCallState=*/true, /*includeSipState=*/true,
                                          /*immediate=*/true, LogSeverity::error);
    ErrorLogService::instance().logFrameworkError(report);
}

} // namespace

ErrorPanel::ErrorPanel(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ErrorPanel"));
    // Without this the widget would not paint the dark Window colour set below, and the white text
    // would stand on the parent's background.
    setAutoFillBackground(true);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, QColor(0x21, 0x21, 0x21));
    dark.setColor(QPalette::WindowText, Qt::white);
    setPalette(dark);

    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(48, 48));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto *title = new QLabel(QStringLiteral("Something went wrong"), this);
    QFont bold = title->font();
    bold.setBold(true);
    // A 10 point default font becomes 13 points.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto *line = new QLabel(QStringLiteral("The error has been logged."), this);
    line->setAlignment(Qt::AlignCenter);
    layout->addWidget(line);
    auto *button = new QPushButton(QStringLiteral("Try Again"), this);
    connect(button, &QPushButton::clicked, this, &ErrorPanel::tryAgain);
    layout->addWidget(button, 0, Qt::AlignCenter);
    layout->addStretch();
}

GuardedPage::GuardedPage(Builder build, QWidget *parent) : QWidget(parent), build_(std::move(build)) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout must exist by now, because showContent() adds to it. A throwing builder does not
    // make the constructor fail; page() is simply null afterwards.
    retry();
}

void GuardedPage::retry() {
    try {
        // The builder has to return a new widget on every call, since showContent() schedules the
        // previous content for deletion.
        page_ = build_();
        showContent(page_);
    } catch (...) {
        // The report is taken from the exception in flight, so it can only be made inside this
        // catch block.
        logBuildFailure(FrameworkErrorReport::fromCurrentException(QStringLiteral("widgets library"),
                                                                   QStringLiteral("while building a page")));
        // A throwing build_() leaves the old pointer in page_, and that widget is about to be
        // deleted.
        page_ = nullptr;
        auto *panel = new ErrorPanel;
        // Queued, so the button's click handling finishes before the panel it belongs to is
        // replaced.
        connect(panel, &ErrorPanel::tryAgain, this, &GuardedPage::retry, Qt::QueuedConnection);
        showContent(panel);
    }
}

void GuardedPage::showContent(QWidget *content) {
    // Deleted from the event loop rather than at once, as code of the old content may still be on
    // the call stack. The layout makes the new content a child of this widget, which then owns it.
    if (content_)
        content_->deleteLater();
    content_ = content;
    layout()->addWidget(content);
}
