/*
 * Builds the sign-in page around one state holder, which the mobile and desktop bodies both read
 * by reference. The frame gets builders rather than finished screens, so a body exists once the
 * frame has called its builder. A theme signal rebuilds the desktop body, while the holder stays.
 * The constructor also starts the window arrangement without waiting for it to finish.
 */
#include "Features/auth_feature/presentation/windows/login_page.h"

#include "Features/auth_feature/logic/login_cubit.h"
#include "Features/auth_feature/presentation/mobile/login_form.h"
#include "Features/auth_feature/presentation/mobile/mobile_login.h"
#include "Features/auth_feature/presentation/mobile/mobile_saved_users_widget.h"
#include "Features/auth_feature/presentation/widgets/sign_in_look.h"
#include "Features/auth_feature/presentation/windows/desktop_form_panel.h"
#include "Features/auth_feature/presentation/windows/windows_login.h"
#include "core/app/app_mode.h"
#include "core/services/shared_pref.h"
#include "core/theme/active_theme.h"
#include "core/utils/run_detached.h"
#include "core/widgets/custom_scaffold.h"

#include <QVBoxLayout>

LoginPage::LoginPage(QWidget *parent) : QWidget(parent), cubit_(new LoginCubit(LoginCubit::makeClient(), this)) {
    setObjectName(QStringLiteral("LoginPage"));
    setProperty("surface", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const bool dark = signin::isDarkMode(this);
    // The desktop builder also stores its result in login_, which stays null until the frame runs
    // it.
    scaffold_ =
        new CustomScaffold({nullptr, [this, dark](QWidget *frame) { return new MobileLogin(*cubit_, dark, frame); },
                            [this, dark](QWidget *frame) { return login_ = new WindowsLogin(*cubit_, dark, frame); }},
                           this);
    layout->addWidget(scaffold_);
    // A change of theme or language draws the screen anew; the typed values live in the holder.
    connect(&ActiveTheme::instance(), &ActiveTheme::changed, this, [this] {
        // The mode is asked for again here, because the builders captured the value from
        // construction.
        if (login_)
            login_->rebuild(signin::isDarkMode(this));
    });
    // The sign-in page has the start-up's window, not the last session's (a narrow phone-only one).
    runDetached(ensureWindowLayout(signInArrangement()));
}

AppMode LoginPage::signInArrangement() {
    const SharedPref &preferences = SharedPref::preferences();
    // The open test comes first, so a store that is not open is not read and gives the
    // phone-and-dashboard arrangement.
    const bool phoneOnly = preferences.isOpen() && preferences.getBool(QStringLiteral("force_phone_only_mode"));
    return phoneOnly ? AppMode::phoneOnly : AppMode::phoneAndDashboard;
}

LoginPage::~LoginPage() {
    // The holder is closed while the views still exist. The explicit deletes then fix an order
    // that parent ownership would otherwise decide.
    cubit_->close();
    // The views go before the holder they read.
    delete scaffold_;
    delete cubit_;
}
