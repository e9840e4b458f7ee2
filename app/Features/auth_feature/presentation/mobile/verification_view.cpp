/*
 * Builds the page for entering a verification code and runs the countdown shown beneath it. A
 * one-second timer calls tick(), which lowers the seconds left and has render() write them to the
 * label. When the count reaches zero, render() also gives the resend button its action. The
 * seconds left are the only state behind the display, so a change to them must be followed by
 * render().
 */
#include "Features/auth_feature/presentation/mobile/verification_view.h"

#include "Features/auth_feature/presentation/widgets/icon_view.h"
#include "Features/auth_feature/presentation/widgets/pin_input_widget.h"
#include "Features/auth_feature/presentation/widgets/richtext_button_widget.h"
#include "Features/auth_feature/presentation/widgets/sign_in_look.h"
#include "core/app/app_environment.h"
#include "core/utils/clock.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace std::chrono_literals;

VerificationView::VerificationView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("VerificationView"));
    setProperty("surface", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 56, 0, 0); // under an empty top bar
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(14);
    column->setAlignment(Qt::AlignHCenter);

    // A picture that cannot be loaded gives a null pixmap, and a mail icon takes its place so the
    // top of the page is not empty.
    const QPixmap illustration(
        AppEnvironment::assetPath(QStringLiteral("assets/images/animations/sammy-line-man-receives-a-mail.png")));
    if (!illustration.isNull()) {
        auto *picture = new QLabel(content);
        picture->setPixmap(illustration.scaledToWidth(220, Qt::SmoothTransformation));
        column->addWidget(picture, 0, Qt::AlignHCenter);
    } else {
        column->addWidget(new IconView(SignInIcon::mail, 96, signin::brandGreen(), content), 0, Qt::AlignHCenter);
    }
    auto *title = new QLabel(QStringLiteral("Verification Code"), content);
    title->setProperty("textRole", QStringLiteral("headlineMedium"));
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto *hint = new QLabel(
        QStringLiteral("Please enter the 4-digit code sent to your\nphone number for verification."), content);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint, 0, Qt::AlignHCenter);

    // The line edit is never shown itself; it is handed to the pin input, and the page keeps it as
    // code_.
    code_ = new QLineEdit(content);
    code_->hide();
    column->addWidget(new PinInputWidget(code_, content), 0, Qt::AlignHCenter);

    auto *verify = new QPushButton(QStringLiteral("Verify"), content);
    verify->setObjectName(QStringLiteral("verifyButton"));
    verify->setProperty("variant", QStringLiteral("elevated"));
    column->addWidget(verify);

    resend_ =
        new RichtextButtonWidget(QStringLiteral("Didn't receive any code? "), QStringLiteral("Resend Again"), content);
    resend_->setObjectName(QStringLiteral("resendButton"));
    column->addWidget(resend_, 0, Qt::AlignHCenter);
    column->addWidget(new QLabel(QStringLiteral("Request new code in"), content), 0, Qt::AlignHCenter);
    countdown_ = new QLabel(content);
    countdown_->setObjectName(QStringLiteral("countdown"));
    countdown_->setProperty("textRole", QStringLiteral("headlineSmall"));
    column->addWidget(countdown_, 0, Qt::AlignHCenter);
    column->addStretch();
    scroll->setWidget(content);
    outer->addWidget(scroll);

    // The timer belongs to the page: closing the page stops it.
    timer_ = timers::periodic(this, 1s, [this] { tick(); });
    // Fills the countdown label at once; otherwise it would stay blank until the first tick a
    // second later. It must come after countdown_ and resend_ are created, as render() uses both.
    render();
}

// Pads the seconds to two digits, so 7 reads "00:07". The minutes are fixed text, so the value has
// to stay below 60 to read as a time.
QString VerificationView::countdownText() const {
    return QStringLiteral("00:%1s").arg(secondsLeft_, 2, 10, QLatin1Char('0'));
}

// Stays true for about a second after the display reaches zero, because the timer is stopped by
// the tick after that.
bool VerificationView::timerRunning() const { return timer_ && timer_->isActive(); }

// The tick that takes the count from 1 to 0 still renders, which shows "00:00" and sets up the
// resend button. The next tick finds 0 and stops the timer, so the count never goes negative.
void VerificationView::tick() {
    if (secondsLeft_ > 0) {
        --secondsLeft_;
        render();
    } else {
        timer_->stop();
    }
}

void VerificationView::render() {
    countdown_->setText(countdownText());
    // Checking hasAction() makes this happen only once, however often render() runs at zero.
    if (secondsLeft_ == 0 && !resend_->hasAction()) {
        // A new code would be asked for here; no such request exists, so the press changes nothing.
        resend_->setAction([] {});
    }
}
