/*
 * Exercises the host program at three levels: a main window around a running engine, the audio
 * plug-in and plug-in registration on their own, and the built executable started as a child
 * process. Channel tests send a method call over a messenger and let the event loop run until the
 * reply lambda has filled an optional. While such a call runs, XDG_DATA_HOME points at a temporary
 * directory, so these tests share the process environment. The program and library paths come from
 * build-time macros that must be string literals.
 */
#include "engine/method_channel.h"
#include "engine/view_controller.h"
#include "host/linux/host_main.h"
#include "host/linux/main_window.h"
#include "host/linux/platform_plugins.h"
#include "host/linux/windows_audio_plugin.h"

#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace kivora {

class HostSmokeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showsTheApplicationInTheMainWindow() {
        engine::EngineProject project{std::filesystem::path(KIVORA_DATA_DIR)};
        project.setEntryArguments({"--example", "نص"});
        // The controller is moved into the window below, so its validity is checked while this
        // pointer still holds it.
        auto controller = std::make_unique<engine::ViewController>(720, 600, project);
        QVERIFY2(controller->isValid(), qPrintable(controller->errorString()));

        // A QPointer turns null once the window is destroyed, which is what the last check reads.
        QPointer<host::MainWindow> window = new host::MainWindow(std::move(controller));
        window->setAttribute(Qt::WA_DeleteOnClose);
        QTRY_VERIFY(window->isVisible()); // shown once the first frame is painted
        QCOMPARE(window->windowTitle(), QStringLiteral("Kivora Phone"));
        QCOMPARE(window->geometry(), QRect(10, 10, 720, 600));
        QVERIFY(window->isAncestorOf(window->controller()->view())); // the application's view fills it

        // The native audio channel answers the application's side of the messenger.
        QTemporaryDir data;
        // The expected path below lies under this directory, so the variable must be set before
        // the call is made.
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        std::optional<engine::MethodResponse> answer;
        engine::MethodChannel(window->controller()->messenger(), "com.zambrel.kivora/windows_audio")
            .invokeMethod("getCrashDumpDirectory", {}, [&answer](engine::MethodResponse r) { answer = std::move(r); });
        QTRY_VERIFY(answer.has_value());
        qunsetenv("XDG_DATA_HOME");
        QVERIFY(answer->isSuccess());
        QCOMPARE(QString::fromStdString(answer->value.as<std::string>()),
                 data.filePath(QStringLiteral("com.mordavin/kivora/ZambrelKivora/crashes")));

        // The application may consume a close request (it minimises to the tray), so the window is
        // destroyed directly: the engine and the plug-ins must shut down cleanly with it.
        delete window.data();
        QVERIFY(window.isNull());
    }

    // The offscreen platform has no desktop services, so opening the folder fails as it would
    // on a desktop without a file manager.
    void aFolderTheDesktopCannotOpenIsAShellError() {
        QTemporaryDir data;
        qputenv("XDG_DATA_HOME", data.path().toUtf8());
        engine::EventLoopMessenger messenger;
        // No engine or window is needed: plug-in and channel meet on this bare messenger through
        // the same channel name.
        engine::PluginRegistrar registrar("WindowsAudioPlugin", &messenger);
        host::WindowsAudioPlugin::registerWithRegistrar(&registrar);
        std::optional<engine::MethodResponse> answer;
        engine::MethodChannel(&messenger, "com.zambrel.kivora/windows_audio")
            .invokeMethod("openCrashDumpDirectory", {}, [&answer](engine::MethodResponse r) { answer = std::move(r); });
        QTRY_VERIFY(answer.has_value());
        qunsetenv("XDG_DATA_HOME");
        QVERIFY(answer->isError());
        QCOMPARE(answer->errorCode, std::string("SHELL_ERROR"));
        QCOMPARE(answer->errorMessage, std::string("Failed to open crash dump directory"));
        // The temporary directory started empty, so the plug-in created the folder even though it
        // then reported that opening it failed.
        QVERIFY(QFileInfo(data.filePath(QStringLiteral("com.mordavin/kivora/ZambrelKivora/crashes"))).isDir());
    }

    void registersThePlatformPluginsInOrder() {
        engine::PluginRegistry registry(nullptr);
        host::registerPlatformPlugins(
            [&registry](const std::string &name) { return registry.registrarForPlugin(name); });
        QCOMPARE(registry.pluginNames(),
                 (std::vector<std::string>{"NetworkConnectivityPlugin", "FileSelectorPlugin", "WebRtcMediaPlugin",
                                           "PermissionHandlerPlugin", "ScreenRetrieverPlugin", "SharePlugin",
                                           "TrayPlugin", "UrlLauncherPlugin", "WindowManagerPlugin"}));
    }

    void entryArgumentsAreEverythingAfterTheProgramName() {
        // Writable arrays are used because argv holds char pointers, to which string literals do
        // not convert. With a count of 1 the same array yields an empty list, as the program name
        // is skipped.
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
        // The program runs from a fresh folder with the engine library beside it, so it finds no
        // data/app.so unless the row puts one there.
        QTemporaryDir dir;
        QVERIFY(QFile::copy(QStringLiteral(KIVORA_HOST_EXE), dir.filePath(QStringLiteral("kivora"))));
        QVERIFY(QFile::copy(QStringLiteral(KIVORA_ENGINE_LIB),
                            dir.filePath(QFileInfo(QStringLiteral(KIVORA_ENGINE_LIB)).fileName())));
        if (withLibrary) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("data")));
            // The engine library serves as an app.so that can be loaded but has no entry point.
            QVERIFY(QFile::copy(QStringLiteral(KIVORA_ENGINE_LIB), dir.filePath(QStringLiteral("data/app.so"))));
        }
        QProcess host;
        host.start(dir.filePath(QStringLiteral("kivora")), {});
        QVERIFY(host.waitForFinished(15000));
        // A crash is told apart from an orderly refusal first; the exit code has meaning after a
        // normal exit.
        QCOMPARE(host.exitStatus(), QProcess::NormalExit);
        QCOMPARE(host.exitCode(), 1);
        const QString message = QString::fromUtf8(host.readAllStandardError());
        QVERIFY2(message.contains(withLibrary ? QLatin1String("no entry point") : QLatin1String("Cannot load")),
                 qPrintable(message));
    }
};

} // namespace kivora

// QTEST_MAIN supplies the QApplication that the window needs, and the moc output is included
// because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(kivora::HostSmokeTest)
#include "test_host_smoke.moc"
