/*
 * Builds the profile page of the settings panel: a card with the user's facts, then rows that open
 * account routes, end the SIP registration or sign out. The facts are read once while the page is
 * built, whereas the connection chip stays subscribed to the SIP state manager and restyles
 * itself. The rows start detached coroutines from their click callbacks. Those that touch a widget
 * hold it through a QPointer, because the page or the panel can be destroyed before they finish.
 * Signing out goes through a confirming dialog first.
 */
#include "Features/settings_feature/logic/profile_facts.h"
#include "Features/settings_feature/logic/sip_unregistration.h"
#include "Features/settings_feature/presentation/settings_panel.h"
#include "Features/settings_feature/presentation/settings_parts.h"
#include "core/platform/sip_service_factory.h"
#include "core/platform/sip_service_interface.h"
#include "core/platform/sip_state_manager.h"
#include "core/routing/app_router.h"
#include "core/routing/navigator.h"
#include "core/services/session_manager.h"
#include "core/utils/bidi_text.h"
#include "core/utils/run_detached.h"
#include "core/widgets/elided_label.h"
#include "core/widgets/find_above.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const QColor profileGreen(0x5F, 0xB1, 0x41);
const QColor profileOrange(0xF5, 0x9E, 0x0B);
const QColor profileAmber(0xFF, 0xB3, 0x00);
const QColor profileRed(0xEF, 0x44, 0x44);

// The chip under the extension: a dot and the state's text on a tint of its colour, rebuilt on every published SIP
// state. Its row puts the dot at the start side in either direction, beside the text and never over it.
class PanelConnectionChip : public QFrame {
public:
    // Ends with a refresh() of its own, since stateChanged reports later changes and would leave a
    // new chip blank until the first one. Both labels have to exist by then.
    PanelConnectionChip() : dot_(new QLabel(this)), text_(new QLabel(this)) {
        setObjectName(QStringLiteral("panelConnectionChipFrame"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 3, 10, 3);
        row->setSpacing(5);
        dot_->setObjectName(QStringLiteral("panelConnectionDot"));
        dot_->setFixedSize(8, 8);
        row->addWidget(dot_, 0, Qt::AlignVCenter);
        text_->setObjectName(QStringLiteral("panelConnectionChip"));
        text_->setTextFormat(Qt::PlainText);
        row->addWidget(text_, 0, Qt::AlignVCenter);
        // With the chip as the context object, Qt drops the connection when the chip is destroyed,
        // so the state manager, which outlives it, cannot call into a dead widget.
        connect(&sipStateManager(), &SipStateManager::stateChanged, this, [this] { refresh(); });
        refresh();
    }

private:
    // The text and colour are derived from two sources together, the service's registered flag and
    // the published connection status, and both are read afresh on each call.
    void refresh() {
        const ConnectionChip chip = ConnectionChip::of(SipServiceFactory::instance().isRegistered(),
                                                       sipStateManager().state().connectionStatus);
        const QColor colour = QColor::fromRgba(chip.argb);
        QColor tint = colour;
        tint.setAlphaF(0.15);
        // QLabel is itself a QFrame, so the object name in the selector keeps this background off
        // the dot and the text inside. The tint needs HexArgb, because the default name() drops
        // the alpha.
        setStyleSheet(QStringLiteral("QFrame#panelConnectionChipFrame { background: %1; border-radius: 10px; }")
                          .arg(tint.name(QColor::HexArgb)));
        // A radius of 4 on the fixed 8 by 8 label makes a full circle; change the two together.
        dot_->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(colour.name(QColor::HexArgb)));
        text_->setText(chip.text);
        text_->setStyleSheet(QStringLiteral("color: %1; background: transparent; font-size: 12px; font-weight: 600;")
                                 .arg(colour.name(QColor::HexArgb)));
    }

    QLabel *dot_;
    QLabel *text_;
};

// Takes the guarded pointer by value so that the coroutine frame holds its own copy across the
// suspension. The caller's lambda may be gone by the time the outcome arrives.
QCoro::Task<void> unregisterFromPanel(QPointer<SettingsPanel> panel) {
    const kivora::Result<> outcome = co_await unregisterExtension();
    // The attempt to unregister is over at this point, so a closed panel loses nothing but the
    // message.
    if (!panel)
        co_return;
    if (outcome)
        panel->showMessage(QStringLiteral("Unregistered successfully"), QColor(0x10, 0xB9, 0x81));
    else
        panel->showMessage(QStringLiteral("Unregister failed: ") + outcome.error(), profileRed);
}

// Holds no pointer to the panel, so it can run on when signing out takes the panel away.
QCoro::Task<void> signOutFromPanel() { co_await SessionManager::instance().signOut(SignOutPlan::agent()); }

// Finds the Navigator by walking up from the given widget and pushes the named route on it. A
// widget that has been destroyed, or that has no Navigator above it, ends the call with nothing
// opened. The name is taken by value because the coroutine can outlive the caller's string.
QCoro::Task<void> openNamedRoute(QPointer<QWidget> from, QString name) {
    Navigator *navigator = from ? findAbove<Navigator>(from) : nullptr;
    if (!navigator)
        co_return;
    RoutePtr route = AppRouter::generateRoute(RouteSettings{name, std::nullopt});
    QCoro::Task<std::any> pushed = navigator->push(std::move(route));
    co_await pushed;
}

