/*
 * Exercises SharedPref from both ends: what its getters answer at once, and what has reached the
 * settings file and the credential store. The tests share the one instance that preferences()
 * returns; SharedPref::init points it at a file and a service name, and calling it again with the
 * same pair plays a restart. Writes are carried out later on a worker, so a test awaits flush()
 * before it looks at the file. BusyWorker occupies that worker to hold the writes back while a
 * test checks or changes something.
 */
#include "core/services/shared_pref.h"
#include "core/utils/off_thread.h"
#include "support/test_files.h"
#include "unit/server/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <utility>

using server_test::await;

namespace {

// Distinctive texts, so that a search through the raw bytes of the settings file does not hit
// anything else.
const QString token = QStringLiteral("tok-7f3a-SECRET-token");
const QString password = QStringLiteral("pw-S3cret!-login");
const QString sipPassword = QStringLiteral("sip-S3cret-1001");

// Keeps the worker busy, as a large report read does, until released (at the latest when it goes).
class BusyWorker {
public:
    // The job copies the shared pointer, so the semaphore stays alive for the worker even if this
    // object goes first.
    BusyWorker()
        : job_(runOffThread([busy = busy_] {
              busy->acquire();
              return true;
          })) {}
    // A failed check returns from the test early; without this release the worker would stay
    // blocked and later writes would hang behind it.
    ~BusyWorker() { release(); }
    void release() {
        // Tests release by hand and the destructor releases again; the flag lets just the first
        // call through.
        if (!std::exchange(released_, true))
            busy_->release();
    }

private:
    // Must stay declared above job_: members are initialised in this order, and the constructor
    // copies busy_ while it makes job_.
    std::shared_ptr<QSemaphore> busy_ = std::make_shared<QSemaphore>();
    bool released_ = false;
    QCoro::Task<bool> job_;
};

} // namespace

// Runs against a real gnome-keyring on a private session bus (see with_keyring.sh).
class SharedPrefTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void freshStoreAnswersDefaults() {
        QTemporaryDir dir;
        server_test::openFreshPreferences(dir);
        SharedPref &prefs = SharedPref::preferences();
        QVERIFY(prefs.credentialStoreAvailable());
        // A missing bool reads as false, while a missing int or string reads as nullopt, so it
        // takes containPreference to tell an unset flag from one stored as false.
        QCOMPARE(prefs.getBool(QStringLiteral("isAuthenticated")), false);
        QCOMPARE(prefs.getInt(QStringLiteral("currentStatus")), std::nullopt);
        QCOMPARE(prefs.getString(QStringLiteral("accessToken")), std::nullopt);

