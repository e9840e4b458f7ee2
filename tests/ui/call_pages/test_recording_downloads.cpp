#include "Features/crm_features/shared/logic/recording_fetch.h"
#include "Features/crm_features/shared/logic/recording_files.h"
#include "Features/crm_features/shared/presentation/call_listen_dialog.h"
#include "Features/crm_features/shared/presentation/recording_actions.h"
#include "Features/crm_features/shared/presentation/recording_saves.h"
#include "core/app/app_environment.h"
#include "core/services/desktop_seams.h"
#include "core/theme/t_app_theme.h"
#include "core/theme/theme_applier.h"
#include "core/utils/bidi_text.h"
#include "core/utils/run_detached.h"
#include "core/widgets/app_toast.h"
#include "support/fetched_recording.h"
#include "unit/server/test_support.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

constexpr int recordingWaitMs = 15000;

// The far end of a recording download on loopback: every request gets the scripted answer, written whole,
// and then the connection is closed, so an answer shorter than it declares is cut off.
class ScriptedRecordingServer : public QObject {
public:
    ScriptedRecordingServer() {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    request_ += socket->readAll();
                    if (!request_.contains("\r\n\r\n"))
                        return;
                    request_.clear();
                    ++answered_;
                    socket->write(answer_);
                    if (holding_)
                        held_ << socket;
                    else
                        socket->disconnectFromHost(); // after what was written has gone
                });
            }
        });
    }

    // An answer with status 200, body, and a Content-Length of declared (none when negative).
    void answerWith(const QByteArray &body, qint64 declared, const QByteArray &extraHeaders = {}) {
        answer_ = "HTTP/1.1 200 OK\r\nContent-Type: audio/wav\r\nConnection: close\r\n" + extraHeaders;
        if (declared >= 0)
            answer_ += "Content-Length: " + QByteArray::number(declared) + "\r\n";
        answer_ += "\r\n" + body;
    }
    void answerRaw(const QByteArray &answer) { answer_ = answer; }
    // While holding, an answer is written and its connection kept open, as a server still sending the rest does;
    // ending the hold closes the held connections.
    void setHolding(bool holding) {
        holding_ = holding;
        if (holding)
            return;
        for (const QPointer<QTcpSocket> &socket : std::as_const(held_))
            if (socket)
                socket->disconnectFromHost();
        held_.clear();
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1/recordings/call.wav").arg(server_.serverPort()); }
    int answered() const { return answered_; }

private:
    QTcpServer server_;
    QByteArray request_;
    QByteArray answer_;
    int answered_ = 0;
    bool holding_ = false;
    QList<QPointer<QTcpSocket>> held_;
};

QByteArray recordingPattern(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char('a' + i % 26);
    return bytes;
}

QStringList leftPrivateRecordings() {
    const kivora::Result<QString> folder = recording_files::privateFolder();
    return folder ? QDir(*folder).entryList(QDir::Files) : QStringList();
}

QFileDialog *openRecordingSaveDialog() {
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *found = top->findChild<QFileDialog *>(QStringLiteral("recordingSaveDialog")))
            if (found->isVisible())
                return found;
    return nullptr;
}

// Files bigger than limit bytes cannot be written by this process while it lives; the write then fails with
// EFBIG (the signal that would end the process is ignored). Permissions would not stop root.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = limit;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

} // namespace

// Recording downloads against a scripted far end: only whole recordings count, they never sit whole in
// memory, saving replaces a file only once the copy is whole, and Play says when nothing can play.
class RecordingDownloadsTest : public QObject {
    Q_OBJECT

    QTemporaryDir prefs_;
    QTemporaryDir files_;
    ScriptedRecordingServer far_;

