#include "Features/auth_feature/presentation/mobile/mobile_login.h"

#include "Features/auth_feature/logic/login_cubit.h"
#include "Features/auth_feature/presentation/mobile/login_form.h"
#include "Features/auth_feature/presentation/mobile/mobile_saved_users_widget.h"
#include "Features/auth_feature/presentation/widgets/credential_store_notice.h"
#include "Features/auth_feature/presentation/widgets/sign_in_failure_message.h"
#include "Features/auth_feature/presentation/widgets/sign_in_look.h"
#include "Features/auth_feature/presentation/widgets/unsaved_writes_notice.h"
#include "Features/auth_feature/presentation/windows/branding_panel.h"
#include "Features/auth_feature/presentation/windows/screen_sign_in_context.h"
#include "core/shell/app_startup.h"
#include "core/utils/run_detached.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// The logo, 40 % of the screen's width wide.
class LoginHeader : public QLabel {
public:
    explicit LoginHeader(QWidget *parent) : QLabel(parent) {
        setObjectName(QStringLiteral("loginHeader"));
        setAlignment(Qt::AlignCenter);
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QLabel::resizeEvent(event);
        const QPixmap logo = LogoBox::logo();
        const int side = qMax(1, int(window()->width() * 0.4));
        if (logo.isNull() || side == side_)
            return;
        side_ = side;
        const QPixmap scaled = logo.scaledToWidth(side, Qt::SmoothTransformation);
        setMinimumHeight(scaled.height());
        setPixmap(scaled);
    }

private:
    int side_ = 0; // the width the logo was last scaled to
};

QString formKeyOf(const LoginState &state) {
    return state.selectedSavedUser ? state.selectedSavedUser->uniqueId() : QString();
}

} // namespace

MobileLogin::MobileLogin(LoginCubit &cubit, bool dark, QWidget *parent)
    : QScrollArea(parent), cubit_(cubit), dark_(dark), context_(new ScreenSignInContext(this)) {
    setObjectName(QStringLiteral("MobileLogin"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(this);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 24, 20, 0);
    column->setSpacing(0);
    column->addWidget(new LoginHeader(content));
    // Its gap goes with it: a layout whose only widget is hidden takes no room.
    unsaved_ = new UnsavedWritesNotice(dark_, content);
    auto *unsavedSlot = new QVBoxLayout;
    unsavedSlot->setContentsMargins(0, 16, 0, 0);
    unsavedSlot->addWidget(unsaved_);
    column->addLayout(unsavedSlot);
    notice_ = new CredentialStoreNotice(dark_, content);
    auto *noticeSlot = new QVBoxLayout;
    noticeSlot->setContentsMargins(0, 16, 0, 0);
    noticeSlot->addWidget(notice_);
    column->addLayout(noticeSlot);
    // The quick sign-in list with a gap above and a small one below, only while accounts are saved.
    savedSlot_ = new QVBoxLayout;
    savedSlot_->setContentsMargins(0, 24, 0, 8);
    column->addLayout(savedSlot_);
    formSlot_ = new QVBoxLayout;
    formSlot_->setContentsMargins(0, 32, 0, 32);
    column->addLayout(formSlot_);
    column->addStretch(1);
    setWidget(content);
    render();
    // A failure from before this screen was built is not shown again.
    shownFailure_ = cubit_.state().failure ? cubit_.state().failure->serial : 0;
    connect(&cubit_, &CubitBase::stateChanged, this, &MobileLogin::render);
    connect(&cubit_, &CubitBase::stateChanged, this, &MobileLogin::showNewFailure);
}

void MobileLogin::showNewFailure() { showSignInFailureOnce(cubit_.state().failure, shownFailure_, this, context_); }

void MobileLogin::retire(QWidget *widget) {
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

void MobileLogin::render() {
    const LoginState &state = cubit_.state();
    QWidget *content = widget();
    notice_->setVisible(state.secretsForThisRunOnly);
    unsaved_->setWrites(state.unsavedAtSignOut);

    // The same accounts keep their tiles (and whatever those are doing); another list builds new ones.
    if (savedUsers_ && sameSavedAccounts(savedUsers_->users(), state.savedUsers)) {
        savedUsers_->setSelected(state.selectedSavedUser);
    } else {
        const bool firstShow = !savedUsers_;
        retire(savedUsers_);
        savedUsers_ = nullptr;
        savedSlot_->setContentsMargins(0, state.savedUsers.isEmpty() ? 0 : 24, 0, state.savedUsers.isEmpty() ? 0 : 8);
        if (!state.savedUsers.isEmpty()) {
            // The delete sheet sits on the window and may answer after the holder is gone.
            const QPointer<LoginCubit> cubit(&cubit_);
            savedUsers_ = new MobileSavedUsersWidget(
                state.savedUsers, state.selectedSavedUser, dark_,
                [cubit](const SavedUser &user) {
                    if (cubit)
                        cubit->selectSavedUser(user);
                },
                [cubit](const SavedUser &user) {
                    if (cubit)
                        runDetached(cubit->deleteSavedUser(user));
                },
                content, firstShow);
            savedSlot_->addWidget(savedUsers_);
        }
    }

    // A new selection builds fresh fields from the values the holder has just taken.
    const QString key = formKeyOf(state);
    if (form_ && key == formKey_)
        return;
    formKey_ = key;
    retire(form_);
    form_ = new LoginForm(cubit_, context_, content);
    formSlot_->addWidget(form_);
}
