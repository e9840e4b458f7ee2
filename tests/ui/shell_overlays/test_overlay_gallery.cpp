/*
 * Paints the splash screen, dialogs, toasts and the side panel over a sample page, in light and
 * dark and in both layout directions, and grabs a picture of what stands on the window. One window
 * serves the dialogs, toasts and panel in turn, so a step waits until its overlay is gone before
 * the next one opens. Some pixel colours are compared on the way, and the pictures go to disk when
 * the environment names a screenshot directory.
 */
#include "Features/splash_feature/presentation/splash_screen.h"
#include "core/app/app_environment.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/utils/run_detached.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_dialog_view.h"
#include "core/widgets/app_toast.h"
#include "core/widgets/progress_animation.h"
#include "core/widgets/side_panel_dialog.h"
#include "core/widgets/toast_stack.h"
#include "ui/shell_overlays/overlay_test_support.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

// A stand-in workspace page, so the backdrops have something to dim and blur.
class SamplePage : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Dark or light is read from the palette's window colour, so the page follows the applied
        // theme without being told of it.
        const bool dark = palette().color(QPalette::Window).lightnessF() < 0.5;
        painter.fillRect(rect(), dark ? QColor(0x23, 0x23, 0x23) : QColor(0xF4, 0xF6, 0xF8));
        painter.fillRect(QRect(0, 0, 220, height()), dark ? QColor(0x1A, 0x1A, 0x1A) : QColor(Qt::white));
        const QColor accents[] = {QColor(0x5F, 0xB1, 0x41), QColor(0x3B, 0x82, 0xF6), QColor(0xF5, 0x9E, 0x0B),
                                  QColor(0xEC, 0x48, 0x99)};
        // The cards are 220 px wide and start 250 px apart, so the fourth spans 1000 to 1220,
        // inside the 1280 px window.
        for (int i = 0; i < 4; ++i) {
            const QRectF card(250 + i * 250, 90, 220, 120);
            painter.setPen(Qt::NoPen);
            painter.setBrush(dark ? QColor(0x2E, 0x2E, 0x2E) : QColor(Qt::white));
            painter.drawRoundedRect(card, 14, 14);
            painter.setBrush(accents[i]);
            painter.drawEllipse(card.topLeft() + QPointF(34, 34), 16, 16);
            painter.setPen(dark ? QColor(0xF6, 0xF6, 0xF6) : QColor(0x27, 0x27, 0x27));
            painter.setFont(QFont(font().family(), 20, QFont::Bold));
            painter.drawText(card.adjusted(20, 60, 0, 0), QString::number(120 + 37 * i));
        }
        for (int row = 0; row < 8; ++row) {
            painter.setBrush(row % 2 ? (dark ? QColor(0x2A, 0x2A, 0x2A) : QColor(0xEC, 0xEF, 0xF3))
                                     : (dark ? QColor(0x30, 0x30, 0x30) : QColor(Qt::white)));
            painter.setPen(Qt::NoPen);
            // Eight rows of 48 px run from y = 240 to 624; in a 1280 px window they are 1000 px
            // wide and end 30 px short of the right edge.
            painter.drawRect(QRectF(250, 240 + row * 48, width() - 280, 48));
            painter.setPen(dark ? QColor(0xC8, 0xC8, 0xC8) : QColor(0x4B, 0x55, 0x63));
            // The painter still holds the bold 20 pt font of the cards, so the page's own font is
            // set again.
            painter.setFont(font());
            painter.drawText(QPointF(270, 270 + row * 48),
                             QStringLiteral("Contact %1   +1 555 010 %2").arg(row + 1).arg(row * 7));
        }
    }
};

// Builds the panel's content as a widget without a parent, which the caller passes on to the side
// panel. The stretch above the button pushes it to the bottom of the column.
QWidget *contactForm(bool arabic) {
    auto *form = new QWidget;
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(32, 32, 32, 32);
    auto *title = new QLabel(arabic ? QStringLiteral("إضافة جهة اتصال") : QStringLiteral("Add contact"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(22);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);
    auto *fields = new QFormLayout;
    fields->setVerticalSpacing(14);
    const QStringList labels = arabic ? QStringList{"الاسم", "البريد الإلكتروني", "الهاتف", "الشركة"}
                                      : QStringList{"Name", "E-mail", "Phone", "Company"};
    for (const QString &label : labels)
        fields->addRow(label, new QLineEdit);
    layout->addSpacing(16);
    // The line edits and their labels get their parent here: until the form layout joins the one
    // installed on the form, they have none.
    layout->addLayout(fields);
    layout->addStretch();
    layout->addWidget(new QPushButton(arabic ? QStringLiteral("حفظ") : QStringLiteral("Save")));
    return form;
}

struct Variant {
    QString name;
    bool dark;
    bool arabic;
};

} // namespace

class OverlayGalleryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // The first member is the root that asset paths are resolved against, so it comes from the
        // environment and not from the working directory.
        AppEnvironment::set({QString::fromLocal8Bit(qgetenv("KIVORA_SOURCE_DIR")), {}, nullptr});
        QCoreApplication::setApplicationVersion(QStringLiteral("1.8.0"));
        saveDir_ = QString::fromLocal8Bit(qgetenv("KIVORA_SCREENSHOT_DIR"));
    }

    // Theme and direction are application-wide and would leak into the next row. Qt Test runs
    // cleanup() after a failed row as well.
    void cleanup() {
        QApplication::setLayoutDirection(Qt::LeftToRight);
        ThemeApplier::apply(TAppTheme::lightTheme());
    }

    // The row names also name the pictures: "arabic light" gives dialog_error_arabic_light.png.
    void paintsInEveryThemeAndDirection_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("arabic");
        QTest::newRow("light") << false << false;
        QTest::newRow("dark") << true << false;
        QTest::newRow("arabic light") << false << true;
        QTest::newRow("arabic dark") << true << true;
    }

    void paintsInEveryThemeAndDirection() {
        QFETCH(bool, dark);
        QFETCH(bool, arabic);
        const QString variant = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
        ThemeData theme = dark ? TAppTheme::darkTheme() : TAppTheme::lightTheme();
        if (arabic)
            theme = theme.withFontFamily(TAppTheme::arabicFontFamily);
        ThemeApplier::apply(theme);
        QApplication::setLayoutDirection(arabic ? Qt::RightToLeft : Qt::LeftToRight);

        QWidget window;
        window.resize(1280, 800);
        auto *page = new SamplePage;
        (new QVBoxLayout(&window))->addWidget(page);
        window.layout()->setContentsMargins(0, 0, 0, 0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // Splash.
        {
            // The splash has a window and a scope of its own, so it is destroyed before the
            // dialogs open. Its callback is empty, so nothing follows when it is called.
            QWidget splashWindow;
            splashWindow.resize(1280, 800);
            auto *splash = new SplashScreen([](QWidget *, const QString &) {});
            (new QVBoxLayout(&splashWindow))->addWidget(splash);
            splashWindow.layout()->setContentsMargins(0, 0, 0, 0);
            splashWindow.show();
            QVERIFY(QTest::qWaitForWindowExposed(&splashWindow));
            settle(2300);
            save(splashWindow, QStringLiteral("splash_") + variant);
        }

        // Dialogs: the card keeps the theme's colours, the accents stay the same.
        const QString errorTitle = arabic ? QStringLiteral("فشل تسجيل الدخول") : QStringLiteral("Sign-in failed");
        const QString errorMessage =
            arabic ? QStringLiteral("البريد الإلكتروني أو كلمة المرور غير صحيحة. يرجى المحاولة مرة أخرى.")
                   : QStringLiteral("The e-mail address or password is not correct. Please check them and try again.");
        // A QCoro task runs at once up to its first suspension, so the dialog is already on the
        // window when the next line looks for it.
        runDetached(AppDialog::showError(&window, errorMessage, errorTitle));
        auto *errorDialog = window.findChild<AppDialogView *>();
        QTRY_COMPARE(errorDialog->transition()->status(), ProgressAnimation::Status::completed);
        settle(700);
        // The sample lies 12 px to the right of the card's bottom-left corner and 8 px above it,
        // in the strip along the edge where the plain background shows. The transition has ended
        // by now, so the colour is the final one.
        QCOMPARE(
            errorDialog->grab().toImage().pixelColor(errorDialog->cardRect().bottomLeft().toPoint() + QPoint(12, -8)),
            dark ? QColor(0x1E, 0x1E, 0x2E) : QColor(Qt::white));
        save(window, QStringLiteral("dialog_error_") + variant);
        errorDialog->dismiss();
        // findChild() returns the first match, so a dialog still on the window would be taken for
        // the next one.
        QTRY_VERIFY(!window.findChild<AppDialogView *>());

        runDetached(AppDialog::showSuccess(&window,
                                           arabic ? QStringLiteral("مرحباً بعودتك") : QStringLiteral("Welcome Back"),
                                           arabic ? QStringLiteral("تم تسجيل الدخول بنجاح. مساحة عملك جاهزة.")
                                                  : QStringLiteral("You are signed in. Your workspace is ready."),
                                           arabic ? QStringLiteral("متابعة") : QStringLiteral("Continue")));
        auto *successDialog = window.findChild<AppDialogView *>();
        settle(900);
        save(window, QStringLiteral("dialog_success_") + variant);
        successDialog->dismiss();
        QTRY_VERIFY(!window.findChild<AppDialogView *>());

        // Stacked toasts, then the narrow window's centred toast.
        AppToast::show(&window, 4s,
                       arabic ? QStringLiteral("تم حفظ الملف في مجلد التسجيلات.")
                              : QStringLiteral("Contact list exported."),
                       QString(), AppToastType::info);
        AppToast::show(&window, 5s,
                       arabic ? QStringLiteral("تعذر حفظ التسجيل: لا توجد مساحة كافية على القرص.")
                              : QStringLiteral("The recording could not be written: the disk is full."),
                       arabic ? QStringLiteral("فشل الحفظ") : QStringLiteral("Save failed"), AppToastType::error);
        AppToast::show(
            &window, 4s, QStringLiteral("/home/agent/Recordings/2026-01-05/inbound-1001-to-support-queue.wav"),
            arabic ? QStringLiteral("تم حفظ التسجيل") : QStringLiteral("Recording saved"), AppToastType::success);
        settle(700);
        save(window, QStringLiteral("toasts_") + variant);
        // Dismissing starts an exit, and the entries go some time later, hence the wait that
        // follows; the panel's picture must not show a toast.
        for (const auto &entry : AppToast::entries())
            entry->layer->dismiss();
        QTRY_VERIFY(AppToast::entries().empty());

        // Side panel with a form.
        runDetached(overlay_test::ignoreResult(showWindowsSidePanelDialog(contactForm(arabic), &window, 700)));
        auto *panel = window.findChild<WindowsSidePanelDialog *>();
        QTRY_COMPARE(panel->transition()->status(), ProgressAnimation::Status::completed);
        settle(100);
        // At y = 790 of 800 the sample lies within the form's bottom margin of 32 px, so the Save
        // button cannot be in the way.
        QCOMPARE(window.grab().toImage().pixelColor(panel->panelGeometry().center().x(), 790),
                 dark ? QColor(0x0F, 0x17, 0x2A) : QColor(Qt::white));
        save(window, QStringLiteral("side_panel_") + variant);
        panel->pop();
        QTRY_VERIFY(!window.findChild<WindowsSidePanelDialog *>());

        // A narrow window: the toast sits at the top centre.
        window.resize(700, 800);
        QTest::qWait(50);
        AppToast::success(&window, QStringLiteral("/home/agent/Recordings/call-1001.wav"));
        settle(700);
        save(window, QStringLiteral("toast_narrow_") + variant);
        AppToast::entries().front()->layer->dismiss();
        QTRY_VERIFY(AppToast::entries().empty());
    }

private:
    // Pictures want the animations to have settled; without them a short wait shows enough.
    void settle(int ms) { QTest::qWait(saveDir_.isEmpty() ? std::min(ms, 60) : ms); }

    // The grab and its check run with or without a directory, so painting is exercised either way.
    // A failed QVERIFY leaves just this helper: the test counts as failed, but the caller goes on
    // to its next step.
    void save(QWidget &window, const QString &name) {
        const QImage picture = window.grab().toImage();
        QVERIFY(!picture.isNull());
        if (!saveDir_.isEmpty())
            QVERIFY(picture.save(QDir(saveDir_).filePath(name + QStringLiteral(".png"))));
    }

    // Where the pictures go; when it is empty none are written and settle() caps its waits, so
    // 2300 ms become 60.
    QString saveDir_;
};

QTEST_MAIN(OverlayGalleryTest)
#include "test_overlay_gallery.moc"
