/*
 * Asks the user to confirm an action in a card over the host window and hands the answer to a
 * waiting coroutine. ask() opens the dialog and awaits its completer; the buttons lead to
 * answer(), which stores the choice and closes the card, and the finished signal then completes
 * the completer. An optional routine can run between the press on confirm and the closing.
 */
#include "Features/crm_features/shared/presentation/confirm_delete_dialog.h"

#include "Features/crm_features/shared/presentation/crm_buttons.h"
#include "Features/layout/presentation/workspace_look.h"
#include "core/theme/active_theme.h"
#include "core/utils/run_detached.h"
#include "core/widgets/modal_barrier.h"
#include "core/widgets/overlay_layer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

ConfirmDeleteDialog::ConfirmDeleteDialog(QWidget *host, const QString &title, const QString &text)
    : ConfirmDeleteDialog(host, title, text, Labels{}) {}

// Only whileConfirming is moved out of labels in the initialiser, so the button texts and the
// destructive flag are still intact for the body.
ConfirmDeleteDialog::ConfirmDeleteDialog(QWidget *host, const QString &title, const QString &text, Labels labels)
    : QDialog(host), whileConfirming_(std::move(labels.whileConfirming)) {
    setObjectName(QStringLiteral("confirmDeleteDialog"));
    // The dialog deletes itself once closed, so code that resumes later has to check that it still
    // exists.
    setAttribute(Qt::WA_DeleteOnClose);
    const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of());
    ModalBarrier::styleCard(this, ActiveTheme::of().isDark() ? QColor(0x24, 0x24, 0x24) : QColor(Qt::white),
                            look.border);
    setMaximumWidth(420);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(12);
    auto *heading = new QLabel(title, this);
    // Titles and texts may contain record names; plain text shows something like "<b>" literally
    // instead of as formatting.
    heading->setTextFormat(Qt::PlainText);
    heading->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 18px; font-weight: 700; }").arg(look.text.name()));
    auto *body = new QLabel(text, this);
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 14px; }").arg(look.mutedText.name()));
    column->addWidget(heading);
    column->addWidget(body);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton(labels.cancel, this);
    delete_ = new QPushButton(labels.confirm, this);
    cancel_->setObjectName(QStringLiteral("cancelDelete"));
    delete_->setObjectName(QStringLiteral("confirmDelete"));
    const QString flat =
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; padding: 8px 14px;"
                       " font-weight: 600; } QPushButton:hover { background: %2; border-radius: 8px; }");
    // HexArgb keeps the alpha of the hover colour, which the plain name() would drop.
    cancel_->setStyleSheet(flat.arg(look.text.name(), look.hover.name(QColor::HexArgb)));
    delete_->setStyleSheet(flat.arg((labels.confirmIsDestructive ? crm_colors::red : look.brand).name(),
                                    look.hover.name(QColor::HexArgb)));
    for (QPushButton *button : {cancel_, delete_})
        button->setCursor(Qt::PointingHandCursor);
    buttons->addWidget(cancel_);
    buttons->addWidget(delete_);
    column->addLayout(buttons);
    connect(cancel_, &QPushButton::clicked, this, [this] { answer(false); });
    connect(delete_, &QPushButton::clicked, this, [this] { runDetached(confirm()); });
    // However the card closes (an answer, a click beside it, Escape), the asker hears once.
    connect(this, &QDialog::finished, this, [this] { answered_.complete(answer_); });
}

QCoro::Task<std::optional<bool>> ConfirmDeleteDialog::ask(QWidget *context, QString title, QString text) {
    return ask(context, std::move(title), std::move(text), Labels{});
}

// The texts are taken by value because a coroutine can outlive its caller's arguments. The result
// is empty when no host is found.
QCoro::Task<std::optional<bool>> ConfirmDeleteDialog::ask(QWidget *context, QString title, QString text,
                                                          Labels labels) {
    QWidget *host = OverlayLayer::hostOf(context);
    if (!host)
        co_return std::nullopt;
    auto *dialog = new ConfirmDeleteDialog(host, title, text, std::move(labels));
    // Fetched before the dialog opens and held locally, so the wait does not go through a dialog
    // that may already have deleted itself.
    Completer<std::optional<bool>> answered = dialog->answered();
    ModalBarrier::open(dialog, context, {0.5, true, title});
    co_return co_await answered;
}

ConfirmDeleteDialog *ConfirmDeleteDialog::openOver(const QWidget *context) {
    QWidget *host = OverlayLayer::hostOf(context);
    if (!host)
        return nullptr;
    // A closed dialog can remain a child of the host until its deletion runs, so those closing or
    // already answered are passed over.
    for (ConfirmDeleteDialog *dialog : host->findChildren<ConfirmDeleteDialog *>())
        if (!dialog->closing_ && !dialog->answered_.isCompleted())
            return dialog;
    return nullptr;
}

// Without a routine the answer is given at once. With one, the confirm button is disabled first so
// that a second press cannot start it again, while cancel stays usable. If the card was closed and
// deleted meanwhile, nothing more happens; if it still exists but is closing, answer() ignores the
// late yes.
QCoro::Task<void> ConfirmDeleteDialog::confirm() {
    if (whileConfirming_) {
        QPointer<ConfirmDeleteDialog> self(this);
        delete_->setEnabled(false);
        QCoro::Task<void> running = whileConfirming_();
        co_await std::move(running);
        if (!self)
            co_return;
    }
    answer(true);
}

// The first answer wins. answer_ must be set before reject(), because the finished handler passes
// it on. Both choices close through reject(), so the dialog's result code does not tell yes from
// no; only answer_ does.
void ConfirmDeleteDialog::answer(std::optional<bool> answer) {
    if (closing_ || answered_.isCompleted())
        return;
    closing_ = true;
    answer_ = answer;
    reject();
}
