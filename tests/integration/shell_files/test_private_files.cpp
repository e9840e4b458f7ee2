/*
 * Checks that what the program keeps on disk is open to its own user alone: folders 0700, files
 * 0600. One test starts the real program in a temporary home, waits for a late start-up entry in
 * its log, ends it and walks the resulting tree. The other calls single writers inside the test
 * process and checks the path each one leaves. Both collect a map of path to mode and compare it
 * with a map of wanted modes over the same paths, so folder locations must be redirected before
 * anything is written.
 */
#include "Features/crm_features/shared/logic/recording_files.h"
#include "core/app/app_environment.h"
#include "core/services/shared_pref.h"
#include "services/windows_audio_service.h"
#include "services/windows_native_crash_service.h"
#include "support/await_task.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace private_files_test {

using Modes = QMap<QString, QString>; // path below the home → "0700" or "0600"

// The mask drops the file type bits and keeps the special bits, so st_mode 0100600 gives "0600",
// while a sticky folder gives "01700" and fails the comparison. lstat reports a link itself, not
// its target.
QString modeOf(const QString &path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return QStringLiteral("missing");
    return QStringLiteral("0%1").arg(info.st_mode & 07777, 3, 8, QLatin1Char('0'));
}

// A path that does not exist is no folder, so "0600" is wanted of it; modeOf answers "missing" and
// the two differ.
QString expectedMode(const QString &path) {
    return QFileInfo(path).isDir() ? QStringLiteral("0700") : QStringLiteral("0600");
}

// Every folder and file of the tree, with its mode, as seen from the home folder.
Modes treeModes(const QDir &home, const QString &top) {
    Modes modes;
    const QString root = home.filePath(top);
    // A missing folder yields an empty map, which would match its wanted modes, so callers must
    // check that expected paths were found.
    if (!QFileInfo::exists(root))
        return modes;
    modes.insert(top, modeOf(root));
    // Hidden and System bring in dot files and special entries such as sockets, which would
    // otherwise escape the check. Linked folders are listed but not entered.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are relative to the home, the same form as the folder constants below, so a
        // constant can be looked up directly.
        modes.insert(home.relativeFilePath(path), modeOf(path));
    }
    return modes;
}

// What each entry's mode must be: folders 0700, files 0600.
Modes privateModes(const QDir &home, const Modes &found) {
    Modes wanted;
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        wanted.insert(it.key(), expectedMode(home.filePath(it.key())));
    return wanted;
}

// Writes a file and gives it and its folders the modes a 022 umask gave older versions.
void makeOldFile(const QDir &home, const QString &path, const QByteArray &content, const QDateTime &modified) {
    const QString full = home.filePath(path);
    QDir().mkpath(QFileInfo(full).path());
    QFile file(full);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.flush(); // else closing writes the content and stamps the file anew
    file.setFileTime(modified, QFileDevice::FileModificationTime);
    file.close();
    // This is 0644; the folders below get the execute bits as well, 0755.
    const auto readable =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QVERIFY(QFile::setPermissions(full, readable));
    // Climbs the relative path: config/kivora/preferences.ini opens up config/kivora, then config,
    // and stops at "." so the home itself keeps its mode.
    for (QString folder = QFileInfo(path).path(); folder != QLatin1String("."); folder = QFileInfo(folder).path())
        QVERIFY(QFile::setPermissions(home.filePath(folder), readable | QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                                                 QFileDevice::ExeOther));
}

// Relative to the home; "data" and "config" must match the XDG folders the tests set. The
// constants are built from top to bottom, so this one has to stay above those that use it.
const QString supportFolder = QStringLiteral("data/com.mordavin/kivora");
const QString logFolder = supportFolder + QStringLiteral("/kivora_logs");
const QString crashFolder = supportFolder + QStringLiteral("/ZambrelKivora/crashes");
const QString configFolder = QStringLiteral("config/kivora");