// The mail mark and the address, in the muted colour of a note; an address has nowhere to wrap, so it is cut.
QWidget *emailLine(const QString &email, const SettingsLook &look) {
    auto *line = new QWidget;
    line->setObjectName(QStringLiteral("panelEmailRow"));
    auto *row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(symbol_icon::label(SymbolIcon::mail, 14, look.muted));
    // The isolation keeps the address in left-to-right order when the line around it runs right to
    // left.
    auto *address = new ElidedLabel(ltrIsolated(email), nullptr);
    address->setObjectName(QStringLiteral("panelEmail"));
    address->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(look.muted.name()));
    row->addWidget(address, 1);
    return line;
}

QWidget *profileCard(const SettingsLook &look) {
    const ProfileFacts facts = ProfileFacts::read(QStringLiteral("User"));
    // card() fills this pointer with the layout inside the frame; the content goes there, not on
    // the frame itself.
    QVBoxLayout *column = nullptr;
    QWidget *card = settings_parts::card(look, &column);
    auto *row = new QHBoxLayout;
    row->setSpacing(16);
    auto *avatar = new QLabel(facts.initials);
    avatar->setObjectName(QStringLiteral("panelInitials"));
    avatar->setTextFormat(Qt::PlainText);
    avatar->setAlignment(Qt::AlignCenter);
    // The radius of 36 below is half of this side, which turns the square label into a disc.
    avatar->setFixedSize(72, 72);
    avatar->setStyleSheet(
        QStringLiteral("background: %1; color: white; border-radius: 36px; font-size: 26px; font-weight: 700;")
            .arg(look.accent.name()));
    row->addWidget(avatar, 0, Qt::AlignTop);
    auto *details = new QVBoxLayout;
    details->setSpacing(6);
    // The name and the address are cut, not allowed to widen the page past the screen.
    auto *name = new ElidedLabel(facts.name, nullptr);
    name->setObjectName(QStringLiteral("panelName"));
    name->setStyleSheet(QStringLiteral("color: %1; font-size: 18px; font-weight: 700;").arg(look.text.name()));
    details->addWidget(name);
    QLabel *extension = settings_parts::badge(QStringLiteral("Ext. ") + ltrIsolated(facts.extension), look.accent);
    extension->setObjectName(QStringLiteral("panelExtension"));
    extension->setTextFormat(Qt::PlainText);
    // An alignment keeps the badge at its own width; without one the column would stretch its tint
    // across the card.
    details->addWidget(extension, 0, Qt::AlignLeading);
    details->addWidget(new PanelConnectionChip, 0, Qt::AlignLeading);
    if (!facts.email.isEmpty())
        details->addWidget(emailLine(facts.email, look));
    row->addLayout(details, 1);
    column->addLayout(row);
    return card;
}

} // namespace

namespace settings_panel_sections {

// The page is returned without a parent, so the caller takes it over by placing it in a layout.
// Its colours are fixed here from the panel's current look, and a change of theme needs a new
// page.
QWidget *profile(SettingsPanel &panel) {
    const bool dark = panel.isDark();
    const SettingsLook look = SettingsLook::of(dark);
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(32, 28, 32, 32);
    column->setSpacing(14);
    column->addWidget(settings_parts::sectionTitle(QStringLiteral("Profile Settings"), SymbolIcon::person, look));
    column->addWidget(
        settings_parts::note(QStringLiteral("Manage your account information and security settings"), look));
    column->addWidget(profileCard(look));

    column->addWidget(settings_parts::sectionTitle(QStringLiteral("Account"), SymbolIcon::lock, look));
    // The Navigator is looked up on the click, from the page, because the page is not yet in the
    // widget tree while it is being built.
    column->addWidget(settings_panel_sections::actionCard(
        {QStringLiteral("editProfile"), SymbolIcon::pencil, QStringLiteral("Edit Profile"),
         QStringLiteral("Update your name and personal information"), profileGreen},
        dark, [page] { runDetached(openNamedRoute(page, QStringLiteral("/editAccountDetails"))); }));
    column->addWidget(settings_panel_sections::actionCard(
        {QStringLiteral("changePassword"), SymbolIcon::key, QStringLiteral("Change Password"),
         QStringLiteral("Update your account password"), profileOrange},
        dark, [page] { runDetached(openNamedRoute(page, QStringLiteral("/changePassword"))); }));

    column->addWidget(settings_parts::sectionTitle(QStringLiteral("Session"), SymbolIcon::door, look));
    const QPointer<SettingsPanel> guard(&panel);
    column->addWidget(settings_panel_sections::actionCard(
        {QStringLiteral("panelUnregister"), SymbolIcon::ban, QStringLiteral("Unregister"),
         QStringLiteral("Disconnect from the SIP server"), profileAmber},
        dark, [guard] { runDetached(unregisterFromPanel(guard)); }));
    // The muted colour is copied into the callback, since look is a local that is gone when the
    // click comes.
    column->addWidget(settings_panel_sections::actionCard(
        {QStringLiteral("panelSignOut"), SymbolIcon::signOut, QStringLiteral("Sign Out"),
         QStringLiteral("Log out of your account"), profileRed, true},
        dark, [guard, muted = look.muted] {
            if (!guard)
                return;
            // Cancel carries an empty action; the sign-out is started from the confirm button
            // alone.
            settings_panel_sections::showPanelDialog(
                guard, QStringLiteral("panelSignOutDialog"), QStringLiteral("Sign Out"),
                QStringLiteral("Are you sure you want to sign out? You will need "
                               "to log in again."),
                {{QStringLiteral("cancelSignOut"), QStringLiteral("Cancel"), muted, {}},
                 {QStringLiteral("confirmPanelSignOut"), QStringLiteral("Sign Out"), profileRed,
                  [] { runDetached(signOutFromPanel()); }}});
        }));
    column->addStretch(1);
    return page;
}

} // namespace settings_panel_sections
