/*
 * Builds the compact sign-in form and ties it to the state holder. Data flows mostly one way:
 * fields are filled once from the state during construction, then each user edit goes straight
 * back to the holder. Only the password's visibility is read again on later state changes, so
 * showing other values takes a new form. Signing in passes no credentials, because the holder
 * already has them.
 */
#include "Features/auth_feature/presentation/mobile/login_form.h"

#include "Features/auth_feature/logic/login_cubit.h"
#include "Features/auth_feature/presentation/widgets/icon_view.h"
#include "Features/auth_feature/presentation/widgets/sign_in_icons.h"
#include "Features/auth_feature/presentation/widgets/sign_in_look.h"
#include "Features/auth_feature/presentation/windows/lower_case_text_formatter.h"
#include "core/localization/app_localizations.h"
#include "core/localization/localizations_scope.h"
#include "core/networking/base_url.h"
#include "core/routing/navigation_service.h"
#include "core/shell/app_startup.h"
#include "core/utils/run_detached.h"
#include "core/widgets/wrap_layout.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace signin;

namespace {

// Takes nothing from the form, which may be replaced while the scanner is open. It ends at once
// when there is no navigator, and otherwise stays suspended until the push completes, ignoring its
// result.
QCoro::Task<void> openQrScanner() {
    Navigator *navigator = NavigationService::instance().navigator();
    if (!navigator)
        co_return;
    RoutePtr route = AppRouter::generateRoute(RouteSettings{QStringLiteral("/qrScanner"), std::nullopt});
    QCoro::Task<std::any> pushed = navigator->push(std::move(route));
    co_await pushed;
}

QLineEdit *lineEdit(const QString &name, QWidget *parent) {
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setMinimumHeight(44);
    edit->setFont(typeface(15));
    return edit;
}

// The width comes from the form's column, which stretches the button; only the height is set here.
QPushButton *fullWidthButton(const QString &name, const QString &text, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setMinimumHeight(48);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(typeface(16, QFont::DemiBold));
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: #5FB141; color: white; border: none; border-radius: 12px; }"
                       "QPushButton:pressed { background: #4E9A34; }"));
    return button;
}

} // namespace

