/*
 * Maps a dialog kind to its look and shows the message as an awaitable dialog. showError and
 * showSuccess both go through showDialog, which creates the view on the context's host, gives it
 * focus and waits for its completer. Errors have a fixed button text and no confirm callback.
 */
#include "core/widgets/app_dialog.h"

#include "core/widgets/app_dialog_view.h"

DialogConfig DialogConfig::of(AppDialogType type) {
    switch (type) {
    case AppDialogType::error:
        return {QColor(0xEF, 0x44, 0x44), StatusGlyph::close};
    case AppDialogType::success:
        return {QColor(0x10, 0xB9, 0x81), StatusGlyph::check};
    case AppDialogType::warning:
        return {QColor(0xF5, 0x9E, 0x0B), StatusGlyph::warningOutline};
    case AppDialogType::info:
        return {QColor(0x3B, 0x82, 0xF6), StatusGlyph::infoOutline};
    case AppDialogType::help:
        return {QColor(0x3B, 0x82, 0xF6), StatusGlyph::helpOutline};
    }
    // Reached only by a value outside the enumeration, which then looks like info.
    return {QColor(0x3B, 0x82, 0xF6), StatusGlyph::infoOutline};
}

QCoro::Task<void> AppDialog::showError(QWidget *context, QString message, QString title) {
    QCoro::Task<void> shown =
        showDialog(QStringLiteral("Got it"), context, std::move(message), {}, std::move(title), AppDialogType::error);
    co_await shown;
}

QCoro::Task<void> AppDialog::showSuccess(QWidget *context, QString title, QString message, QString buttonText,
                                         std::function<void()> onConfirm) {
    QCoro::Task<void> shown = showDialog(std::move(buttonText), context, std::move(message), std::move(onConfirm),
                                         std::move(title), AppDialogType::success);
    co_await shown;
}

QCoro::Task<void> AppDialog::showDialog(QString buttonText, QWidget *context, QString message,
                                        std::function<void()> onConfirm, QString title, AppDialogType type) {
    // Without a host nothing is shown: the task completes at once and onConfirm is not called.
    QWidget *host = OverlayLayer::hostOf(context);
    if (!host)
        co_return;
    auto *view = new AppDialogView(host, type, std::move(title), std::move(message), std::move(buttonText),
                                   std::move(onConfirm));
    // A local copy, so the wait does not depend on the view, which deletes itself after closing.
    Completer<bool> closed = view->closed();
    view->show();
    // The view's key handling needs the focus.
    view->setFocus(Qt::PopupFocusReason);
    co_await closed;
}
