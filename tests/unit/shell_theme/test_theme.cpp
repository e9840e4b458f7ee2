/*
 * Tests the path of a theme from the stored settings to the pixels on screen. ThemeCubit and
 * AccentColorCubit read the preferences when they are made, ThemeResolver turns mode, system
 * setting, accent and language into a ThemeData, and ThemeApplier puts that on the widgets. The
 * data tests therefore store their values first and build the cubit afterwards. The applied theme
 * belongs to the application, so the widget tests share it, while the preferences are emptied each
 * time.
 */
#include "core/services/shared_pref.h"
#include "core/theme/accent_color_cubit.h"
#include "core/theme/accent_colors.h"
#include "core/theme/active_theme.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/t_helper_functions.h"
#include "core/theme/theme_applier.h"
#include "core/theme/theme_cross_fade.h"
#include "core/theme/theme_cubit.h"
#include "core/theme/theme_resolver.h"
#include "core/theme/theme_style.h"
#include "support/test_metatypes.h"
#include "unit/server/test_support.h"

#include <QCheckBox>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

using server_test::await;

namespace {

// The first accent in the list and the fallback for an index outside it; components that ignore
// the accent use it as well.
const QColor brand(0x5F, 0xB1, 0x41);
const QColor violet(0x8B, 0x5C, 0xF6);

// What a row stores before the holders are made: key → value (QString, bool or qint64).
using Stored = QList<QPair<QString, QVariant>>;

void store(const Stored &values) {
    SharedPref &prefs = SharedPref::preferences();
    for (const auto &[key, value] : values) {
        // The kind matters as much as the value, because the cubits ignore a value of another
        // kind. Numbers must be qint64: a plain int is not a LongLong and would be stored as text.
        if (value.typeId() == QMetaType::Bool)
            await(prefs.setBool(key, value.toBool()));
        else if (value.typeId() == QMetaType::LongLong)
            await(prefs.setInt(key, value.toLongLong()));
        else
            await(prefs.setString(key, value.toString()));
    }
}

// Beside the label, inside the rounded frame.
QColor fillOf(QWidget &widget) {
    // grab() paints the widget into a picture, so the colour is what the style really drew and not
    // what a palette or a rule says.
    const QImage image = widget.grab().toImage();
    return image.pixelColor(4, image.height() / 2);
}

} // namespace

class ThemeTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private Q_SLOTS:
    // Qt Test calls this before each data row as well, so a value stored by one row cannot reach
    // the next.
    void init() { server_test::openEmptiedPreferences(dir_); }

    void initialMode_data() {
        QTest::addColumn<Stored>("stored");
        QTest::addColumn<ThemeMode>("expected");
        const QString mode = ThemeCubit::modeKey;
        const QString dark = ThemeCubit::darkKey;
        QTest::newRow("nothing stored") << Stored{} << ThemeMode::light;
        QTest::newRow("older dark flag") << Stored{{dark, true}} << ThemeMode::dark;
        QTest::newRow("older light flag") << Stored{{dark, false}} << ThemeMode::light;
        // The flag alone would give dark, so light shows that the mode key is looked at first.
        QTest::newRow("mode wins over flag")
            << Stored{{dark, true}, {mode, QStringLiteral("light")}} << ThemeMode::light;
        QTest::newRow("dark") << Stored{{mode, QStringLiteral("dark")}} << ThemeMode::dark;
        QTest::newRow("system") << Stored{{dark, true}, {mode, QStringLiteral("system")}} << ThemeMode::system;
        // A text that is no known mode still counts as a stored mode and gives system, not the
        // light used when nothing is stored.
        QTest::newRow("unexpected text") << Stored{{mode, QStringLiteral("blue")}} << ThemeMode::system;
        // A bool under the mode key is passed over as if it were missing, and the older flag then
        // gives dark.
        QTest::newRow("mode of another kind") << Stored{{mode, true}, {dark, true}} << ThemeMode::dark;
    }
    void initialMode() {
        QFETCH(Stored, stored);
        QFETCH(ThemeMode, expected);
        // Must come before the cubit, which takes its first state from the preferences in its
        // constructor.
        store(stored);
        ThemeCubit cubit;
        QCOMPARE(cubit.state(), expected);
    }

    void modeChangesAreStored() {
        SharedPref &prefs = SharedPref::preferences();
        ThemeCubit cubit;
        // Writes both keys: the mode as "dark" and the older flag as true.
        cubit.toggleTheme(true);
        QCOMPARE(cubit.state(), ThemeMode::dark);
        QCOMPARE(prefs.getString(ThemeCubit::modeKey), QStringLiteral("dark"));
        QCOMPARE(prefs.getBool(ThemeCubit::darkKey), true);

        // Following the system keeps the older flag as it was; the next start follows the system.
        cubit.setThemeMode(QStringLiteral("system"));
        QCOMPARE(cubit.state(), ThemeMode::system);
        QCOMPARE(prefs.getString(ThemeCubit::modeKey), QStringLiteral("system"));
        QCOMPARE(prefs.getBool(ThemeCubit::darkKey), true);
        // A new cubit stands for the next start. The flag still says dark, yet the mode key wins.
        QCOMPARE(ThemeCubit().state(), ThemeMode::system);

        cubit.setThemeMode(QStringLiteral("light"));
        // Light and dark have a matching flag value, so the flag follows again after system had
        // left it at true.
        QCOMPARE(prefs.getBool(ThemeCubit::darkKey), false);
        cubit.setThemeMode(QStringLiteral("blue")); // stored unchanged, shown as system
        QCOMPARE(prefs.getString(ThemeCubit::modeKey), QStringLiteral("blue"));
        QCOMPARE(cubit.state(), ThemeMode::system);
    }

    void initialAccent_data() {
        QTest::addColumn<Stored>("stored");
        QTest::addColumn<QColor>("expected");
        QTest::addColumn<int>("index");
        const QString key = AccentColorCubit::accentKey;
        QTest::newRow("nothing stored") << Stored{} << brand << 0;
        QTest::newRow("violet") << Stored{{key, qint64(3)}} << violet << 3;
        // Valid indexes run from 0 to 7, so 8 in the next row is the first one past the end.
        QTest::newRow("red, the last") << Stored{{key, qint64(7)}} << QColor(0xEF, 0x44, 0x44) << 7;
        QTest::newRow("past the list") << Stored{{key, qint64(8)}} << brand << 0;
        // Must not be used to index the list; like 8, it falls back to index 0.
        QTest::newRow("negative") << Stored{{key, qint64(-1)}} << brand << 0;
        // The text "3" is not converted to a number, so the accent is the default and not violet.
        QTest::newRow("another kind") << Stored{{key, QStringLiteral("3")}} << brand << 0;
    }
    void initialAccent() {
        QFETCH(Stored, stored);
        QFETCH(QColor, expected);
        QFETCH(int, index);
        store(stored);
        AccentColorCubit cubit;
        QCOMPARE(cubit.state(), expected);
        QCOMPARE(cubit.currentIndex(), index);
    }

    void accentIndexIsStoredUnchanged() {
        AccentColorCubit cubit;
        await(cubit.setAccentColorIndex(9));
        // The number is kept as given although no accent has it; only the colour shown falls back.
        QCOMPARE(SharedPref::preferences().getInt(AccentColorCubit::accentKey), 9);
        QCOMPARE(cubit.state(), brand);
        QCOMPARE(AccentColorCubit().state(), brand); // the next start
        await(cubit.setAccentColorIndex(3));
        QCOMPARE(cubit.state(), violet);
        QCOMPARE(cubit.currentIndex(), 3);
    }

    void accentRecoloursPrimaryButNotBrandComponents() {
        // The second argument is the system's own dark setting. It is false here and the result is
        // still dark, so an explicit mode overrides it.
        const ThemeData theme = ThemeResolver::resolve(ThemeMode::dark, false, violet, QStringLiteral("en"));
        QVERIFY(theme.isDark());
        QCOMPARE(theme.primaryColor, violet);
        QCOMPARE(theme.colorScheme.primary, violet);
        QCOMPARE(theme.colorScheme.secondary, violet);
        // These three keep the brand colour even though the accent is violet; the accent reaches
        // only the primary and secondary colours checked above.
        QCOMPARE(theme.elevatedButtonTheme.background, brand);
        QCOMPARE(theme.checkboxTheme.checkedFill, brand);
        QCOMPARE(theme.chipTheme.selectedColor, brand);
        QCOMPARE(theme.fontFamily, QStringLiteral("Poppins"));
        QCOMPARE(ThemeResolver::resolve(ThemeMode::light, true, brand, QStringLiteral("ar")).fontFamily,
                 QStringLiteral("Arial"));
        // Only in system mode does the second argument decide: true gives dark and false gives
        // light.
        QVERIFY(ThemeResolver::resolve(ThemeMode::system, true, brand, QStringLiteral("en")).isDark());
        QVERIFY(!ThemeResolver::resolve(ThemeMode::system, false, brand, QStringLiteral("en")).isDark());
    }

    void appliedThemeReachesRealWidgets() {
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        auto *title = new QLabel(QStringLiteral("Headline"));
        ThemeStyle::setTextRole(title, TextRole::headlineLarge);
        auto *filled = new QPushButton(QStringLiteral("Sign In"));
        ThemeStyle::setButtonVariant(filled, ThemeStyle::ButtonVariant::elevated);
        auto *check = new QCheckBox(QStringLiteral("Remember me"));
        check->setChecked(true);
        layout->addWidget(title);
        layout->addWidget(filled);
        layout->addWidget(check);
        ThemeStyle::setSurface(&page, ThemeStyle::Surface::page);
        page.resize(320, 240);

        // Applied before the page is shown, so this part covers widgets that already exist but
        // were never painted.
        ThemeApplier::apply(ThemeResolver::resolve(ThemeMode::dark, false, violet, QStringLiteral("en")));
        page.show();
        // The window must be on screen before the checks, so that its style and layout are in
        // place.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(THelperFunctions::isDarkMode(&page));
        QCOMPARE(ActiveTheme::of(&page).primaryColor, violet);
        QCOMPARE(title->font().pixelSize(), 32);
        QCOMPARE(title->font().weight(), QFont::Bold);
        QCOMPARE(fillOf(*filled), brand); // filled buttons keep the brand green
        // Pixel (2, 2) lies in the layout's margin, where no child covers the page's own
        // background.
        QCOMPARE(page.grab().toImage().pixelColor(2, 2), QColor(0x23, 0x23, 0x23));
        QCOMPARE(QApplication::palette().color(QPalette::Highlight), violet);

        // The second theme meets a page already on screen; the same pixel must turn from dark grey
        // to white without the page being built again.
        ThemeApplier::apply(TAppTheme::lightTheme());
        QVERIFY(!THelperFunctions::isDarkMode(&page));
        QCOMPARE(page.grab().toImage().pixelColor(2, 2), QColor(Qt::white));
        QCOMPARE(title->palette().color(QPalette::WindowText), QColor(0x27, 0x27, 0x27));
    }

    // crossFade() lays a picture of the old look over the widget, makes the change and fades the
    // picture out. The picture is a child of the widget and the animation a child of the picture,
    // so deleting the widget ends both.
    void crossFadeEndsWithItsWidget() {
        auto area = std::make_unique<QWidget>();
        area->resize(200, 100);
        area->show();
        QVERIFY(QTest::qWaitForWindowExposed(area.get()));
        bool changed = false;
        crossFade(area.get(), std::chrono::milliseconds(200), [&] { changed = true; });
        // The change is made before crossFade() returns, not when the fade ends; no event loop has
        // run in between.
        QVERIFY(changed);
        // A QPointer becomes null when its object is deleted, so the end of the label can be seen
        // without touching freed memory.
        QPointer<QLabel> snapshot = area->findChild<QLabel *>(QStringLiteral("themeCrossFade"));
        QVERIFY(snapshot);
        QPointer<QPropertyAnimation> fade = snapshot->findChild<QPropertyAnimation *>();
        QVERIFY(fade && fade->state() == QAbstractAnimation::Running);
        QTRY_VERIFY_WITH_TIMEOUT(!snapshot, 2000); // gone once the fade is over

        crossFade(area.get(), std::chrono::milliseconds(200), [] {});
        // The first label and its animation are gone by now, so the search can find only the new
        // one.
        fade = area->findChild<QPropertyAnimation *>();
        QVERIFY(fade);
        area.reset(); // mid-fade: the animation goes with the widget
        QVERIFY(!fade);
        // Longer than the 200 ms fade, so anything still set to run at its end would do so inside
        // this test.
        QTest::qWait(250);
    }
};

QTEST_MAIN(ThemeTest)
#include "test_theme.moc"