LoginForm::LoginForm(LoginCubit &cubit, SignInContext *context, QWidget *parent)
    : QWidget(parent), cubit_(cubit), context_(context) {
    setObjectName(QStringLiteral("LoginForm"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    company_ = lineEdit(QStringLiteral("companyField"), this);
    // QLineEdit does not take ownership of a validator, so the field is made its parent to have it
    // deleted along with the field.
    company_->setValidator(new LowerCaseTextFormatter(company_));
    // Filling the field does not echo into the holder: setText emits textChanged, while the
    // connection below listens to textEdited, which only user edits emit. The e-mail and password
    // fields rely on the same difference.
    company_->setText(cubit_.state().company);
    // The full tenant host being built: what is typed, then the service domain.
    auto *companyRow = new QWidget(this);
    auto *companyLayout = new QHBoxLayout(companyRow);
    companyLayout->setContentsMargins(0, 0, 0, 0);
    companyLayout->setSpacing(4);
    companyLayout->addWidget(company_, 1);
    // The suffix is a separate label, so the service domain can't be edited and only the part
    // before the dot reaches the holder.
    auto *suffix = new QLabel(QLatin1Char('.') + ServerConfig::serviceDomain(), companyRow);
    suffix->setObjectName(QStringLiteral("companySuffix"));
    suffix->setTextFormat(Qt::PlainText);
    suffix->setFont(typeface(14));
    companyLayout->addWidget(suffix);
    column->addWidget(labelled("company", companyRow));
    connect(company_, &QLineEdit::textEdited, this, [this](const QString &text) { cubit_.updateCompany(text); });

    email_ = lineEdit(QStringLiteral("emailField"), this);
    email_->setValidator(new LowerCaseTextFormatter(email_));
    email_->setText(cubit_.state().email);
    column->addWidget(labelled("username", email_));
    connect(email_, &QLineEdit::textEdited, this, [this](const QString &text) { cubit_.updateEmail(text); });

    password_ = lineEdit(QStringLiteral("passwordField"), this);
    password_->setText(cubit_.state().password);
    password_->addAction(QIcon(iconPixmap(SignInIcon::lock, 18, rgb(0x6B7280), devicePixelRatioF())),
                         QLineEdit::LeadingPosition);
    auto *passwordRow = new QWidget(this);
    auto *passwordLayout = new QHBoxLayout(passwordRow);
    passwordLayout->setContentsMargins(0, 0, 0, 0);
    passwordLayout->setSpacing(4);
    passwordLayout->addWidget(password_, 1);
    eye_ = new QToolButton(passwordRow);
    eye_->setObjectName(QStringLiteral("visibleIconButton"));
    eye_->setAutoRaise(true);
    eye_->setCursor(Qt::PointingHandCursor);
    passwordLayout->addWidget(eye_);
    column->addWidget(labelled("password", passwordRow));
    connect(password_, &QLineEdit::textEdited, this, [this](const QString &text) { cubit_.updatePassword(text); });
    // The click changes only the holder's state; the field and the icon follow through
    // stateChanged below, so they also follow a change made elsewhere.
    connect(eye_, &QToolButton::clicked, this, [this] { cubit_.togglePasswordVisibility(); });
    // The signal reports only later changes, so the starting look is applied by hand. Until this
    // call the password field still has its default echo mode, which shows plain text. Both
    // password_ and eye_ must exist by now.
    showPasswordVisibility();
    connect(&cubit_, &CubitBase::stateChanged, this, &LoginForm::showPasswordVisibility);

    // Remember-me and the recovery link share a row, which wraps when the form is narrow.
    auto *optionsRow = new QWidget(this);
    auto *options = new WrapLayout(12, 8, optionsRow);
    rememberMe_ = new QCheckBox(translate("rememberme"), this);
    rememberMe_->setObjectName(QStringLiteral("rememberMeCheckBox"));
    // Checked before connecting: unlike textEdited, toggled also fires for changes made in code
    // and would write the value just read back to the holder.
    rememberMe_->setChecked(cubit_.state().rememberMe);
    connect(rememberMe_, &QCheckBox::toggled, this, [this](bool on) { cubit_.updateRememberMe(on); });
    options->addWidget(rememberMe_);
    forgot_ = new QPushButton(translate("forgotpassword"), this);
    forgot_->setObjectName(QStringLiteral("forgotPasswordLink"));
    forgot_->setFlat(true);
    forgot_->setCursor(Qt::PointingHandCursor);
    forgot_->setStyleSheet(QStringLiteral("QPushButton { color: #5FB141; border: none; background: transparent; }"));
    options->addWidget(forgot_);
    column->addWidget(optionsRow);

    signIn_ = fullWidthButton(QStringLiteral("signInMaterialButton"), translate("signin"), this);
    connect(signIn_, &QPushButton::clicked, this, &LoginForm::signIn);
    column->addWidget(signIn_);

    auto *orLabel = new QLabel(translate("or"));
    orLabel->setObjectName(QStringLiteral("orLabel"));
    orLabel->setStyleSheet(QStringLiteral("color: #9CA3AF;"));
    column->addWidget(labelledDivider(orLabel, rgb(0xD1D5DB), this));

    qr_ = fullWidthButton(QStringLiteral("signInQr"), translate("signinqr"), this);
    // A layout inside the button places the icon at its left edge, held there by the stretch,
    // while the button goes on painting its own centred text.
    auto *qrLayout = new QHBoxLayout(qr_);
    qrLayout->setContentsMargins(16, 0, 16, 0);
    auto *qrIcon = new IconView(SignInIcon::qrCode, 25, Qt::white, qr_);
    // Lets a click on the icon reach the button beneath it.
    qrIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    qrLayout->addWidget(qrIcon, 0, Qt::AlignVCenter);
    qrLayout->addStretch(1);
    connect(qr_, &QPushButton::clicked, this, [] { runDetached(openQrScanner()); });
    column->addWidget(qr_);
}

// Falls back to the key itself when no localization scope or table is found, so a label then reads
// "signin" rather than staying empty.
QString LoginForm::translate(const char *key) const {
    const QString name = QString::fromLatin1(key);
    const LocalizationsScope *scope = LocalizationsScope::of(this);
    return scope && scope->table() ? scope->table()->translate(name) : name;
}

// Stacks a translated caption over the field and moves the field into the new box, which owns it
// from then on. The caption's object name comes from the key, not from the field: "username" gives
// "usernameLabel" although the field below it is "emailField".
QWidget *LoginForm::labelled(const char *key, QWidget *field) {
    auto *box = new QWidget(this);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto *label = new QLabel(translate(key), box);
    label->setObjectName(QString::fromLatin1(key) + QStringLiteral("Label"));
    label->setFont(typeface(13, QFont::Medium));
    layout->addWidget(label);
    field->setParent(box);
    layout->addWidget(field);
    return box;
}

// Runs on every state change, whatever changed, so it must stay cheap to repeat. Icon and
// accessible name describe what a click will do, not the present state: while the password is
// visible they are eyeOff and "Hide password".
void LoginForm::showPasswordVisibility() {
    const bool visible = cubit_.state().passwordVisibility;
    password_->setEchoMode(visible ? QLineEdit::Normal : QLineEdit::Password);
    eye_->setIcon(
        QIcon(iconPixmap(visible ? SignInIcon::eyeOff : SignInIcon::eye, 20, rgb(0x6B7280), devicePixelRatioF())));
    eye_->setAccessibleName(visible ? QStringLiteral("Hide password") : QStringLiteral("Show password"));
}

// The task gets the screen's context, not the form, so a form replaced during the sign-in is not
// needed for its outcome. A second click meanwhile has no effect, as the holder ignores calls
// while one is running.
void LoginForm::signIn() {
    // The outcome (dialogs, stored session, the workspace) is the state holder's work.
    runDetached(cubit_.signIn(context_));
}
