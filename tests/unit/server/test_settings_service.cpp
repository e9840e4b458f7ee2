/*
 * Checks the settings service singleton against a preference store, mostly by writing raw values
 * under its keys and comparing what the getters make of them. The store is opened once in a
 * temporary directory and emptied before each test or data row, so a case sees only what it wrote
 * itself. Writes are asynchronous, so each goes through await before the read that depends on it.
 * The service outlives every test, so state it keeps outside the store must be reset by the test
 * that set it.
 */
#include "Features/settings_feature/data/settings_service.h"
#include "Features/settings_feature/logic/facility_flags.h"
#include "core/app/startup_hooks.h"
#include "core/services/session_hooks.h"
#include "core/shell/app_wiring.h"
#include "unit/server/test_support.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

using server_test::await;

namespace {

const QString shortcutsKey = QStringLiteral("facility_navigation_shortcuts");

// Flattening to "page=key" in iteration order lets one list comparison cover pages, keys and their
// order.
QStringList describeSettings(const NavigationShortcuts &shortcuts) {
    QStringList entries;
    for (const auto &[page, key] : shortcuts)
        entries << page + QLatin1Char('=') + key;
    return entries;
}

// Order matters: tests below overwrite entries by position, 0 for leads and 2 for tickets.
const QStringList defaults{"leads=", "contacts=", "tickets=", "answered=", "outbound=", "performance=", "traffic="};

} // namespace

class SettingsServiceTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    SettingsService &settings = SettingsService::instance();
    SharedPref &prefs() { return SharedPref::preferences(); }

