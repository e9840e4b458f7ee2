/*
 * Writes one secret and one ordinary preference, then compares what memory, the settings file and
 * a reopened store give back. It has to run where no credential store can be reached, since the
 * first checks fail otherwise.
 */
#include "core/services/shared_pref.h"
#include "unit/server/test_support.h"

#include <QFile>
#include <QtTest>

using server_test::await;

// With no credential store reachable, secrets stay in memory for this run and never reach the file.
class NoCredentialStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void secretsAreKeptForThisRunOnly() {
        QTemporaryDir dir;
        const QString file = server_test::openFreshPreferences(dir);
        SharedPref &prefs = SharedPref::preferences();
        QVERIFY(!prefs.credentialStoreAvailable());
        QVERIFY(!prefs.credentialStoreProblem().isEmpty());

        const QString token = QStringLiteral("tok-memory-only-42");
        await(prefs.setString(QStringLiteral("accessToken"), token));
        await(prefs.setString(QStringLiteral("myDomain"), QStringLiteral("acme")));
        QCOMPARE(prefs.getString(QStringLiteral("accessToken")), token);

        await(prefs.flush()); // the file is written behind
        QFile settings(file);
        QVERIFY(settings.open(QIODevice::ReadOnly));
        const QByteArray plain = settings.readAll();
        // Finding the ordinary value shows that the flush did write; without this, the check for
        // the missing token would also pass on an empty file.
        QVERIFY(plain.contains("acme"));
        QVERIFY(!plain.contains(token.toUtf8()));

        // Opening the same file again plays a restart, which drops what was held in memory.
        await(SharedPref::init({file, QStringLiteral("kivora-test-unavailable")}));
        QCOMPARE(prefs.getString(QStringLiteral("accessToken")), std::nullopt);
        QCOMPARE(prefs.getString(QStringLiteral("myDomain")), QStringLiteral("acme"));
    }
};

QTEST_GUILESS_MAIN(NoCredentialStoreTest)
#include "test_no_credential_store.moc"
