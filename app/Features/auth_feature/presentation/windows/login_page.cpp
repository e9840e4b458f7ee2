#include "Features/auth_feature/presentation/windows/login_page.h"

#include "Features/auth_feature/logic/login_cubit.h"
#include "Features/auth_feature/presentation/widgets/sign_in_look.h"
#include "Features/auth_feature/presentation/windows/desktop_form_panel.h"
#include "Features/auth_feature/presentation/windows/windows_login.h"
#include "core/theme/active_theme.h"

#include <QVBoxLayout>

LoginPage::LoginPage(QWidget *parent) : QWidget(parent), cubit_(new LoginCubit(LoginCubit::makeClient(), this)) {
    setObjectName(QStringLiteral("LoginPage"));
    setProperty("surface", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    login_ = new WindowsLogin(*cubit_, signin::isDarkMode(this), this);
    layout->addWidget(login_);
    // A change of theme or language draws the screen anew; the typed values live in the holder.
    connect(&ActiveTheme::instance(), &ActiveTheme::changed, this,
            [this] { login_->rebuild(signin::isDarkMode(this)); });
}

LoginPage::~LoginPage() {
    cubit_->close();
    // The views go before the holder they read.
    delete login_;
    delete cubit_;
}
