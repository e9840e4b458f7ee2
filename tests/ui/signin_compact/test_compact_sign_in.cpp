/*
 * Drives the compact sign-in screen with simulated keys, taps and swipes, and checks the widgets,
 * the LoginCubit state and the stored accounts. Each case gets fresh preferences from init(),
 * saves sample accounts if it needs them, and only then builds a CompactScreen, whose MobileLogin
 * reads from the shared cubit. Typed text travels from the form to the cubit, and a tap on a saved
 * account fills both. Many effects are animated or delayed, so checks poll where a change takes
 * time and read directly where it must be immediate. Form and tiles are fetched again through the
 * screen after actions that can replace them.
 */
#include "Features/auth_feature/data/saved_users_service.h"
#include "Features/auth_feature/logic/c_validator.h"
#include "Features/auth_feature/logic/login_cubit.h"
#include "Features/auth_feature/presentation/mobile/login_form.h"
#include "Features/auth_feature/presentation/mobile/mobile_login.h"
#include "Features/auth_feature/presentation/mobile/mobile_saved_users_widget.h"
#include "Features/auth_feature/presentation/widgets/overlay_panel.h"
#include "core/app/app_environment.h"
#include "core/localization/localizations_scope.h"
#include "core/networking/http_client.h"
#include "core/widgets/app_dialog_view.h"
#include "ui/signin_saved_accounts.h"
#include "unit/server/test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

using server_test::await;

namespace {

// A phone-sized window with the translations the root view would provide, showing the compact screen.
struct CompactScreen {
    // The order matters: the client has to exist before the cubit built from it. The window comes
    // first and so is destroyed last, after the cubit.
    QWidget window;
    HttpClient client;
    LoginCubit cubit{client};
    MobileLogin *login = nullptr;

    // The translations are installed on the window before the login screen is built inside it, so
    // its texts are found during construction. Saved accounts have to be stored before this runs
    // for the first build to show them.
    CompactScreen() {
        (new LocalizationsScope(&window))->setLocale(AppLocale::fromName(QStringLiteral("en")));
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        login = new MobileLogin(cubit, false, &window);
        layout->addWidget(login);
        // The generous height leaves room for long account lists as well as the form.
        window.resize(420, 1400);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // Closes the cubit while the screen that uses it is still there; the members are destroyed
    // only after this body.
    ~CompactScreen() { cubit.close(); }

    // Asks for the current form each time, because the screen can replace it, as the password eye
    // does.
    LoginForm *form() const { return login->form(); }
    // Without saved accounts there is no list widget, and the result is empty and not a null
    // access.
    QList<MobileSavedUserTile *> tiles() const {
        return login->savedUsers() ? login->savedUsers()->tiles() : QList<MobileSavedUserTile *>{};
    }
};

// Press and release at the same point with no movement between them, which is what sets a tap
// apart from a swipe.
void tap(QWidget *widget) {
    QTest::mousePress(widget, Qt::LeftButton, {}, widget->rect().center());
    QTest::mouseRelease(widget, Qt::LeftButton, {}, widget->rect().center());
}

// A drag from the end edge towards the start edge across most of the tile.
void swipe(QWidget *tile) {
    const int y = tile->height() / 2;
    const QPoint from(tile->width() - 10, y);
    QTest::mousePress(tile, Qt::LeftButton, {}, from);
    // Moves in steps of 30 as a finger would and not in one jump. On a tile 380 wide it goes 370,
    // 340 and so on down to 40, and the release follows at 20.
    for (int x = from.x(); x > 20; x -= 30)
        QTest::mouseMove(tile, QPoint(x, y));
    QTest::mouseRelease(tile, Qt::LeftButton, {}, QPoint(20, y));
}

// Polls for up to 3 seconds, since a sheet may open after the gesture has ended. Returns the last
// panel in the list, or null if none came, so callers check the result.
OverlayPanel *openSheet(const QWidget *anyWidget) {
    OverlayPanel *found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            const auto panels = OverlayPanel::openPanels(anyWidget);
            found = panels.isEmpty() ? nullptr : panels.last();
            return found != nullptr;
        },
        3000);
    return found;
}

