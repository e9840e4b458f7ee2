#pragma once

#include <QPointer>
#include <QScrollArea>

class CredentialStoreNotice;
class LoginCubit;
class LoginForm;
class MobileSavedUsersWidget;
class QVBoxLayout;
class SignInContext;
class UnsavedWritesNotice;

// The phone-sized sign-in screen: the logo, the quick sign-in list of saved accounts and the compact
// form, in one scrolling column over the same state holder as the desktop screen. It is rebuilt from
// every new state; the form is built anew only when the selected account changes.
class MobileLogin : public QScrollArea {
    Q_OBJECT
public:
    MobileLogin(LoginCubit &cubit, bool dark, QWidget *parent = nullptr);

    // Absent while there are no saved accounts.
    MobileSavedUsersWidget *savedUsers() const { return savedUsers_; }
    LoginForm *form() const { return form_; }

private:
    void render();
    void showNewFailure();
    // Widgets replaced while one of their own handlers may still be running go later.
    static void retire(QWidget *widget);

    LoginCubit &cubit_;
    bool dark_;
    SignInContext *context_;
    CredentialStoreNotice *notice_;
    UnsavedWritesNotice *unsaved_;
    QVBoxLayout *savedSlot_;
    QVBoxLayout *formSlot_;
    QPointer<MobileSavedUsersWidget> savedUsers_;
    QPointer<LoginForm> form_;
    QString formKey_;
    int shownFailure_ = 0; // serial of the last sign-in failure shown
};
