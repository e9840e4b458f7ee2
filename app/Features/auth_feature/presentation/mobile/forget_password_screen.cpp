/*
 * Lays out a single-column page with an e-mail field and a submit button, and opens the
 * verification route when the button is clicked. The click handler reads nothing from the page; it
 * only asks the global navigation service for its navigator and leaves the push running detached.
 */
#include "Features/auth_feature/presentation/mobile/forget_password_screen.h"

#include "Features/auth_feature/presentation/widgets/sign_in_icons.h"
#include "Features/auth_feature/presentation/widgets/sign_in_look.h"
#include "core/routing/navigation_service.h"
#include "core/shell/app_startup.h"
#include "core/utils/run_detached.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ForgetPasswordScreen::ForgetPasswordScreen(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ForgetPasswordScreen"));
    setProperty("surface", QStringLiteral("page"));
    // Lets a style sheet paint the background of this plain widget, for instance by its "surface"
    // property.
    setAttribute(Qt::WA_StyledBackground);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24 + 56, 24, 24); // under an empty top bar
    column->setSpacing(12);

    auto *title = new QLabel(QStringLiteral("Forget Password"), this);
    title->setProperty("textRole", QStringLiteral("headlineMedium"));
    column->addWidget(title);
    auto *subtitle = new QLabel(QStringLiteral("No Worries , we got your back"), this);
    subtitle->setProperty("textRole", QStringLiteral("labelMedium"));
    column->addWidget(subtitle);
    column->addSpacing(20);

    auto *label = new QLabel(QStringLiteral("E-mail"), this);
    column->addWidget(label);
    email_ = new QLineEdit(this);
    email_->setObjectName(QStringLiteral("recoveryEmail"));
    // Only a hint for input methods such as on-screen keyboards; the text itself is not validated
    // here.
    email_->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    email_->addAction(QIcon(signin::iconPixmap(SignInIcon::mail, 20,
                                               signin::isDarkMode(this) ? Qt::white : QColor(0x93, 0x93, 0x93))),
                      QLineEdit::LeadingPosition);
    column->addWidget(email_);
    column->addSpacing(16);

    submit_ = new QPushButton(QStringLiteral("Submit"), this);
    submit_->setObjectName(QStringLiteral("submitButton"));
    submit_->setProperty("variant", QStringLiteral("elevated"));
    submit_->setCursor(Qt::PointingHandCursor);
    column->addWidget(submit_);
    column->addStretch();

    // The address is not passed on: no recovery request exists.
    connect(submit_, &QPushButton::clicked, this, [] {
        // Without a navigator the click does nothing.
        if (Navigator *navigator = NavigationService::instance().navigator())
            runDetached([](Navigator *nav) -> QCoro::Task<void> {
                QCoro::Task<std::any> pushed =
                    nav->push(AppRouter::generateRoute(RouteSettings{QStringLiteral("/verification"), std::nullopt}));
                co_await std::move(pushed);
            }(navigator));
    });
}
