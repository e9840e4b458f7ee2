/*
 * Tests how a language is chosen, stored and shown, from the resolution callback and the JSON
 * tables up to a whole ZambrelApp. LocaleCubit holds the language as stored, even an unsupported
 * one, while the app's resolved locale is what the widgets see; the last test follows both through
 * a change of language. The preferences are emptied before each test, so a test stores the
 * language it wants before it builds the cubit or the app.
 */
#include "core/app/app_environment.h"
#include "core/locale/app_localizations_setup.h"
#include "core/locale/locale_cubit.h"
#include "core/localization/app_localizations.h"
#include "core/localization/generated/app_localizations_ar.h"
#include "core/localization/l10n.h"
#include "core/localization/localizations_scope.h"
#include "core/services/shared_pref.h"
#include "core/shell/window_manager.h"
#include "core/theme/accent_color_cubit.h"
#include "core/theme/active_theme.h"
#include "core/theme/theme_cubit.h"
#include "core/widgets/find_above.h"
#include "unit/server/test_support.h"
#include "zambrel_app.h"

#include <QDir>
#include <QLabel>
#include <QtTest>

using server_test::await;

namespace {

// Keys that both the English and the Arabic table must translate; a key missing from a table comes
// back as itself.
const QStringList tableKeys{"company",        "username", "password", "rememberme",
                            "forgotpassword", "or",       "signin",   "signinqr"};

// An empty name stands for no wanted locale, since a data row cannot hold std::nullopt as plain
// text.
std::optional<AppLocale> locale(const char *name) {
    if (!*name)
        return std::nullopt;
    return AppLocale::fromName(QString::fromLatin1(name));
}

// A label that picks its literal by the language test, again on every language change.
class BilingualLabel : public QLabel {
public:
    // The parent goes to QLabel first, because pickText() looks up the language from this widget
    // and needs its place in the tree.
    explicit BilingualLabel(QWidget *parent) : QLabel(parent) { pickText(); }
    int languageChanges = 0;

protected:
    void changeEvent(QEvent *event) override {
        // The text is set before the event goes on to QLabel, and the count lets a test see that
        // the event reached the label at all.
        if (event->type() == QEvent::LanguageChange) {
            ++languageChanges;
            pickText();
        }
        QLabel::changeEvent(event);
    }

private:
    void pickText() { setText(L10n::text(this, QStringLiteral("Status"), QStringLiteral("الحالة"))); }
};

} // namespace

class LocaleTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private Q_SLOTS:
    void initTestCase() {
        // Has to run before a table is loaded or an app is built. The source directory comes from
        // the environment, and the data directory is moved into the temporary one so the run
        // leaves the user's own data alone.
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
        qputenv("XDG_DATA_HOME", dir_.filePath(QStringLiteral("data")).toUtf8());
    }

    // Qt Test calls this before each data row as well, so a language stored by one test is not
    // seen by the next.
    void init() { server_test::openEmptiedPreferences(dir_); }

    void resolution_data() {
        QTest::addColumn<QString>("wanted");
        QTest::addColumn<QStringList>("supported");
        QTest::addColumn<QString>("expected");
        // The order counts: Arabic is first and is therefore the fallback for a language that is
        // not in the list.
        const QStringList app{"ar", "en"};
        QTest::newRow("english") << "en" << app << "en";
        QTest::newRow("arabic") << "ar" << app << "ar";
        QTest::newRow("french falls back to the first") << "fr" << app << "ar";
        // "en" is supported but has no country, so "en_US" does not match it and falls back to
        // "ar".
        QTest::newRow("country must match too") << "en_US" << app << "ar";
        QTest::newRow("nothing wanted") << "" << app << "ar";
        // The old code "iw" has to be read as "he"; otherwise the first entry, "en", would come
        // back.
        QTest::newRow("deprecated language code") << "iw" << QStringList{"en", "he"} << "he";
        QTest::newRow("deprecated region code") << "de_DD" << QStringList{"en", "de_DE"} << "de_DE";
        // With nothing to choose from, the wanted locale is returned as it is.
        QTest::newRow("no supported list") << "fr" << QStringList{} << "fr";
    }
    void resolution() {
        QFETCH(QString, wanted);
        QFETCH(QStringList, supported);
        QFETCH(QString, expected);
        QList<AppLocale> locales;
        for (const QString &name : supported)
            locales << AppLocale::fromName(name);
        const auto resolved =
            AppLocalizationsSetup::localeResolutionCallback(locale(wanted.toLatin1().constData()), locales);
        QVERIFY(resolved);
        QCOMPARE(resolved->name(), expected);
    }

    void savedLanguageIsReadAfterTheStart() {
        await(SharedPref::preferences().setString(QStringLiteral("LOCALE"), QStringLiteral("ar")));
        LocaleCubit cubit;
        // The constructor does not read the stored "ar": the state is English until
        // getSavedLanguage() has finished.
        QCOMPARE(cubit.state().locale.languageCode, QStringLiteral("en"));
        await(cubit.getSavedLanguage());
        QCOMPARE(cubit.state().locale.languageCode, QStringLiteral("ar"));
        await(cubit.changeLanguage(QStringLiteral("en")));
        QCOMPARE(SharedPref::preferences().getString(QStringLiteral("LOCALE")), QStringLiteral("en"));
        QCOMPARE(cubit.state().locale.languageCode, QStringLiteral("en"));
    }

    void tablesHoldEveryKeyAndShowMissingOnesAsTheKey() {
        for (const char *code : {"en", "ar"}) {
            assets::AppLocalizations table({QString::fromLatin1(code), {}});
            QVERIFY2(table.load(), code);
            // A translation equal to its key would fail here too, since it cannot be told from a
            // missing one.
            for (const QString &key : tableKeys)
                QVERIFY2(table.translate(key) != key, qPrintable(QStringLiteral("%1: %2").arg(code, key)));
        }
        QTemporaryDir tables;
        QFile partial(tables.filePath(QStringLiteral("ar.json")));
        QVERIFY(partial.open(QIODevice::WriteOnly));
        partial.write(R"({"signin": "تسجيل الدخول", "count": 3})");
        // Closed before loading, so the buffered text is on disk when loadFile() opens the file by
        // name.
        partial.close();
        assets::AppLocalizations arabic({QStringLiteral("ar"), {}});
        QVERIFY(arabic.loadFile(partial.fileName()));
        QCOMPARE(arabic.translate(QStringLiteral("signin")), QStringLiteral("تسجيل الدخول"));
        // A JSON number is taken over as text, so 3 becomes "3" and is not treated as missing.
        QCOMPARE(arabic.translate(QStringLiteral("count")), QStringLiteral("3"));
        QCOMPARE(arabic.translate(QStringLiteral("forgotpassword")), QStringLiteral("forgotpassword"));
        QVERIFY(!arabic.loadFile(tables.filePath(QStringLiteral("missing.json"))));
        // A failed load also drops what was loaded before: the same key gave its Arabic text a
        // moment ago and now gives itself.
        QCOMPARE(arabic.translate(QStringLiteral("signin")), QStringLiteral("signin"));
    }

    // L10n falls back to English for a widget outside the app, or for none at all, while
    // AppLocalizations::of() treats the same case as a programming error and throws.
    void withoutTranslationsAViewGetsEnglish() {
        QLabel orphan;
        QCOMPARE(L10n::of(&orphan).status(), QStringLiteral("Status"));
        QVERIFY(L10n::isEnglish(nullptr));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, AppLocalizations::of(&orphan));
    }

    void unsupportedStoredLanguageShowsArabicRightToLeft() {
        await(SharedPref::preferences().setString(QStringLiteral("LOCALE"), QStringLiteral("fr")));
        QtWindowManager windowManager;
        QWidget window;
        windowManager.attach(&window);
        WindowManager::setInstance(&windowManager);
        // Runs also when a failed check returns early. It is declared after windowManager, so the
        // global pointer is cleared before the object it points to is destroyed.
        const auto restore = qScopeGuard([] { WindowManager::setInstance(nullptr); });
        auto *root = new ZambrelApp(&window);
        auto *label = new BilingualLabel(root);
        // The saved language is read after the start, so the event loop has to run until the cubit
        // takes it over.
        QTRY_COMPARE(root->localeCubit()->state().locale.languageCode, QStringLiteral("fr"));

        // The cubit keeps "fr" while the app shows the first supported language, "ar"; the text,
        // the direction and the font below follow the resolved one.
        QCOMPARE(root->resolvedLocale().languageCode, QStringLiteral("ar"));
        QVERIFY(!L10n::isEnglish(label));
        QVERIFY(dynamic_cast<const AppLocalizationsAr *>(&AppLocalizations::of(label)));
        QCOMPARE(label->text(), QStringLiteral("الحالة"));
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
        QCOMPARE(label->layoutDirection(), Qt::RightToLeft);
        QCOMPARE(ActiveTheme::instance().theme().fontFamily, QStringLiteral("Arial"));
        QCOMPARE(assets::AppLocalizations::of(label).translate(QStringLiteral("or")), QStringLiteral("أو"));

        // Taken just before the change, so only events caused by it count. The test asks for more
        // than before and not for an exact number.
        const int changes = label->languageChanges;
        await(root->localeCubit()->changeLanguage(QStringLiteral("en")));
        QVERIFY(L10n::isEnglish(label));
        QCOMPARE(label->text(), QStringLiteral("Status"));
        QVERIFY(label->languageChanges > changes);
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
        QCOMPARE(ActiveTheme::instance().theme().fontFamily, QStringLiteral("Poppins"));

        // Theme and accent holders are there for every view, and take effect at once.
        QVERIFY(findAbove<ThemeCubit>(label) == root->themeCubit());
        root->themeCubit()->setThemeMode(QStringLiteral("dark"));
        QVERIFY(ActiveTheme::instance().isDark());
        await(root->accentColorCubit()->setAccentColorIndex(1));
        QCOMPARE(ActiveTheme::instance().theme().primaryColor, QColor(0x63, 0x66, 0xF1));
        // The window would delete its child as well, but only after the guard has cleared the
        // window manager; deleted here, the app goes while it is still set.
        delete root;
    }
};

QTEST_MAIN(LocaleTest)
#include "test_locale.moc"