private Q_SLOTS:
    void initTestCase() { server_test::openFreshPreferences(dir_); }
    void init() { await(prefs().clearPreferences()); }

    void companyLockForcesAutoAnswerAndLiftingItRestoresTheAgentsChoice_data() {
        QTest::addColumn<bool>("own");
        QTest::newRow("agent had it off") << false;
        QTest::newRow("agent had it on") << true;
    }
    void companyLockForcesAutoAnswerAndLiftingItRestoresTheAgentsChoice() {
        QFETCH(bool, own);
        await(prefs().setBool(QStringLiteral("facility_auto_answer"), own));
        // The row with own = false is the telling one: the effective value goes from false to true
        // under the lock and back to false. With own = true it must stay true after the lock is
        // lifted.
        await(settings.setAutoAnswerForced(true));
        QVERIFY(settings.autoAnswerForced());
        QVERIFY(settings.autoAnswerEnabled());

        await(settings.setAutoAnswerForced(false));
        QVERIFY(!settings.autoAnswerForced());
        QCOMPARE(settings.autoAnswerEnabled(), own);
    }

    void autoCopyLeavesTheClipboardAloneForAnEmptyNumber() {
        StartupHooks startup;
        SessionHooks session;
        installApplicationHooks(startup, session); // the clipboard is the application's to hand in
        // Known text tells an untouched clipboard from one overwritten with an empty string.
        QGuiApplication::clipboard()->setText(QStringLiteral("untouched"));
        await(prefs().setBool(QStringLiteral("facility_auto_copy_number"), true));
        QVERIFY(!await(settings.autoCopyIfEnabled(QString())));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("untouched"));
        QVERIFY(await(settings.autoCopyIfEnabled(QStringLiteral("0501234567"))));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("0501234567"));
        await(prefs().setBool(QStringLiteral("facility_auto_copy_number"), false));
        QVERIFY(!await(settings.autoCopyIfEnabled(QStringLiteral("0509999999"))));
    }

    // A flag stored as text (an older build, a hand-edited file) reads as off everywhere the settings
    // views read flags, instead of failing the view.
    void unreadableFlagsFallBack() {
        // Nothing is stored yet, so this covers the missing flag; the checks after the loop cover
        // the wrongly typed one.
        QVERIFY(!settings.deleteKeyClearEnabled());
        for (const QString &key :
             {FacilityFlags::autoCopyKey, FacilityFlags::autoAnswerKey, FacilityFlags::statusTimerKey,
              FacilityFlags::forcePhoneOnlyKey, FacilityFlags::deleteKeyClearKey,
              QStringLiteral("facility_always_on_top"), QStringLiteral("facility_auto_answer_forced")})
            await(prefs().setString(key, QStringLiteral("yes")));
        QVERIFY(!settings.deleteKeyClearEnabled());
        QVERIFY(!settings.alwaysOnTopEnabled());
        QVERIFY(!settings.autoAnswerForced());
        QVERIFY(!settings.autoAnswerEnabled());
        QVERIFY(!settings.autoCopyNumberOnAccept());
        // load() is a second way to the same stored keys and must fall back just as the service
        // getters do.
        const FacilityFlags flags = FacilityFlags::load();
        QVERIFY(!flags.autoCopy && !flags.autoAnswer && !flags.statusTimer && !flags.forcePhoneOnly &&
                !flags.deleteKeyClear);
    }

    void alwaysOnTopIsStoredEvenWhenTheWindowRefuses() {
        // The exception must not escape through await, nor keep the choice from being stored.
        settings.setAlwaysOnTopApplier([](bool) { throw std::runtime_error("window not ready"); });
        await(settings.setAlwaysOnTop(true));
        QVERIFY(settings.alwaysOnTopEnabled());
        // Drops the throwing callback, which the singleton would otherwise carry into later tests.
        settings.setAlwaysOnTopApplier({});
    }

    void unreadableShortcutsGiveTheDefaults_data() {
        QTest::addColumn<QString>("stored"); // "<none>": not stored
        QTest::newRow("nothing stored") << "<none>";
        QTest::newRow("empty text") << "";
        QTest::newRow("a list") << R"(["leads"])";
        QTest::newRow("not JSON") << "{leads";
        // One bad value discards the whole map: the valid F2 for leads is lost too, and leads
        // comes back without a key.
        QTest::newRow("a numeric value") << R"({"leads":"F2","contacts":3})";
    }
    void unreadableShortcutsGiveTheDefaults() {
        QFETCH(QString, stored);
        if (stored != QLatin1String("<none>"))
            await(prefs().setString(shortcutsKey, stored));
        QCOMPARE(describeSettings(settings.getNavigationShortcuts()), defaults);
    }

    void storedShortcutsOverlayTheDefaultsInOrder() {
        // crm comes first in the text, yet leads keeps slot 0 and crm, which has no default slot,
        // goes to the end.
        await(prefs().setString(shortcutsKey, QStringLiteral(R"({"crm":"F5","leads":"F2"})")));
        QStringList expected = defaults;
        expected[0] = QStringLiteral("leads=F2");
        expected << QStringLiteral("crm=F5");
        QCOMPARE(describeSettings(settings.getNavigationShortcuts()), expected);
        QCOMPARE(settings.getPageUsingKey(QStringLiteral("F5")), QStringLiteral("crm"));
        // Six default pages still have an empty key here, but an empty lookup must not match any
        // of them.
        QCOMPARE(settings.getPageUsingKey(QString()), std::nullopt);
        // Key lookup is case-sensitive: F2 is assigned, f2 is not.
        QCOMPARE(settings.getPageUsingKey(QStringLiteral("f2")), std::nullopt);
    }

    void theFirstPageWithAKeyWins() {
        // The default order decides, not the order in the text: contacts sits at 1 and traffic at
        // 6, so contacts wins.
        await(prefs().setString(shortcutsKey, QStringLiteral(R"({"traffic":"F3","contacts":"F3"})")));
        QCOMPARE(settings.getPageUsingKey(QStringLiteral("F3")), QStringLiteral("contacts"));
    }

    void settingOneShortcutAppendsUnknownPages() {
        await(settings.setNavigationShortcut(QStringLiteral("reports"), QStringLiteral("F9")));
        // The second write must keep the first: tickets changes in place while reports stays
        // appended.
        await(settings.setNavigationShortcut(QStringLiteral("tickets"), QStringLiteral("F1")));
        QStringList expected = defaults;
        expected[2] = QStringLiteral("tickets=F1");
        expected << QStringLiteral("reports=F9");
        QCOMPARE(describeSettings(settings.getNavigationShortcuts()), expected);
    }
};

// The clipboard test needs a GUI application object, which this macro creates when Qt GUI is
// enabled for the build.
QTEST_MAIN(SettingsServiceTest)
#include "test_settings_service.moc"
