/*
 * Builds a message card with one button, places it in an OverlayPanel over the anchor and reports
 * how it was closed. The kind of message picks the accent, icon and object name, and the theme
 * picks the card and text colours. The button only dismisses the panel; the result reaches the
 * completer through the panel's closed signal, the same path as for any other way of closing.
 */
#include "Features/auth_feature/presentation/widgets/sign_in_message_dialog.h"

#include "Features/auth_feature/presentation/widgets/dialog_buttons.h"
#include "Features/auth_feature/presentation/widgets/icon_view.h"
#include "Features/auth_feature/presentation/widgets/overlay_panel.h"
#include "Features/auth_feature/presentation/widgets/rounded_card.h"
#include "Features/auth_feature/presentation/widgets/sign_in_look.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace signin;

Completer<bool> SignInMessageDialog::show(QWidget *anchor, Kind kind, const QString &title, const QString &message,
                                          const QString &button) {
    const bool dark = isDarkMode(anchor);
    const QColor accent = kind == Kind::error ? rgb(0xEF4444) : rgb(0x10B981);
    auto *card = new RoundedCard(dark ? rgb(0x1E1E2E) : QColor(Qt::white), 24);
    card->setObjectName(kind == Kind::error ? QStringLiteral("signInErrorDialog") : QStringLiteral("signInSuccessDialog"));
    card->setFixedWidth(420);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(0);

    // A radius of 30 on a 60-pixel square makes the badge a circle.
    auto *badge = new RoundedCard(withOpacity(accent, 0.15), 30, card);
    badge->setFixedSize(60, 60);
    auto *badgeLayout = new QVBoxLayout(badge);
    badgeLayout->setContentsMargins(0, 0, 0, 0);
    badgeLayout->addWidget(new IconView(kind == Kind::error ? SignInIcon::close : SignInIcon::check, 36, accent, badge), 0,
                           Qt::AlignCenter);
    column->addWidget(badge, 0, Qt::AlignHCenter);
    column->addSpacing(24);

    auto *titleLabel = new QLabel(card);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setText(title);
    titleLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setWordWrap(true);
    // typeface applies the tighter spacing only under English. No TextLanguage is created here, so
    // the one the caller keeps alive decides.
    titleLabel->setFont(typeface(24, QFont::Bold, -0.5));
    titleLabel->setStyleSheet(QStringLiteral("color: %1;").arg(dark ? QStringLiteral("white") : QStringLiteral("#1A1A2E")));
    column->addWidget(titleLabel);
    column->addSpacing(12);

    auto *messageLabel = new QLabel(card);
    messageLabel->setObjectName(QStringLiteral("dialogMessage"));
    // With the default format, QLabel would render a message that looks like HTML as markup.
    messageLabel->setTextFormat(Qt::PlainText);
    messageLabel->setText(message);
    messageLabel->setAlignment(Qt::AlignCenter);
    messageLabel->setWordWrap(true);
    messageLabel->setFont(typeface(16));
    messageLabel->setStyleSheet(QStringLiteral("color: %1;").arg(dark ? QStringLiteral("rgba(255,255,255,0.7)") : QStringLiteral("#6B7280")));
    column->addWidget(messageLabel);
    column->addSpacing(32);

    QPushButton *action = dialog_buttons::filled(button, accent, card);
    action->setObjectName(QStringLiteral("dialogButton"));
    action->setMinimumHeight(52);
    column->addWidget(action);

    Completer<bool> closed;
    auto *panel = new OverlayPanel(anchor, card);
    // Both connections are made before present(), so a close cannot come before its handler.
    QObject::connect(action, &QPushButton::clicked, panel, [panel] { panel->dismiss(true); });
    // The lambda holds its own copy of the completer, since the local one is gone once show
    // returns; mutable keeps that copy from being const.
    QObject::connect(panel, &OverlayPanel::closed, [closed](bool byButton) mutable { closed.complete(byButton); });
    panel->present();
    // Moves the keyboard from the screen underneath to the dialog's button.
    action->setFocus();
    return closed;
}
