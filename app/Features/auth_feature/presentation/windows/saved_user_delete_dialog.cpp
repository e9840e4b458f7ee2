/*
 * Builds the confirmation card by hand and shows it in an overlay on the anchor. ask() returns
 * once the panel is presented, and the answer comes later through the buttons' signals. Both
 * buttons dismiss the panel; only the Remove button goes on to the callback, which is where the
 * account is really removed.
 */
#include "Features/auth_feature/presentation/windows/saved_user_delete_dialog.h"

#include "Features/auth_feature/presentation/widgets/dialog_buttons.h"
#include "Features/auth_feature/presentation/widgets/icon_view.h"
#include "Features/auth_feature/presentation/widgets/overlay_panel.h"
#include "Features/auth_feature/presentation/widgets/rounded_card.h"
#include "Features/auth_feature/presentation/widgets/sign_in_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace signin;

OverlayPanel *SavedUserDeleteDialog::ask(QWidget *anchor, const SavedUser &user, bool dark,
                                         std::function<void()> onRemove) {
    // The card starts without a parent and is handed to the overlay panel once its contents are
    // complete.
    auto *card = new RoundedCard(dark ? rgb(0x242438) : QColor(Qt::white), 20);
    card->setObjectName(QStringLiteral("removeSavedAccountDialog"));
    card->setMinimumWidth(400);
    card->setMaximumWidth(440);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(16);

    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(12);
    auto *iconBox = new RoundedCard(withOpacity(rgb(errorRedRgb), 0.12), 10, card);
    iconBox->setFixedSize(40, 40);
    auto *iconLayout = new QHBoxLayout(iconBox);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    iconLayout->addWidget(new IconView(SignInIcon::warning, 22, rgb(errorRedRgb), iconBox), 0, Qt::AlignCenter);
    titleRow->addWidget(iconBox);
    auto *title = new QLabel(QStringLiteral("Remove saved account?"), card);
    title->setFont(typeface(18, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(dark ? QStringLiteral("white") : QStringLiteral("#1A1A2E")));
    titleRow->addWidget(title, 1);
    column->addLayout(titleRow);

    auto *message = new QLabel(
        QStringLiteral("This will remove ") + user.nameOrEmail() + QStringLiteral(" from saved accounts."), card);
    message->setObjectName(QStringLiteral("removeMessage"));
    // The name comes from saved data. Plain text shows characters such as < literally, where the
    // label's default mode could take them for markup.
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    message->setFont(typeface(14));
    message->setStyleSheet(
        QStringLiteral("color: %1;").arg(dark ? QStringLiteral("rgba(255,255,255,0.7)") : QStringLiteral("#6B7280")));
    column->addWidget(message);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(8);
    // The stretch takes the spare width, which pushes both buttons to the trailing end.
    actions->addStretch();
    QPushButton *cancel = dialog_buttons::quiet(QStringLiteral("Cancel"), dark, false, card);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QPushButton *remove = dialog_buttons::filled(QStringLiteral("Remove"), rgb(errorRedRgb), card);
    remove->setObjectName(QStringLiteral("removeButton"));
    actions->addWidget(cancel);
    actions->addWidget(remove);
    column->addLayout(actions);

    auto *panel = new OverlayPanel(anchor, card);
    // The panel is also the connection's context object, so the connection ends with it and the
    // captured pointer is not used after the panel is destroyed.
    QObject::connect(cancel, &QPushButton::clicked, panel, [panel] { panel->dismiss(true); });
    // The callback is moved into the connection and so outlives this call. It must hold a
    // function, since calling an empty std::function throws.
    QObject::connect(remove, &QPushButton::clicked, panel, [panel, onRemove = std::move(onRemove)] {
        // Dismissal comes first, so the callback starts when the dialog has already been told to
        // close.
        panel->dismiss(true);
        onRemove();
    });
    panel->present();
    // Focus starts on the choice that removes nothing, so an early key press does not confirm the
    // removal.
    cancel->setFocus();
    return panel;
}
