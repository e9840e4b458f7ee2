#pragma once

#include "support/child_process.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <memory>
#include <optional>

#include <sys/types.h>
#include <unistd.h>

namespace host_test {

// The process of a test's sound server that speaks PulseAudio's protocol ("pulseaudio", or
// "pipewire-pulse" on PipeWire), found among the test's own children. The test stops and continues
// it as a wedged server, and ends it and starts it again as it was started, as a crash or an update
// restarting the user's services does; the fixture that started it is left as it is.
class SoundServerProcess {
public:
    explicit SoundServerProcess(const QString &name) {
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const pid_t pid = entry.toInt(&number);
            if (number && parentOf(pid) == getpid() && commandName(pid) == name) {
                pid_ = pid;
                break;
            }
        }
    }

    ~SoundServerProcess() {
        if (pid_ && stopped_)
            ::kill(pid_, SIGCONT);
        test_support::stopChildProcess(again_);
    }

    SoundServerProcess(const SoundServerProcess &) = delete;
    SoundServerProcess &operator=(const SoundServerProcess &) = delete;

    bool isFound() const { return pid_ != 0; }

    // SIGSTOP: the server holds its connections and answers nothing until continued. Returns once
    // it is stopped, so nothing sent afterwards is answered before it continues.
    bool stop() {
        stopped_ = pid_ && ::kill(pid_, SIGSTOP) == 0;
        QElapsedTimer waited;
        waited.start();
        while (stopped_ && state(pid_) != "T") {
            if (waited.elapsed() > 5000)
                return false;
            QThread::msleep(1);
        }
        return stopped_;
    }
    bool resume() {
        stopped_ = false;
        return pid_ && ::kill(pid_, SIGCONT) == 0;
    }

    // Ends it with the signal and waits until it is gone, remembering how it was started.
    bool end(int signal) {
        if (!pid_)
            return false;
        const QString proc = QStringLiteral("/proc/%1/").arg(pid_);
        folder_ = QFileInfo(proc + QStringLiteral("cwd")).symLinkTarget();
        arguments_ = nulSeparated(proc + QStringLiteral("cmdline"));
        environment_ = nulSeparated(proc + QStringLiteral("environ"));
        if (arguments_.isEmpty() || ::kill(pid_, signal) != 0)
            return false;
        // By the name it was started with: pipewire-pulse is pipewire under another name.
        program_ = arguments_.takeFirst();
        QElapsedTimer waited;
        waited.start();
        while (!hasEnded(pid_)) {
            if (waited.elapsed() > 5000)
                return false;
            QThread::msleep(5);
        }
        pid_ = 0;
        return true;
    }

    // Starts it again with the program, arguments, environment and folder it had; it ends with the test.
    bool startAgain() {
        again_ = std::make_unique<QProcess>();
        QProcessEnvironment environment;
        for (const QString &variable : std::as_const(environment_))
            environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
        again_->setProcessEnvironment(environment);
        again_->setWorkingDirectory(folder_);
        again_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        test_support::endWithParent(*again_);
        again_->start(program_, arguments_);
        if (!again_->waitForStarted())
            return false;
        pid_ = pid_t(again_->processId());
        return true;
    }

private:
    static QByteArray stat(pid_t pid) {
        QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // "pid (name) state parent ...": the name may hold spaces and brackets, the rest follows the last ')'.
    static QString commandName(pid_t pid) {
        const QByteArray line = stat(pid);
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        return open < 0 || close < open ? QString() : QString::fromUtf8(line.mid(open + 1, close - open - 1));
    }
    static QList<QByteArray> fieldsAfterName(pid_t pid) {
        const QByteArray line = stat(pid);
        const qsizetype close = line.lastIndexOf(')');
        return close < 0 ? QList<QByteArray>() : line.mid(close + 2).split(' ');
    }
    static pid_t parentOf(pid_t pid) {
        const QList<QByteArray> fields = fieldsAfterName(pid);
        return fields.size() > 1 ? pid_t(fields[1].toInt()) : 0;
    }
    static QByteArray state(pid_t pid) {
        const QList<QByteArray> fields = fieldsAfterName(pid);
        return fields.isEmpty() ? QByteArray() : fields[0];
    }
    // Gone, or a zombie its parent has not collected yet: either way it serves nothing.
    static bool hasEnded(pid_t pid) {
        const QByteArray now = state(pid);
        return now.isEmpty() || now == "Z";
    }
    static QStringList nulSeparated(const QString &path) {
        QFile file(path);
        QStringList result;
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray &part : file.readAll().split('\0'))
                if (!part.isEmpty())
                    result << QString::fromLocal8Bit(part);
        return result;
    }

    pid_t pid_ = 0;
    bool stopped_ = false;
    QString program_, folder_;
    QStringList arguments_, environment_;
    std::unique_ptr<QProcess> again_;
};

} // namespace host_test
