#pragma once

#include "Features/auth_feature/data/models/saved_user.h"
#include "Features/auth_feature/presentation/windows/layout_mode.h"
#include "Features/auth_feature/presentation/windows/sign_in_form_validator.h"

#include <QScrollArea>

#include <optional>

class CredentialStoreNotice;
class EntranceSlot;
class LoginCubit;
class PasswordToggleButton;
class QPushButton;
class QVariantAnimation;
class SignInContext;
class UnsavedWritesNotice;
class WindowsCheckbox;
class WindowsSavedUsersWidget;
class WindowsServerModeToggle;
class WindowsSignInButton;
class WindowsTextField;

// The sign-in form of the desktop screen: optional header, saved accounts, the form card and the footer,
// in a scrolling column. It renders the state holder's state; its own state is what the view alone needs
// (the field messages, the last failure it showed). A new panel starts from the holder's values with the
// password hidden.
class DesktopFormPanel : public QScrollArea {
    Q_OBJECT
public:
    DesktopFormPanel(LoginCubit &cubit, bool dark, LayoutMode mode, QWidget *parent = nullptr);
    ~DesktopFormPanel() override;

    LayoutMode mode() const { return mode_; }
    WindowsTextField *companyField() const { return company_; }
    WindowsTextField *emailField() const { return email_; }
    WindowsTextField *passwordField() const { return password_; }
    PasswordToggleButton *passwordToggle() const { return passwordToggle_; }
    WindowsCheckbox *rememberMeBox() const { return rememberMe_; }
    WindowsSignInButton *signInButton() const { return signInButton_; }
    WindowsServerModeToggle *serverModeToggle() const { return serverMode_; }
    WindowsSavedUsersWidget *savedUsersStrip() const { return strip_; }
    QPushButton *supportButton() const { return support_; }
    UnsavedWritesNotice *unsavedWritesNotice() const { return unsaved_; }
    const std::optional<SavedUser> &selectedSavedUser() const;
    bool passwordVisible() const;

    static int maxContentWidth(LayoutMode mode);
    static QMargins contentPadding(LayoutMode mode);

    QSize sizeHint() const override;

private:
    class Column;
    class FormCard;
    struct Field;
    // What this view alone keeps.
    struct OwnState {
        SignInFieldErrors errors;
        int shownFailure = 0; // serial of the last sign-in failure shown
    };

    QList<Field> fields() const;
    QWidget *buildCompactHeader(QWidget *parent);
    QWidget *buildFormCard(QWidget *parent);
    QWidget *buildFooter(QWidget *parent);
    QWidget *buildFieldLabel(const QString &text, QWidget *parent) const;

    void render();
    void renderStrip();
    void showErrors();
    void showNewFailure();
    void onSignInPressed();
    void onSavedUserSelected(const SavedUser &user);
    void onSavedUserDeleted(const SavedUser &user);
    void setEntranceProgress(double progress);

    LoginCubit &cubit_;
    bool dark_;
    LayoutMode mode_;
    SignInContext *context_;
    Column *column_ = nullptr;
    WindowsTextField *company_ = nullptr;
    WindowsTextField *email_ = nullptr;
    WindowsTextField *password_ = nullptr;
    PasswordToggleButton *passwordToggle_ = nullptr;
    WindowsCheckbox *rememberMe_ = nullptr;
    WindowsSignInButton *signInButton_ = nullptr;
    WindowsServerModeToggle *serverMode_ = nullptr;
    WindowsSavedUsersWidget *strip_ = nullptr;
    QWidget *stripGap_ = nullptr;
    CredentialStoreNotice *notice_ = nullptr;
    QWidget *noticeGap_ = nullptr;
    UnsavedWritesNotice *unsaved_ = nullptr;
    QWidget *unsavedGap_ = nullptr;
    QPushButton *support_ = nullptr;
    FormCard *card_ = nullptr;
    QList<EntranceSlot *> slots_;
    EntranceSlot *stripSlot_ = nullptr;
    QVariantAnimation *entrance_ = nullptr;

    OwnState own_;
};
