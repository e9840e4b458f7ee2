/*
 * Asks the user to confirm a sign-out and starts it only on a yes. confirmSignOut creates the
 * dialog, wires its answer and opens it through ModalBarrier; the answer comes back as the
 * accepted signal, not as a return value. The close button and the stay button both reject, which
 * does nothing but end the dialog. Accepting runs signOutNow detached, so the sign-out does not
 * depend on the dialog living on.
 */
#include "Features/settings_feature/presentation/sign_out_dialog.h"

#include "Features/settings_feature/presentation/settings_parts.h"
#include "Features/settings_feature/presentation/settings_texts.h"
#include "core/services/session_manager.h"
#include "core/utils/run_detached.h"
#include "core/widgets/modal_barrier.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace settings_texts;

namespace {

const QColor confirmationRed(0xEF, 0x44, 0x44);

// Asks before signing out: answers true to sign out.
class SignOutDialog : public QDialog {
public:
    SignOutDialog(bool isDark, QWidget *parent) : QDialog(parent) {
        setObjectName(QStringLiteral("signOutDialog"));
        setModal(true);
        setWindowTitle(pick(parent, signOut));
        const SettingsLook look = SettingsLook::of(isDark);
        // A card of its own colour in both themes: nothing of the page shows through it.
        setAttribute(Qt::WA_StyledBackground);
        setAutoFillBackground(false);
        // The selector names the object, so the border and the rounding stay on the dialog and do
        // not spread to its children; it must match the object name set above. The card colour is
        // written without alpha and so is opaque, while HexArgb keeps the alpha of the border.
        setStyleSheet(
            QStringLiteral("QDialog#signOutDialog { background: %1; border: 1px solid %2; border-radius: 16px; }")
                .arg(look.card.name(), look.border.name(QColor::HexArgb)));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(24, 20, 24, 20);
        column->setSpacing(12);
        auto *head = new QHBoxLayout;
        head->addWidget(settings_parts::solidTile(SymbolIcon::signOut, confirmationRed, 44));
        auto *titles = new QVBoxLayout;
        auto *heading = new QLabel(pick(parent, signOut));
        heading->setStyleSheet(QStringLiteral("color: %1; font-size: 18px; font-weight: 700;").arg(look.text.name()));
        titles->addWidget(heading);
        titles->addWidget(settings_parts::note(pick(parent, confirmAction), look));
        head->addLayout(titles, 1);
        auto *close = new QPushButton;
        close->setObjectName(QStringLiteral("signOutClose"));
        close->setIcon(symbol_icon::icon(SymbolIcon::close, look.muted, close, 16));
        close->setProperty("symbolIcon", QString::fromLatin1(symbol_icon::name(SymbolIcon::close)));
        close->setFlat(true);
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        head->addWidget(close, 0, Qt::AlignTop);
        column->addLayout(head);
        const QColor amber(0xF5, 0x9E, 0x0B);
        QWidget *warning = settings_parts::iconNote(SymbolIcon::warning, pick(parent, signOutQuestion), look, amber,
                                                    QStringLiteral("signOutWarning"));
        warning->setContentsMargins(10, 10, 10, 10);
        // The label is found by the name handed to iconNote just above. Both strings must stay the
        // same, because the result is used without a null check.
        auto *warningText = warning->findChild<QLabel *>(QStringLiteral("signOutWarning"));
        // Appended to the existing style, so that what iconNote set, such as the colour, is kept
        // and only the size is decided here.
        warningText->setStyleSheet(warningText->styleSheet() + QStringLiteral(" font-size: 14px;"));
        column->addWidget(warning);
        column->addWidget(settings_parts::iconNote(SymbolIcon::power, pick(parent, sessionEnds), look));
        column->addWidget(settings_parts::iconNote(SymbolIcon::key, pick(parent, credentialsNeeded), look));
        auto *buttons = new QHBoxLayout;
        QPushButton *stay =
            settings_parts::button(SymbolIcon::arrowBack, pick(parent, staySignedIn), look.muted, false);
        stay->setObjectName(QStringLiteral("staySignedIn"));
        connect(stay, &QPushButton::clicked, this, &QDialog::reject);
        QPushButton *leave = settings_parts::button(SymbolIcon::signOut, pick(parent, signOut), confirmationRed, true);
        leave->setObjectName(QStringLiteral("confirmSignOut"));
        connect(leave, &QPushButton::clicked, this, &QDialog::accept);
        buttons->addWidget(stay, 1);
        buttons->addWidget(leave, 1);
        column->addLayout(buttons);
        setFixedWidth(440);
    }
};

// A free function without captures: the coroutine holds nothing of the dialog or the view and can
// go on after both are gone.
QCoro::Task<void> signOutNow() { co_await SessionManager::instance().signOut(SignOutPlan::agent()); }

} // namespace

void confirmSignOut(QWidget *view, bool isDark) {
    auto *dialog = new SignOutDialog(isDark, view);
    // The dialog deletes itself after either answer, so nobody may keep the pointer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // view is the context of the connection: once it is destroyed, accepting no longer starts a
    // sign-out.
    QObject::connect(dialog, &QDialog::accepted, view, [] { runDetached(signOutNow()); });
    // The question belongs to the view that asked it: it goes when the view goes.
    QObject::connect(view, &QObject::destroyed, dialog, &QDialog::reject);
    ModalBarrier::open(dialog, view, {0.5, true, pick(view, signOut)});
}
