/*
 * Lays out the profile page as a column of tappable cards followed by the session buttons.
 * ProfileScreen fills itself with a scaffold that is given one builder for the compact body and
 * one for the desktop body, both making a ProfileView. A card hands its tap to a stored callback,
 * which may push a named route through the shared navigator. The buttons act on the SIP agent and
 * the session through shared services, so the view keeps no session state of its own.
 */
#include "Features/profile_features/presentation/profile_screen.h"

#include "Features/dial_features/dial_panel/presentation/dial_panel_icons.h"
#include "core/platform/sip_service_factory.h"
#include "core/routing/app_router.h"
#include "core/routing/navigation_service.h"
#include "core/services/session_manager.h"
#include "core/utils/run_detached.h"
#include "core/widgets/custom_scaffold.h"

#include "core/widgets/symbol_icon.h"
#include "libs/sip/ua/user_agent.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One account card: icon, title, subtitle and a forward arrow; a tap anywhere runs its action.
class ProfileCard : public QWidget {
public:
    ProfileCard(const QString &title, const QString &asset, const QString &subtitle, std::function<void()> onTap,
                QWidget *parent)
        : QWidget(parent), onTap_(std::move(onTap)) {
        // The object name doubles as the id in the style sheet below, where a space would end the
        // selector: "My Account" becomes "MyAccount", matched by "QWidget#MyAccount". Selecting by
        // id also keeps the rounded background off the child labels.
        setObjectName(QString(title).remove(u' '));
        // A QWidget subclass does not paint a style sheet background unless this attribute is set.
        setAttribute(Qt::WA_StyledBackground);
        setCursor(Qt::PointingHandCursor);
        setStyleSheet(QStringLiteral("QWidget#%1{border-radius:12px; background:palette(base);}").arg(objectName()));
        auto *row = new QHBoxLayout(this);
        // The card's picture: the named asset when the build ships it, else a person symbol.
        auto *icon = new QLabel(this);
        const QPixmap picture(asset);
        icon->setPixmap(picture.isNull() ? dialIcon(DialIcon::person, 32, palette().text().color(), devicePixelRatioF())
                                         : picture.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        row->addWidget(icon);
        auto *texts = new QVBoxLayout;
        auto *heading = new QLabel(title, this);
        QFont font = heading->font();
        font.setBold(true);
        heading->setFont(font);
        auto *line = new QLabel(subtitle, this);
        line->setWordWrap(true);
        texts->addWidget(heading);
        texts->addWidget(line);
        row->addLayout(texts, 1);
        // The arrow points the way the text runs. The direction is read once, while the card is
        // built.
        row->addWidget(
            symbol_icon::label(layoutDirection() == Qt::RightToLeft ? SymbolIcon::chevronStart : SymbolIcon::chevronEnd,
                               16, line->palette().color(QPalette::WindowText), this));
    }

protected:
    // A release counts only inside the card, so dragging off it before letting go cancels the tap.
    // An empty callback is skipped.
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (rect().contains(event->position().toPoint()) && onTap_)
            onTap_();
    }

private:
    std::function<void()> onTap_;
};

// Without a navigator the call does nothing. The SIP agent is fetched at the moment of the tap, so
// the new page gets the one current then.
void openRoute(const QString &name) {
    if (Navigator *navigator = NavigationService::instance().navigator())
        static_cast<void>(navigator->push(
            AppRouter::generateRoute({name, std::nullopt}, NavigationService::instance().sipUserAgent())));
}

} // namespace

ProfileView::ProfileView(bool mobile, QWidget *parent) : QWidget(parent) {
    setObjectName(mobile ? QStringLiteral("MobileProfileView") : QStringLiteral("WindowsProfileView"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->addWidget(new ProfileCard(
        QStringLiteral("My Account"), QStringLiteral(":/assets/icons/categories/settings_profile.svg"),
        QStringLiteral("Manage your personal information"), [] { openRoute(QStringLiteral("/editAccountDetails")); },
        this));
    column->addWidget(new ProfileCard(
        QStringLiteral("Settings"), QStringLiteral(":/assets/icons/categories/settings_bold.svg"),
        QStringLiteral("Manage your preferences"), [] {}, this));
    column->addWidget(new ProfileCard(
        QStringLiteral("Contact Us"), QStringLiteral(":/assets/icons/categories/contact_us.svg"),
        QStringLiteral("Get in touch with us"), [] {}, this));
    // The compact body places Logout 24 pixels under the cards and puts the stretch after it; the
    // desktop body stretches first, which pushes its buttons to the bottom. Only the desktop
    // branch sets unregister_, so unregisterButton() is null on the compact body.
    if (mobile) {
        column->addSpacing(24);
    } else {
        column->addStretch(1);
        unregister_ = new QPushButton(QStringLiteral("Unregister"), this);
        // The agent is looked up on each click rather than captured, since it may be absent or
        // replaced after the page was built.
        connect(unregister_, &QPushButton::clicked, this, [] {
            if (kivora::sip::UserAgent *agent = SipServiceFactory::currentUserAgent())
                agent->stop();
        });
        column->addWidget(unregister_);
        column->addSpacing(10);
    }
    logout_ = new QPushButton(QStringLiteral("Logout"), this);
    logout_->setObjectName(QStringLiteral("profileLogout"));
    connect(logout_, &QPushButton::clicked, this, [mobile] {
        // The one sign-out path: the server told, SIP stopped, the bearer header dropped, saved accounts,
        // theme and language kept.
        SignOutPlan plan = SignOutPlan::forced(QStringLiteral("Signed out from the profile"));
        // The forced plan is only the starting point; the fields set here override what it brought
        // along.
        plan.title = QStringLiteral("Sign out");
        plan.notifyServer = true;
        plan.writesBound = SignOutPlan::agentWritesBound;
        plan.route = mobile ? QStringLiteral("/login") : QStringLiteral("/");
        // The plan goes in as a parameter, not a capture: a coroutine's frame keeps its own copy
        // of parameters, while captures would die with this temporary lambda at its first
        // suspension. The body uses nothing of the view, so it can outlive it.
        runDetached(
            [](SignOutPlan chosen) -> QCoro::Task<void> { co_await SessionManager::instance().signOut(chosen); }(plan));
    });
    column->addWidget(logout_);
    if (mobile)
        column->addStretch(1);
}

ProfileScreen::ProfileScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ProfileScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new CustomScaffold({nullptr, [](QWidget *parent) { return new ProfileView(true, parent); },
                                          [](QWidget *parent) { return new ProfileView(false, parent); }},
                                         this));
}
