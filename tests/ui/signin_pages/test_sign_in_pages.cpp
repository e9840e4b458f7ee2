/*
 * Checks the resend countdown of VerificationView and the scan window of QRCodeScannerScreen. A
 * fake clock goes in before each test and comes out after it, so the page must be built inside the
 * test; advance() then stands in for real waiting, and the label is right as soon as it returns.
 * The scanner test needs no camera: it checks the window's geometry and that the page can be
 * painted.
 */
#include "Features/auth_feature/presentation/mobile/qr_code_scanner_screen.h"
#include "Features/auth_feature/presentation/mobile/verification_view.h"
#include "Features/auth_feature/presentation/widgets/richtext_button_widget.h"
#include "support/fake_clock.h"

#include <QLabel>
#include <QtTest>

using namespace std::chrono_literals;

// The code page's wait before a new code may be asked for, on a clock the test moves.
class SignInPagesTest : public QObject {
    Q_OBJECT

private:
    FakeClock clock_;

private Q_SLOTS:
    void init() { Clock::setInstance(&clock_); }
    void cleanup() { Clock::setInstance(nullptr); }

    void countdownRunsThirtySecondsThenEnablesResend() {
        VerificationView page;
        auto *countdown = page.findChild<QLabel *>(QStringLiteral("countdown"));
        QCOMPARE(countdown->text(), QStringLiteral("00:30s"));
        QVERIFY(!page.resendButton()->hasAction());
        QVERIFY(!page.resendButton()->isEnabled());
        clock_.advance(21s);
        QCOMPARE(countdown->text(), QStringLiteral("00:09s"));
        clock_.advance(9s);
        QCOMPARE(countdown->text(), QStringLiteral("00:00s"));
        QVERIFY(page.resendButton()->isEnabled());
        QVERIFY(page.timerRunning()); // stops one tick later
        clock_.advance(1s);
        QVERIFY(!page.timerRunning());
        QCOMPARE(page.secondsLeft(), 0);
    }

    void closingThePageLeavesNoTimer() {
        auto *page = new VerificationView;
        clock_.advance(5s);
        delete page;
        clock_.advance(30s); // nothing left to fire
    }

    void scannerWindowIsEightyPercentOfTheWidth() {
        // Both sides are 80% of 400, so 320; centred, that leaves (400 - 320) / 2 = 40 at the left
        // and (800 - 320) / 2 = 240 above.
        QCOMPARE(QRCodeScannerScreen::scanWindow(QSizeF(400, 800)), QRectF(40, 240, 320, 320));
        QRCodeScannerScreen page;
        QVERIFY(!page.hasCamera());
        page.resize(400, 800);
        QVERIFY(!page.grab().isNull());
    }
};

QTEST_MAIN(SignInPagesTest)
#include "test_sign_in_pages.moc"