    CallListenDialog *openDialog(QWidget &window, const QString &url) {
        runDetached(CallListenDialog::show(&window, {}, url, {}, {}, QStringLiteral("+971500000001")));
        return window.findChild<CallListenDialog *>();
    }

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
        ThemeApplier::apply(TAppTheme::lightTheme());
        server_test::openFreshPreferences(prefs_);
    }

    void init() {
        recording_files::purge();
        DesktopSeams::setUrlOpener([](const QUrl &url) { return QDesktopServices::openUrl(url); });
    }

    void cutOffRecordingsFailEverywhere_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("reason");
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: audio/wav\r\nConnection: close\r\n";
        QTest::newRow("closed after 1000 of 100000 declared bytes")
            << head + "Content-Length: 100000\r\n\r\n" + recordingPattern(1000)
            << "The recording arrived incomplete (1000 of 100000 bytes)";
        // Not a chunked answer cut inside a chunk: Qt 6.4 ends one now and then without an error when it has read
        // the last bytes before it sees the close, and with no length declared nothing else tells.
    }
    void cutOffRecordingsFailEverywhere() {
        QFETCH(QByteArray, answer);
        QFETCH(QString, reason);
        far_.answerRaw(answer);
        const int before = far_.answered();

        RecordingFetch fetch;
        try {
            (void)server_test::await(fetch.fetch(QUrl(far_.url())));
            QFAIL("a cut-off recording was taken as whole");
        } catch (const RecordingFetchError &error) {
            QCOMPARE(error.kind(), RecordingFetchError::Kind::incomplete);
            QVERIFY2(error.text().startsWith(reason), qPrintable(error.text()));
        }
        QCOMPARE(far_.answered(), before + 1);
        QVERIFY(leftPrivateRecordings().isEmpty());

        // The listen dialog shows why, and has nothing to play or save.
        QStringList played;
        DesktopSeams::setUrlOpener([&played](const QUrl &url) {
            played << url.toLocalFile();
            return true;
        });
        QWidget window;
        window.resize(900, 700);
        window.show();
        CallListenDialog *dialog = openDialog(window, far_.url());
        QTRY_VERIFY_WITH_TIMEOUT(dialog->hasError(), recordingWaitMs);
        QVERIFY2(dialog->errorMessage().startsWith(reason), qPrintable(dialog->errorMessage()));
        QVERIFY(!dialog->hasRecording());
        QVERIFY(played.isEmpty());
        dialog->close();

        // A call-list page's save ends in the failure, without asking where to save.
        QWidget page;
        page.resize(900, 700);
        page.show();
        RecordingSaves saves(&page);
        runDetached(saves.save(far_.url(), QStringLiteral("1"), QStringLiteral("call")));
        QTRY_VERIFY_WITH_TIMEOUT(!saves.isSaving(QStringLiteral("1")), recordingWaitMs);
        QVERIFY(!AppToast::entries().empty());
        QCOMPARE(AppToast::entries().back()->title, QStringLiteral("Save failed"));
        QVERIFY2(withoutIsolates(AppToast::entries().back()->message).startsWith(reason),
                 qPrintable(AppToast::entries().back()->message));
        QVERIFY(!openRecordingSaveDialog());
        QVERIFY(leftPrivateRecordings().isEmpty());
    }

    void aWholeRecordingArrivesInItsPrivateFile() {
        const QByteArray body = recordingPattern(300 * 1024);
        far_.answerWith(body, body.size());
        RecordingFetch fetch;
        const FetchedRecording recording = server_test::await(fetch.fetch(QUrl(far_.url())));
        QCOMPARE(recording.size, qint64(body.size()));
        QCOMPARE(fetchedRecordingBytes(recording), body);
        QCOMPARE(recording.mimeType, QStringLiteral("audio/wav"));
        QCOMPARE(leftPrivateRecordings(), QStringList{QFileInfo(recording.path).fileName()});
    }

    // A dialog that goes with its window while its recording is still arriving leaves none of it behind: its
    // fetch never resumes to remove what came.
    void aDialogGoneMidDownloadLeavesNoFile() {
        far_.answerRaw("HTTP/1.1 200 OK\r\nContent-Type: audio/wav\r\nContent-Length: 100000\r\n\r\n" +
                       recordingPattern(1000));
        far_.setHolding(true);
        const auto release = qScopeGuard([this] { far_.setHolding(false); });
        auto window = std::make_unique<QWidget>();
        window->resize(900, 700);
        window->show();
        CallListenDialog *dialog = openDialog(*window, far_.url());
        QTRY_COMPARE_WITH_TIMEOUT(leftPrivateRecordings().size(), 1, recordingWaitMs); // the first bytes are in
        QCOMPARE(dialog->progress(), 1);
        window.reset();
        QVERIFY(leftPrivateRecordings().isEmpty());
    }

    void recordingsPastTheBoundStop_data() {
        QTest::addColumn<qint64>("declared");
        QTest::newRow("declared past the bound") << qint64(300 * 1024);
        QTest::newRow("no length, streamed past the bound") << qint64(-1);
    }
    void recordingsPastTheBoundStop() {
        QFETCH(qint64, declared);
        QCOMPARE(RecordingFetch::maxRecordingBytes, qint64(256) * 1024 * 1024);
        far_.answerWith(recordingPattern(300 * 1024), declared);
        RecordingFetch fetch;
        fetch.setSizeLimit(64 * 1024);
        try {
            (void)server_test::await(fetch.fetch(QUrl(far_.url())));
            QFAIL("a recording past the bound was taken");
        } catch (const RecordingFetchError &error) {
            QCOMPARE(error.kind(), RecordingFetchError::Kind::tooLarge);
            QCOMPARE(error.text(), QStringLiteral("The recording is larger than 0.0625 MB and cannot be loaded."));
        }
        QVERIFY(leftPrivateRecordings().isEmpty());
    }

    // A failed save says so, also when the listen dialog was closed while the file was being chosen: the window
    // then tells it, as it tells a row's own failed save.
    void aFailedSaveKeepsTheFileItReplaces_data() {
        QTest::addColumn<bool>("fromDialog");
        QTest::addColumn<bool>("dialogClosedFirst");
        QTest::newRow("call-list save") << false << false;
        QTest::newRow("listen dialog save") << true << false;
        QTest::newRow("listen dialog closed before the file is chosen") << true << true;
    }
    void aFailedSaveKeepsTheFileItReplaces() {
        QFETCH(bool, fromDialog);
        QFETCH(bool, dialogClosedFirst);
        const QByteArray body = recordingPattern(200 * 1024);
        far_.answerWith(body, body.size());
        const QString target =
            files_.filePath(fromDialog ? QStringLiteral("kept_dialog.wav") : QStringLiteral("kept_page.wav"));
        const QByteArray earlier = "an earlier recording the user chose to replace";
        {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write(earlier);
        }
        QWidget window;
        window.resize(900, 700);
        window.show();
        RecordingSaves saves(&window);
        QPointer<CallListenDialog> dialog;
        if (fromDialog) {
            DesktopSeams::setUrlOpener([](const QUrl &) { return true; });
            dialog = openDialog(window, far_.url());
            QTRY_VERIFY_WITH_TIMEOUT(dialog->hasRecording(), recordingWaitMs);
            QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("listenSave")), Qt::LeftButton);
        } else {
            runDetached(saves.save(far_.url(), QStringLiteral("1"), QStringLiteral("call")));
        }
        QFileDialog *asking = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((asking = openRecordingSaveDialog()) != nullptr, recordingWaitMs);
        if (dialogClosedFirst) {
            dialog->close();
            QTRY_VERIFY(!dialog);
        }
        const std::size_t toasts = AppToast::entries().size();
        {
            // The disk takes 16 KiB of the file and no more.
            FileSizeLimit full(16 * 1024);
            asking->setOption(QFileDialog::DontConfirmOverwrite); // as if the user confirmed replacing it
            asking->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(target);
            static_cast<QDialog *>(asking)->accept();
            QTRY_VERIFY_WITH_TIMEOUT(AppToast::entries().size() > toasts, recordingWaitMs);
        }
        QCOMPARE(AppToast::entries().back()->title, QStringLiteral("Save failed"));
        QVERIFY(!AppToast::entries().back()->message.isEmpty());
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), earlier);
        // Nothing of the failed copy is left beside it.
        QCOMPARE(QDir(files_.path()).entryList(QDir::Files | QDir::Hidden).filter(QFileInfo(target).fileName()),
                 QStringList{QFileInfo(target).fileName()});
        if (dialog)
            dialog->close();
    }

    // A reload started while the first recording is being handed to the player leaves the dialog to the reload's
    // fetch: the first one's end does not mark the dialog loaded while the newer recording is still arriving.
    void aReloadWhileTheFirstPlaysFollowsItsOwnFetch() {
        const QByteArray body = recordingPattern(4096);
        far_.answerWith(body, body.size());
        const auto release = qScopeGuard([this] { far_.setHolding(false); });
        QWidget window;
        window.resize(900, 700);
        window.show();
        QPointer<CallListenDialog> dialog;
        int opened = 0;
        DesktopSeams::setUrlOpener([&](const QUrl &) {
            if (++opened == 1 && dialog) {
                // The player's opener may turn the event loop; a reload asked for then starts a second fetch,
                // whose answer is still arriving.
                far_.answerRaw("HTTP/1.1 200 OK\r\nContent-Type: audio/wav\r\nContent-Length: 100000\r\n\r\n" +
                               recordingPattern(1000));
                far_.setHolding(true);
                runDetached(dialog->reload());
            }
            return true;
        });
        dialog = openDialog(window, far_.url());
        QTRY_COMPARE_WITH_TIMEOUT(opened, 1, recordingWaitMs);
        QCOMPARE(dialog->progress(), 1);
        QVERIFY(!dialog->hasError());
        far_.setHolding(false);
        QTRY_VERIFY_WITH_TIMEOUT(dialog->hasError(), recordingWaitMs); // the reload's own, cut-off answer
        QCOMPARE(opened, 1);
        dialog->close();
    }

    void playWithoutAPlayerSaysSoAndKeepsSave() {
        const QByteArray body = recordingPattern(4096);
        far_.answerWith(body, body.size());
        // The desktop has no application for the file (a stand-in for the desktop's opener, which cannot be
        // left without one here).
        int asked = 0;
        DesktopSeams::setUrlOpener([&asked](const QUrl &) {
            ++asked;
            return false;
        });
        QWidget window;
        window.resize(900, 700);
        window.show();
        CallListenDialog *dialog = openDialog(window, far_.url());
        QTRY_VERIFY_WITH_TIMEOUT(dialog->hasRecording(), recordingWaitMs);
        QTRY_COMPARE(asked, 1);
        auto *failure = dialog->findChild<QLabel *>(QStringLiteral("listenPlayError"));
        QVERIFY(failure);
        QTRY_VERIFY(failure->isVisible());
        QCOMPARE(failure->text(),
                 firstStrongIsolated(QStringLiteral("No application on this computer can play this recording. Use "
                                                    "\"Save as\" to keep it and play it elsewhere.")));
        QCOMPARE(failure->textFormat(), Qt::PlainText);
        QVERIFY(!dialog->hasError());
        auto *save = dialog->findChild<QAbstractButton *>(QStringLiteral("listenSave"));
        QVERIFY(save->isVisible());
        QVERIFY(save->isEnabled());

        // Play again fails again, visibly; Save still writes the recording.
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("listenPlay")), Qt::LeftButton);
        QTRY_COMPARE(asked, 2);
        QVERIFY(failure->isVisible());
        const QString target = files_.filePath(QStringLiteral("saved_without_player.wav"));
        QTest::mouseClick(save, Qt::LeftButton);
        QFileDialog *asking = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((asking = openRecordingSaveDialog()) != nullptr, recordingWaitMs);
        asking->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(target);
        static_cast<QDialog *>(asking)->accept();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(target), recordingWaitMs);
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), body);

        // A player that opens it clears the failure.
        DesktopSeams::setUrlOpener([](const QUrl &) { return true; });
        QTest::mouseClick(dialog->findChild<QAbstractButton *>(QStringLiteral("listenPlay")), Qt::LeftButton);
        QTRY_VERIFY(!failure->isVisible());
        dialog->close();
    }

    // A recordings folder that is not private stops the download. The failure names the folder: plain words
    // where it is made, and on a right-to-left page the whole sentence reads left to right where it shows,
    // its leading "/" and its trailing words in place.
    void aFolderFailureReadsInItsOwnDirection_data() {
        QTest::addColumn<bool>("fromDialog");
        QTest::newRow("listen dialog") << true;
        QTest::newRow("call-list page's save") << false;
    }
    void aFolderFailureReadsInItsOwnDirection() {
        QFETCH(bool, fromDialog);
        const QString folder = *recording_files::privateFolder();
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                                  QFileDevice::ReadOther | QFileDevice::ExeOther));
        const auto restore = qScopeGuard([folder] {
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        });
        const kivora::Result<QString> refused = recording_files::privateFolder();
        QVERIFY(!refused);
        const QString plain = folder + QStringLiteral(" is not a private folder of this user");
        QCOMPARE(refused.error(), plain);

        const QByteArray body = recordingPattern(4096);
        far_.answerWith(body, body.size());
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        window.resize(900, 700);
        window.show();
        QString shown;
        if (fromDialog) {
            CallListenDialog *dialog = openDialog(window, far_.url());
            QTRY_VERIFY_WITH_TIMEOUT(dialog->hasError(), recordingWaitMs);
            auto *text = dialog->findChild<QLabel *>(QStringLiteral("listenErrorText"));
            QVERIFY(text && text->isVisible());
            shown = text->text();
            dialog->close();
        } else {
            RecordingSaves saves(&window);
            const std::size_t toasts = AppToast::entries().size();
            runDetached(saves.save(far_.url(), QStringLiteral("1"), QStringLiteral("call")));
            QTRY_VERIFY_WITH_TIMEOUT(AppToast::entries().size() > toasts, recordingWaitMs);
            QCOMPARE(AppToast::entries().back()->title, QStringLiteral("Save failed"));
            shown = AppToast::entries().back()->message;
        }
        QCOMPARE(shown, firstStrongIsolated(plain));
    }

    void cleanupTestCase() { DesktopSeams::setUrlOpener({}); }
};

QTEST_MAIN(RecordingDownloadsTest)
#include "test_recording_downloads.moc"
