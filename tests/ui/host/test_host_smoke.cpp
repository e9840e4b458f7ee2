#include "engine/view_controller.h"
#include "host/linux/host_main.h"
#include "host/linux/main_window.h"

#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace kivora;

class HostSmokeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showsTheApplicationInTheMainWindow() {
        engine::EngineProject project{std::filesystem::path(KIVORA_DATA_DIR)};
        project.setEntryArguments({"--example", "نص"});
        auto controller = std::make_unique<engine::ViewController>(720, 600, project);
        QVERIFY2(controller->isValid(), qPrintable(controller->errorString()));

        QPointer<host::MainWindow> window = new host::MainWindow(std::move(controller));
        window->setAttribute(Qt::WA_DeleteOnClose);
        QTRY_VERIFY(window->isVisible()); // shown once the first frame is painted
        QCOMPARE(window->windowTitle(), QStringLiteral("Kivora Phone"));
        QCOMPARE(window->geometry(), QRect(10, 10, 720, 600));
        QVERIFY(window->findChild<QWidget *>(QStringLiteral("ZambrelApp")));

        window->close();
        QTRY_VERIFY(window.isNull());
    }

    void entryArgumentsAreEverythingAfterTheProgramName() {
        char program[] = "kivora", first[] = "--x", second[] = "y";
        char *argv[] = {program, first, second};
        QCOMPARE(host::entryArgumentsOf(3, argv), (std::vector<std::string>{"--x", "y"}));
        QVERIFY(host::entryArgumentsOf(1, argv).empty());
    }

    void failsCleanlyWithoutAnApplication_data() {
        QTest::addColumn<bool>("withLibrary");
        QTest::newRow("no app.so") << false;
        QTest::newRow("app.so without entry point") << true;
    }

    void failsCleanlyWithoutAnApplication() {
        QFETCH(bool, withLibrary);
        QTemporaryDir dir;
        QVERIFY(QFile::copy(QStringLiteral(KIVORA_HOST_EXE), dir.filePath(QStringLiteral("kivora"))));
        QVERIFY(QFile::copy(QStringLiteral(KIVORA_ENGINE_LIB),
                            dir.filePath(QFileInfo(QStringLiteral(KIVORA_ENGINE_LIB)).fileName())));
        if (withLibrary) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("data")));
            QVERIFY(QFile::copy(QStringLiteral(KIVORA_ENGINE_LIB), dir.filePath(QStringLiteral("data/app.so"))));
        }
        QProcess host;
        host.start(dir.filePath(QStringLiteral("kivora")), {});
        QVERIFY(host.waitForFinished(15000));
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        QCOMPARE(host.exitCode(), 1);
        const QString message = QString::fromUtf8(host.readAllStandardError());
        QVERIFY2(message.contains(withLibrary ? QLatin1String("no entry point") : QLatin1String("Cannot load")),
                 qPrintable(message));
    }
};

QTEST_MAIN(HostSmokeTest)
#include "test_host_smoke.moc"