        // Storing false or a null string still counts as having the preference.
        prefs.setBool(QStringLiteral("showCid"), false);
        prefs.setString(QStringLiteral("firstName"), QString());
        QVERIFY(prefs.containPreference(QStringLiteral("showCid")));
        QVERIFY(prefs.containPreference(QStringLiteral("firstName")));
        QVERIFY(!prefs.containPreference(QStringLiteral("lastName")));
    }

    void writeIsVisibleToTheNextRead() {
        QTemporaryDir dir;
        server_test::openFreshPreferences(dir);
        SharedPref &prefs = SharedPref::preferences();
        prefs.setString(QStringLiteral("sipTransport"), QStringLiteral("udp")); // not awaited
        QCOMPARE(prefs.getString(QStringLiteral("sipTransport")), QStringLiteral("udp"));
        prefs.setString(QStringLiteral("accessToken"), token); // a secret, not awaited either
        QCOMPARE(prefs.getString(QStringLiteral("accessToken")), token);
        // Lets the pending writes land before dir goes out of scope and deletes the folder.
        await(prefs.flush());
    }

    // The file is written behind the UI loop, on the worker, edit after edit in call order; flush waits for it.
    void fileWritesLeaveTheUiLoopAndLandInOrder() {
        QTemporaryDir dir;
        server_test::openFreshPreferences(dir);
        SharedPref &prefs = SharedPref::preferences();
        const QString file = prefs.settingsFile();
        // The worker is busy, as with a large report: the writes must not wait for it.
        BusyWorker worker;
        // The transport is set and then removed. If the worker swapped the two edits, the value
        // would be left in the file, which the check on text/sipTransport below would catch.
        prefs.setString(QStringLiteral("sipTransport"), QStringLiteral("udp"));
        prefs.setInt(QStringLiteral("currentStatus"), 3);
        prefs.removePreference(QStringLiteral("sipTransport"));
        prefs.setBool(QStringLiteral("showCid"), true);
        QCOMPARE(prefs.getInt(QStringLiteral("currentStatus")), 3);
        // Memory already answers 3, but the held worker has not written it. Keys in the file carry
        // their type as a prefix, here int/.
        QVERIFY(!QSettings(file, QSettings::IniFormat).contains(QStringLiteral("int/currentStatus")));
        worker.release();
        await(prefs.flush());
        const QSettings written(file, QSettings::IniFormat);
        QCOMPARE(written.value(QStringLiteral("int/currentStatus")).toString(), QStringLiteral("3"));
        QVERIFY(!written.contains(QStringLiteral("text/sipTransport")));
        QCOMPARE(written.value(QStringLiteral("bool/showCid")).toString(), QStringLiteral("true"));

        // A store opened again reads what was written.
        await(SharedPref::init({file, QStringLiteral("kivora-test-reopened")}));
        QCOMPARE(prefs.getInt(QStringLiteral("currentStatus")), 3);
        QCOMPARE(prefs.getBool(QStringLiteral("showCid")), true);
        QVERIFY(!prefs.containPreference(QStringLiteral("sipTransport")));
    }

    // Edits that reach the worker after the store's folder was removed (a finished test's, or by hand) do not
    // make it again with the umask's mode; opening the store makes it afresh.
    void aRemovedFolderIsNotMadeAgain() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("config"));
        const QString file = folder + QStringLiteral("/preferences.ini");
        await(SharedPref::init({file, QStringLiteral("kivora-test-removed")}));
        SharedPref &prefs = SharedPref::preferences();
        BusyWorker worker;
        // Queued while the worker is held, so the edit is carried out after the folder has gone.
        prefs.setString(QStringLiteral("myDomain"), QStringLiteral("acme"));
        QVERIFY(QDir(folder).removeRecursively());
        worker.release();
        // The flush has to finish even though the edit has no folder to go to; the value lives on
        // in memory.
        await(prefs.flush());
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(prefs.getString(QStringLiteral("myDomain")), QStringLiteral("acme"));

        await(SharedPref::init({file, QStringLiteral("kivora-test-removed")}));
        QVERIFY(QFileInfo(folder).isDir());
        // Neither group nor others may read the folder: mode 700 passes, 755 fails on both bits.
        QCOMPARE(QFileInfo(folder).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    }

    void secretsLiveOnlyInTheCredentialStoreAndSurviveARestart() {
        QTemporaryDir dir;
        const QString file = server_test::openFreshPreferences(dir);
        SharedPref &prefs = SharedPref::preferences();
        // A new name for each run keeps entries left in the keyring by an earlier run from
        // satisfying the reads below.
        const QString service = QStringLiteral("kivora-test-restart-") + QUuid::createUuid().toString(QUuid::Id128);
        // Opened again under a service name this test knows, so that the later restart can name
        // the same one.
        await(SharedPref::init({file, service}));
        prefs.setString(QStringLiteral("accessToken"), token);
        prefs.setString(QStringLiteral("loginPassword"), password);
        prefs.setString(QStringLiteral("sipPassword"), sipPassword);
        // The password also sits inside this JSON text, so the whole list has to be kept out of
        // the file.
        prefs.setString(QStringLiteral("savedUsers"), QStringLiteral("[{\"password\":\"%1\"}]").arg(password));
        prefs.setString(QStringLiteral("myDomain"), QStringLiteral("acme"));
        prefs.setString(QStringLiteral("loginCompany"), QStringLiteral("true")); // a text that looks like a bool
        prefs.setBool(QStringLiteral("isAuthenticated"), true);
        prefs.setInt(QStringLiteral("currentStatus"), 2);
        await(prefs.flush());

        const QByteArray plain = test_support::fileBytes(file);
        // Proves that the file was written, without which the searches for secrets would pass on
        // an empty one.
        QVERIFY(plain.contains("acme"));
        for (const QString &secret : {token, password, sipPassword})
            QVERIFY2(!plain.contains(secret.toUtf8()), plain.constData());

        await(SharedPref::init({file, service})); // a new run
        QCOMPARE(prefs.getString(QStringLiteral("accessToken")), token);
        QCOMPARE(prefs.getString(QStringLiteral("sipPassword")), sipPassword);
        QCOMPARE(prefs.getString(QStringLiteral("loginCompany")), QStringLiteral("true"));
        QCOMPARE(prefs.getBool(QStringLiteral("isAuthenticated")), true);
        QCOMPARE(prefs.getInt(QStringLiteral("currentStatus")), 2);
        // The type is kept along with the value, so the text "true" does not turn into a bool
        // after a restart; asking for one throws.
        QVERIFY_THROWS_EXCEPTION(PreferenceError, prefs.getBool(QStringLiteral("loginCompany")));

        await(prefs.clearPreferences());
        QCOMPARE(prefs.getString(QStringLiteral("accessToken")), std::nullopt);
        QCOMPARE(prefs.getString(QStringLiteral("savedUsers")), std::nullopt);
        // The getters above could be answered from memory alone; reopening shows that the file and
        // the credential store were emptied as well.
        await(SharedPref::init({file, service}));
        QCOMPARE(prefs.getString(QStringLiteral("accessToken")), std::nullopt);
        QCOMPARE(prefs.getString(QStringLiteral("myDomain")), std::nullopt);
    }

    void removingASecretRemovesItFromTheCredentialStore() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("p.ini"));
        const QString service = QStringLiteral("kivora-test-remove-") + QUuid::createUuid().toString(QUuid::Id128);
        await(SharedPref::init({file, service}));
        SharedPref &prefs = SharedPref::preferences();
        prefs.setString(QStringLiteral("loginPassword"), password);
        // The set before it is not awaited, so the removal has to take effect after it; in the
        // other order the password would be back on reopening.
        await(prefs.removePreference(QStringLiteral("loginPassword")));
        await(SharedPref::init({file, service}));
        QVERIFY(!prefs.containPreference(QStringLiteral("loginPassword")));
    }
};

QTEST_GUILESS_MAIN(SharedPrefTest)
#include "test_shared_pref.moc"