// The message dialogs open over the window, newest last.
QList<AppDialogView *> openCompactDialogs(const QWidget *window) {
    QList<AppDialogView *> open;
    // Only direct children of the window count. A dialog that is closing is still a child for a
    // while and is left out, so it is not mistaken for an open one.
    for (AppDialogView *view : window->findChildren<AppDialogView *>(Qt::FindDirectChildrenOnly))
        if (!view->isClosing())
            open << view;
    return open;
}

} // namespace

class CompactSignInTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir_;

private Q_SLOTS:
    void initTestCase() { AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr}); }

    // Qt Test calls this before each data row as well, so no row sees accounts saved by another.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        server_test::openFreshPreferences(*dir_);
    }

    void passwordRule_data() {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message"); // "" = passes
        QTest::newRow("empty") << ""
                               << "Password is required.";
        // This breaks two rules, the blank and the length of 3, and the expected message shows
        // that the blank is reported first.
        QTest::newRow("short with a blank") << "a 1"
                                            << "Password cannot contain spaces.";
        QTest::newRow("tab") << "abc\t12345"
                             << "Password cannot contain spaces.";
        // Five and six characters, here and in the last row, mark the two sides of the length
        // limit. The last one passes with exactly six and one digit.
        QTest::newRow("five with a digit") << "abcd1"
                                           << "Password must be at least 6 characters.";
        QTest::newRow("seven letters") << "abcdefg"
                                       << "Password must contain at least one number.";
        QTest::newRow("six with a digit") << "abcde1"
                                          << "";
    }

    void passwordRule() {
        QFETCH(QString, password);
        QFETCH(QString, message);
        // A valid password gives no value at all, which value_or turns into the empty message used
        // in the table.
        QCOMPARE(CValidator::validatePassword(password).value_or(QString()), message);
        // A missing password is treated like an empty one.
        QCOMPARE(CValidator::validatePassword(std::nullopt),
                 std::optional<QString>(QStringLiteral("Password is required.")));
    }

    void withoutSavedAccountsTheFormFollowsTheLogo() {
        CompactScreen screen;
        // With nothing stored the list widget is not created at all, so code using it has to allow
        // for null.
        QVERIFY(!screen.login->savedUsers());
        LoginForm *form = screen.form();
        QVERIFY(form);
        // Texts from the English key table.
        QCOMPARE(form->findChild<QLabel *>(QStringLiteral("companyLabel"))->text(), QStringLiteral("Company"));
        QCOMPARE(form->qrButton()->text(), QStringLiteral("Sign in with QR code"));
        QCOMPARE(form->rememberMeBox()->text(), QStringLiteral("Remember me"));
    }

    void typedValuesReachTheHolder() {
        CompactScreen screen;
        LoginForm *form = screen.form();
        QTest::keyClicks(form->companyField(), QStringLiteral("AcMe"));
        QTest::keyClicks(form->emailField(), QStringLiteral("Agent@Acme.TEST"));
        QTest::keyClicks(form->passwordField(), QStringLiteral("Se cret#1"));
        // The company is lower-cased in the field itself as well as in the state. The password has
        // to keep its capitals and its blank exactly as typed.
        QCOMPARE(form->companyField()->text(), QStringLiteral("acme"));
        QCOMPARE(screen.cubit.state().company, QStringLiteral("acme"));
        QCOMPARE(screen.cubit.state().email, QStringLiteral("agent@acme.test"));
        QCOMPARE(screen.cubit.state().password, QStringLiteral("Se cret#1"));

        // The eye shows the password in clear and hides it again; the new form keeps the typed values.
        QCOMPARE(form->passwordField()->echoMode(), QLineEdit::Password);
        form->visibilityButton()->click();
        // From here on the form is fetched again, because the click on the eye replaces it and the
        // old pointer must not be used.
        QCOMPARE(screen.form()->passwordField()->echoMode(), QLineEdit::Normal);
        QCOMPARE(screen.form()->passwordField()->text(), QStringLiteral("Se cret#1"));
        screen.form()->visibilityButton()->click();
        QCOMPARE(screen.form()->passwordField()->echoMode(), QLineEdit::Password);
    }

    // Remember-me and the recovery link sit at the two ends of one row while they fit, and the
    // link moves to a second line, 8 below, when the form is narrow.
    void optionsRowWrapsWhenNarrow_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<bool>("wrapped");
        QTest::newRow("wide") << 420 << false << false;
        QTest::newRow("wide, right to left") << 420 << true << false;
        QTest::newRow("narrow") << 200 << false << true;
        QTest::newRow("narrow, right to left") << 200 << true << true;
    }

    void optionsRowWrapsWhenNarrow() {
        QFETCH(int, windowWidth);
        QFETCH(bool, rightToLeft);
        QFETCH(bool, wrapped);
        CompactScreen screen;
        screen.window.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        screen.window.resize(windowWidth, 1400);
        auto *remember = screen.form()->findChild<QCheckBox *>(QStringLiteral("rememberMeCheckBox"));
        auto *forgot = screen.form()->findChild<QPushButton *>(QStringLiteral("forgotPasswordLink"));
        // The row has no name of its own, so it is reached as the parent of the check box.
        QWidget *row = remember->parentWidget();
        // Waits until the resize has reached the row, which then is as wide as the block of the
        // company field.
        QTRY_COMPARE(row->width(), screen.form()->companyField()->parentWidget()->width());
        // Wrapped, the row needs both heights and the gap: with 20 and 24 that is 20 + 24 + 8 =
        // 52.
        QTRY_VERIFY(row->height() >= remember->height() + (wrapped ? forgot->height() + 8 : 0));
        // QRect::right() is the last pixel inside the rectangle, so in a row 300 wide the
        // right-to-left start edge is 299 and not 300.
        const int start = rightToLeft ? row->width() - 1 : 0;
        QTRY_COMPARE(rightToLeft ? remember->geometry().right() : remember->geometry().left(), start);
        const QRect r = remember->geometry();
        const QRect f = forgot->geometry();
        if (wrapped) {
            // bottom() is the last row of pixels inside, so 1 is added to get just below it and
            // then the gap of 8. With a box from 0 to 19 the link starts at 28.
            QCOMPARE(f.top(), r.bottom() + 1 + 8);
            QCOMPARE(rightToLeft ? f.right() : f.left(), start);
        } else {
            QCOMPARE(f.center().y(), r.center().y());
            // On one line the link sits at the edge opposite the check box: 0 from right to left,
            // the last pixel otherwise.
            QCOMPARE(rightToLeft ? f.left() : f.right(), rightToLeft ? 0 : row->width() - 1);
        }
    }

    // Every failed sign-in shows its dialog, the second as the first; a screen built after a failure
    // does not show that failure again. A company name the server could not be asked under fails at once.
    void everyFailureShowsOnceOnTheScreenThatSawIt() {
        CompactScreen screen;
        LoginForm *form = screen.form();
        // The exclamation mark is outside the permitted letters, digits and hyphens, so the
        // attempt fails without a server.
        QTest::keyClicks(form->companyField(), QStringLiteral("acme!"));
        QTest::keyClicks(form->emailField(), QStringLiteral("agent@acme.test"));
        QTest::keyClicks(form->passwordField(), QStringLiteral("Agent#1001"));
        for (int attempt = 1; attempt <= 2; ++attempt) {
            QTest::mouseClick(screen.form()->signInButton(), Qt::LeftButton);
            // Read directly after the click with no waiting, so the failure and its dialog have to
            // come within the click itself.
            const QList<AppDialogView *> open = openCompactDialogs(&screen.window);
            QVERIFY2(open.size() == 1, qPrintable(QStringLiteral("attempt %1: %2 open").arg(attempt).arg(open.size())));
            QCOMPARE(open.first()->accessibleDescription(),
                     QStringLiteral("Sign In Failed\nThe company name may only contain letters, digits and hyphens."));
            // The dialog deletes itself after it is dismissed; the QPointer turns null at that
            // moment and lets the loop wait for it. Otherwise the second attempt could meet the
            // first dialog.
            const QPointer<AppDialogView> dialog = open.first();
            // The button's rectangle belongs to the dialog itself, so the click goes to the dialog
            // at that position.
            QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->buttonRect().center().toPoint());
            QTRY_VERIFY(dialog.isNull());
        }

        // The same holder on a new screen: its next change shows no old failure.
        delete screen.login;
        screen.login = new MobileLogin(screen.cubit, false, &screen.window);
        screen.window.layout()->addWidget(screen.login);
        QTest::keyClicks(screen.form()->emailField(), QStringLiteral("x"));
        // The new form started with the stored address, so the typed letter is added at its end.
        QCOMPARE(screen.cubit.state().email, QStringLiteral("agent@acme.testx"));
        QVERIFY(openCompactDialogs(&screen.window).isEmpty());
    }

    void headerAndColoursFollowTheList_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("circles");
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("three") << 3 << 3;
        // The header stops at three circles, while the count and the tiles follow the full number.
        QTest::newRow("seven") << 7 << 3;
        QTest::newRow("ten") << 10 << 3;
    }

    void headerAndColoursFollowTheList() {
        QFETCH(int, count);
        QFETCH(int, circles);
        // The accounts have to be stored before the screen is built, which reads them while it is
        // constructed.
        saveSampleAccounts(count);
        CompactScreen screen;
        MobileSavedUsersWidget *list = screen.login->savedUsers();
        QVERIFY(list);
        QCOMPARE(list->headerInitials().size(), circles);
        QCOMPARE(list->headerInitials().first(), QStringLiteral("A")); // Amira Haddad
        QCOMPARE(list->countText(), QString::number(count));
        QCOMPARE(screen.tiles().size(), count);
        // Tile 6 has the same colours as tile 0, so the seventh account starts the palette again.
        if (count >= 7)
            QCOMPARE(MobileSavedUserTile::colourPair(6), MobileSavedUserTile::colourPair(0));
    }

    void tappingATileFillsTheForm() {
        saveSampleAccounts(3);
        CompactScreen screen;
        // A QPointer, so a tile replaced by the selection would show as null and not as a dangling
        // pointer.
        QPointer<MobileSavedUserTile> second = screen.tiles().at(1);
        // The tap waits until the tile has finished its entrance.
        QTRY_COMPARE(second->entrance(), 1.0);
        tap(second);
        QTRY_VERIFY(second && second->isSelected());
        QCOMPARE(screen.tiles().at(1), second.data()); // the tile stays while its account does
        // The samples are numbered from 1, so the tile at index 1 is user2 with its own password.
        QCOMPARE(screen.form()->emailField()->text(), QStringLiteral("user2@acme.test"));
        QCOMPARE(screen.form()->passwordField()->text(), QStringLiteral("Pass#2"));
        QCOMPARE(screen.cubit.state().email, QStringLiteral("user2@acme.test"));
        // Tapping the selected tile selects it again.
        tap(screen.tiles().at(1));
        QTRY_VERIFY(screen.tiles().at(1)->isSelected());
    }

    // The block rises into place as it fades in; a tile's selection look changes over 250 ms and
    // brings a soft green shadow, which a swipe takes away.
    void blockArrivesAndSelectionChangesSmoothly() {
        saveSampleAccounts(2);
        CompactScreen screen;
        MobileSavedUsersWidget *list = screen.login->savedUsers();
        QVERIFY(list->graphicsEffect());
        // The effect exists only during the fade, so its removal marks the end of the arrival.
        QTRY_VERIFY_WITH_TIMEOUT(!list->graphicsEffect(), 2000);

        MobileSavedUserTile *tile = screen.tiles().at(1);
        QTRY_COMPARE(tile->entrance(), 1.0);
        // The starting point is checked first, so that the shadow found later can only come from
        // the selection.
        QVERIFY(!tile->isSelected() && !tile->boxShadow());
        tile->setSelected(true);
        QCOMPARE(tile->look().borderWidth, 1.0); // it starts from the old look, not at the new one
        // The border grows from 1.0 to 1.5, and polling for the end value waits out the animation.
        QTRY_COMPARE(tile->look().borderWidth, 1.5);
        const std::optional<BoxShadow> shadow = tile->boxShadow();
        QVERIFY(shadow && shadow->color.alpha() > 0 && shadow->color.green() > shadow->color.red());

        // A drag of 60 pixels towards the start edge, from 20 to 80 away from the end. It is
        // enough to move the tile, and after the release the tile slides back to 0.
        QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(tile->width() - 20, 30));
        QTest::mouseMove(tile, QPoint(tile->width() - 80, 30));
        QVERIFY(tile->swipeOffset() > 0 && !tile->boxShadow());
        QTest::mouseRelease(tile, Qt::LeftButton, {}, QPoint(tile->width() - 80, 30));
        QTRY_COMPARE(tile->swipeOffset(), 0.0);
        QVERIFY(tile->boxShadow());
    }

    void swipeAsksBeforeRemoving() {
        saveSampleAccounts(3);
        CompactScreen screen;
        // The tile to be removed is selected first, so the end of the test can show what removal
        // does to the selection.
        tap(screen.tiles().at(2));
        QTRY_VERIFY(screen.tiles().at(2)->isSelected());

        // The QPointer shows whether the tile outlives a cancelled removal; a rebuilt list would
        // leave it null.
        QPointer<MobileSavedUserTile> tile = screen.tiles().at(2);
        swipe(tile);
        OverlayPanel *sheet = openSheet(&screen.window);
        QVERIFY(sheet);
        QCOMPARE(sheet->findChild<QLabel *>(QStringLiteral("sheetMessage"))->text(),
                 QStringLiteral("Remove user3@acme.test from your saved accounts. You can always sign in again."));
        // Cancelling has to leave three things as they were: the tile, its position and the stored
        // account.
        sheet->findChild<QPushButton *>(QStringLiteral("cancelButton"))->click();
        QTRY_VERIFY(OverlayPanel::openPanels(&screen.window).isEmpty());
        QVERIFY(tile);
        QCOMPARE(tile->swipeOffset(), 0.0);
        QCOMPARE(SavedUsersService::instance().getSavedUsers().size(), 3);

        // A swipe towards the end edge does nothing, and is no tap either.
        QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(20, 30));
        QTest::mouseMove(tile, QPoint(tile->width() - 10, 30));
        QTest::mouseRelease(tile, Qt::LeftButton, {}, QPoint(tile->width() - 10, 30));
        // Nothing is expected to happen, so a short pause gives an unwanted sheet time to appear.
        QTest::qWait(50);
        QVERIFY(OverlayPanel::openPanels(&screen.window).isEmpty());
        QVERIFY(tile && tile->isSelected());

        swipe(tile);
        sheet = openSheet(&screen.window);
        QVERIFY(sheet);
        sheet->findChild<QPushButton *>(QStringLiteral("removeButton"))->click();
        // The tile disappears some time after the click, so the count is polled; by then the store
        // has to be down to two as well.
        QTRY_COMPARE(screen.tiles().size(), 2);
        QCOMPARE(SavedUsersService::instance().getSavedUsers().size(), 2);
        for (MobileSavedUserTile *left : screen.tiles()) {
            QVERIFY(left->user().email() != QStringLiteral("user3@acme.test"));
            // The selection goes with the removed account and does not pass to one of its
            // neighbours.
            QVERIFY(!left->isSelected());
        }
    }
};

QTEST_MAIN(CompactSignInTest)
#include "test_compact_sign_in.moc"
