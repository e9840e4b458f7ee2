#pragma once

#include <QWidget>

class LoginCubit;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class SignInContext;

// The compact sign-in form: company (with the service-domain suffix), e-mail, password with its eye
// button, remember-me, the forgot-password link, sign-in and QR sign-in. Its fields start from the
// state holder's values and write every change back at once; texts come from the key tables.
class LoginForm : public QWidget {
    Q_OBJECT
public:
    // context: the screen the sign-in's dialogs and navigation belong to; it outlives the form.
    LoginForm(LoginCubit &cubit, SignInContext *context, QWidget *parent = nullptr);

    QLineEdit *companyField() const { return company_; }
    QLineEdit *emailField() const { return email_; }
    QLineEdit *passwordField() const { return password_; }
    QToolButton *visibilityButton() const { return eye_; }
    QCheckBox *rememberMeBox() const { return rememberMe_; }
    QPushButton *forgotPasswordLink() const { return forgot_; }
    QPushButton *signInButton() const { return signIn_; }
    QPushButton *qrButton() const { return qr_; }

private:
    QString translate(const char *key) const;
    QWidget *labelled(const char *key, QWidget *field);
    void showPasswordVisibility();
    void signIn();

    LoginCubit &cubit_;
    SignInContext *context_;
    QLineEdit *company_;
    QLineEdit *email_;
    QLineEdit *password_;
    QToolButton *eye_;
    QCheckBox *rememberMe_;
    QPushButton *forgot_;
    QPushButton *signIn_;
    QPushButton *qr_;
};