// Sets the process's umask for a test and puts the old one back.
struct UmaskScope {
    mode_t old;
    // umask can only be read by setting it, so one call does both. The value belongs to the whole
    // process.
    explicit UmaskScope(mode_t mask) : old(::umask(mask)) {}
    // Also runs when a failed QVERIFY returns early, so the next row starts with the former umask.
    ~UmaskScope() { ::umask(old); }
};

} // namespace private_files_test

using namespace private_files_test;

class PrivateFilesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startUpLeavesTheAgentsFilesPrivate_data() {
        QTest::addColumn<bool>("olderVersion");
        QTest::addColumn<int>("oldLogDays");
        // Counts today's log too: one old log plus today's makes 2, and twelve plus today's makes
        // 13, cut to 10.
        QTest::addColumn<int>("logsKept");
        QTest::newRow("new user") << false << 0 << 1;
        QTest::newRow("files of an older version") << true << 1 << 2;
        // Ten files at most, the newest kept, though none of them reached the rotation size.
        QTest::newRow("twelve days of small logs") << true << 12 << 10;
    }

    // The real program starts with a 022 umask: every folder and file it keeps is the user's alone.
    void startUpLeavesTheAgentsFilesPrivate() {
        QFETCH(bool, olderVersion);
        QFETCH(int, oldLogDays);
        QFETCH(int, logsKept);

        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        const QDir home(temporary.path());
        QVERIFY(home.mkpath(QStringLiteral("run")));
        // A runtime folder is expected to be 0700. It lies outside the trees walked below, so its
        // mode is not part of the result.
        QVERIFY(QFile::setPermissions(home.filePath(QStringLiteral("run")),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        const QDateTime now = QDateTime::currentDateTime();
        QStringList oldLogs; // newest first
        for (int day = 1; day <= oldLogDays; ++day) {
            const QString name = QStringLiteral("kivora_log_%1.log").arg(now.addDays(-day).toString(u"yyyy-MM-dd"));
            oldLogs << name;
            makeOldFile(home, logFolder + u'/' + name, "# old day\n", now.addDays(-day));
        }
        // These files start out readable by others, so the row passes only if start-up tightens
        // what it finds, not just what it creates.
        if (olderVersion) {
            makeOldFile(home, crashFolder + QStringLiteral("/last_breadcrumb.txt"),
                        "event=callStarted\ncapturedNumber=+15550100\n", now.addSecs(-60));
            makeOldFile(home, supportFolder + QStringLiteral("/kivora_ringtone.wav"), "RIFF", now.addSecs(-60));
            makeOldFile(home, configFolder + QStringLiteral("/preferences.ini"),
                        "[text]\ntenant=acme\nemail=agent@acme.test\nextension=201\n", now.addSecs(-60));
        }

        // Starts from the real environment so the program still finds its display and libraries;
        // the entries below then replace each location that would lead to the user's real home.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
        environment.insert(QStringLiteral("TMPDIR"), home.filePath(QStringLiteral("run")));
        QProcess kivora;
        kivora.setProcessEnvironment(environment);
        // Runs in the child before the program is loaded, so the test's own umask stays as it is.
        kivora.setChildProcessModifier([] { ::umask(022); });
        kivora.setStandardOutputFile(QProcess::nullDevice());
        kivora.setStandardErrorFile(QProcess::nullDevice());
        kivora.start(QStringLiteral(KIVORA_PROGRAM), {});
        QVERIFY(kivora.waitForStarted());

        // The last start-up entry: everything start-up writes is on disk before it.
        const QString todayLog =
            home.filePath(logFolder + QStringLiteral("/kivora_log_%1.log").arg(now.toString(u"yyyy-MM-dd")));
        const auto startedUp = [&] {
            QFile log(todayLog);
            return log.open(QIODevice::ReadOnly) && log.readAll().contains("Root view launch invoked");
        };
        // The second condition ends the wait as soon as the program dies; the next check then
        // reports that, not a timeout.
        QTRY_VERIFY_WITH_TIMEOUT(startedUp() || kivora.state() != QProcess::Running, 60000);
        QCOMPARE(kivora.state(), QProcess::Running);
        kivora.terminate();
        if (!kivora.waitForFinished(10000))
            kivora.kill();

        // Starts below "data", because that folder stands for the user's shared data location,
        // which makeOldFile leaves at 0755.
        Modes found = treeModes(home, QStringLiteral("data/com.mordavin"));
        found.insert(treeModes(home, configFolder));
        // The walk found what start-up keeps, so it cannot pass on an empty tree.
        QVERIFY2(found.contains(home.relativeFilePath(todayLog)), qPrintable(found.keys().join(u' ')));
        QVERIFY(found.contains(crashFolder));
        if (olderVersion) {
            for (const QString &path : {crashFolder + QStringLiteral("/last_breadcrumb.txt"),
                                        supportFolder + QStringLiteral("/kivora_ringtone.wav"),
                                        configFolder + QStringLiteral("/preferences.ini")})
                QVERIFY2(found.contains(path), qPrintable(path));
        }
        QCOMPARE(found, privateModes(home, found));

        const QStringList logs =
            QDir(home.filePath(logFolder)).entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name);
        QCOMPARE(logs.size(), logsKept);
        // Today's log takes one of the kept places. With logsKept 10, indexes 0 to 8 must remain
        // and 9 to 11 must be gone.
        for (int i = 0; i < oldLogs.size(); ++i)
            QCOMPARE(logs.contains(oldLogs[i]), i < logsKept - 1);
    }

    void writersKeepTheirFilesPrivate_data() {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<QString>("file");
        QTest::newRow("ringtone download") << "ringtone" << supportFolder + QStringLiteral("/kivora_ringtone.wav");
        QTest::newRow("crash breadcrumb with the last number")
            << "breadcrumb" << crashFolder + QStringLiteral("/last_breadcrumb.txt");
        QTest::newRow("preferences written after start-up") << "preferences" << configFolder + "/preferences.ini";
        QTest::newRow("recordings folder of a listened call")
            << "recordings" << QStringLiteral("cache/com.mordavin/kivora/recordings");
    }

    // What the program writes later, on the agent's first call or setting, with the same 022 umask.
    void writersKeepTheirFilesPrivate() {
        QFETCH(QString, writer);
        QFETCH(QString, file);

        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        const QDir home(temporary.path());
        // Set before any writer runs, since here the writers work in this process and look up
        // their folders from its environment.
        qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toUtf8());
        // Needs a name: an unnamed object would restore the old umask at the end of this
        // statement.
        const UmaskScope umask(022);

        if (writer == QLatin1String("ringtone")) {
            AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
            task_test::await(WindowsAudioService::instance().init());
        } else if (writer == QLatin1String("breadcrumb")) {
            task_test::await(WindowsNativeCrashService::writeBreadcrumb(QStringLiteral("callStarted"),
                                                                        Json{{"capturedNumber", "+15550100"}}));
        } else if (writer == QLatin1String("recordings")) {
            QVERIFY(recording_files::privateFolder());
        } else {
            task_test::await(SharedPref::init());
            task_test::await(SharedPref::preferences().setString(QStringLiteral("tenant"), QStringLiteral("acme")));
            task_test::await(SharedPref::preferences().flush()); // the file is written behind
        }

        QVERIFY2(QFileInfo::exists(home.filePath(file)), qPrintable(file));
        Modes found;
        // Checks the entry and each folder above it up to the home. For the recordings row these
        // are four folders, "cache" included, all of them created by the writer.
        for (QString path = file; path != QLatin1String("."); path = QFileInfo(path).path())
            found.insert(path, modeOf(home.filePath(path)));
        QCOMPARE(found, privateModes(home, found));
    }
};

// Runs with an event loop for the awaited tasks but without a display.
QTEST_GUILESS_MAIN(PrivateFilesTest)
#include "test_private_files.moc"
