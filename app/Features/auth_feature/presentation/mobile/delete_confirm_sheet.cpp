/*
 * Builds the card that asks before an account is removed, puts it in an overlay panel at the
 * bottom and turns the way the panel closes into one of two callbacks. The buttons never call the
 * callbacks themselves: each only dismisses the panel, and the panel's closed signal then decides.
 * A flag shared by the handlers carries the choice from the click to that signal.
 */
#include "Features/auth_feature/presentation/mobile/delete_confirm_sheet.h"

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

OverlayPanel *DeleteConfirmSheet::ask(QWidget *anchor, const SavedUser &user, bool dark, std::function<void()> onRemove,
                                      std::function<void()> onKeep) {
    auto *sheet = new RoundedCard(dark ? rgb(0x1E293B) : QColor(Qt::white), 24);
    sheet->setTopCornersOnly(true);
    sheet->setObjectName(QStringLiteral("deleteConfirmSheet"));
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(24, 12, 24, 24);
    column->setSpacing(16);

    auto *handle = new RoundedCard(dark ? white(0.2) : rgb(0xD1D5DB), 2, sheet);
    handle->setFixedSize(40, 4);
    column->addWidget(handle, 0, Qt::AlignHCenter);

    // A radius of half the side makes the 64-pixel square a circle; the 4-pixel handle above gets
    // its round ends the same way, with radius 2.
    auto *iconCircle = new RoundedCard(rgb(0xFEE2E2), 32, sheet);
    iconCircle->setFixedSize(64, 64);
    auto *iconLayout = new QVBoxLayout(iconCircle);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    iconLayout->addWidget(new IconView(SignInIcon::personRemove, 32, rgb(0xDC2626), iconCircle), 0, Qt::AlignCenter);
    column->addWidget(iconCircle, 0, Qt::AlignHCenter);

    auto *title = new QLabel(QStringLiteral("Remove Account?"), sheet);
    title->setObjectName(QStringLiteral("sheetTitle"));
    title->setAlignment(Qt::AlignCenter);
    title->setFont(typeface(20, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(dark ? QStringLiteral("white") : QStringLiteral("#1A1A2E")));
    column->addWidget(title);

    auto *message = new QLabel(QStringLiteral("Remove ") + user.nameOrEmail() +
                                   QStringLiteral(" from your saved accounts. You can always sign in again."),
                               sheet);
    message->setObjectName(QStringLiteral("sheetMessage"));
    // The name or e-mail is account data, so it is shown literally; the label's default would
    // render markup found in it.
    message->setTextFormat(Qt::PlainText);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    message->setFont(typeface(14));
    message->setStyleSheet(
        QStringLiteral("color: %1;").arg(dark ? QStringLiteral("rgba(255,255,255,0.7)") : QStringLiteral("#6B7280")));
    column->addWidget(message);

    auto *actions = new QHBoxLayout;
    actions->setSpacing(12);
    QPushButton *cancel = dialog_buttons::quiet(QStringLiteral("Cancel"), dark, true, sheet);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QPushButton *remove = dialog_buttons::filled(QStringLiteral("Remove"), rgb(0xDC2626), sheet);
    remove->setObjectName(QStringLiteral("removeButton"));
    actions->addWidget(cancel, 1);
    actions->addWidget(remove, 1);
    column->addLayout(actions);

    auto *panel = new OverlayPanel(anchor, sheet, OverlayPanel::Placement::bottom);
    // On the heap and shared, because the handlers run after this function has returned and must
    // see the same flag, not a copy each.
    auto removing = std::make_shared<bool>(false);
    QObject::connect(cancel, &QPushButton::clicked, panel, [panel] { panel->dismiss(true); });
    // The flag is set before the dismissal, since closed may be emitted from within it and would
    // then still read false.
    QObject::connect(remove, &QPushButton::clicked, panel, [panel, removing] {
        *removing = true;
        panel->dismiss(true);
    });
    // Both buttons dismiss with true, so the signal's argument can't tell them apart and is
    // ignored. The connection has no context object besides the panel: the callbacks run even if
    // the anchor's screen is gone, so whatever they capture must cope with that.
    QObject::connect(panel, &OverlayPanel::closed,
                     [removing, onRemove = std::move(onRemove), onKeep = std::move(onKeep)](bool) {
                         const auto &then = *removing ? onRemove : onKeep;
                         // Either callback may be empty, and calling an empty std::function
                         // throws.
                         if (then)
                             then();
                     });
    panel->present();
    // Keyboard focus starts on the choice that changes nothing.
    cancel->setFocus();
    return panel;
}
