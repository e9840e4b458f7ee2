// What the running application costs while nobody touches it: starts kivora on the X display it is
// given (Xvfb under CTest) with a fresh profile, lets the sign-in screen settle, and reads the
// process's CPU time from /proc over a few seconds in each arrangement of the screen:
//   signin  the sign-in screen at the window's default size (the wide arrangement: brand panel
//           with its drifting circles)
//   medium  1000 × 700, brand sidebar and the drifting glows
//   settled 760 × 600, the compact arrangement, where nothing moves but the text cursor
//   hidden  the window unmapped, as when minimised: nothing may be drawn or animated
// The last line reads  idle_cpu_percent signin=… settled=…
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <optional>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// User plus system time of every thread of the process, in seconds.
double cpuSeconds(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The command name may hold spaces; the fields after it are plain numbers.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return -1;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

double cpuPercentOver(qint64 pid, std::chrono::milliseconds window) {
    const double before = cpuSeconds(pid);
    QElapsedTimer elapsed;
    elapsed.start();
    std::this_thread::sleep_for(window);
    const double after = cpuSeconds(pid);
    if (before < 0 || after < 0)
        return -1;
    return 100.0 * (after - before) / (double(elapsed.nsecsElapsed()) / 1e9);
}

// What xdotool printed, or nothing when it failed.
std::optional<QString> xdotool(const QStringList &arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(15000) || process.exitCode() != 0) {
        std::fprintf(stderr, "xdotool %s failed: %s\n", qPrintable(arguments.join(u' ')),
                     process.readAllStandardError().constData());
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

bool resize(const QString &window, int width, int height) {
    return xdotool({QStringLiteral("windowsize"), QStringLiteral("--sync"), window, QString::number(width),
                    QString::number(height)})
        .has_value();
}

} // namespace

int main() {
    QTemporaryDir home;
    const QString runtime = home.filePath(QStringLiteral("run"));
    if (!home.isValid() || !QDir().mkpath(runtime) ||
        !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return 1;

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    QProcess kivora;
    kivora.setProcessEnvironment(environment);
    kivora.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    kivora.setStandardOutputFile(QProcess::nullDevice());
    kivora.start(QStringLiteral(KIVORA_HOST_EXE), {});
    if (!kivora.waitForStarted()) {
        std::fprintf(stderr, "kivora did not start\n");
        return 1;
    }
    const qint64 pid = kivora.processId();

    const QString window = xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--pid"), QString::number(pid)})
                               .value_or(QString())
                               .section(u'\n', 0, 0);
    // Splash, routing and the sign-in screen's entrance: all over within this time.
    const double startup = cpuPercentOver(pid, 8s);
    const double signin = cpuPercentOver(pid, 6s);

    const auto measureAt = [&](int width, int height) {
        if (window.isEmpty() || !resize(window, width, height))
            return -1.0;
        std::this_thread::sleep_for(2s); // the new arrangement's entrance
        return cpuPercentOver(pid, 6s);
    };
    const double medium = measureAt(1000, 700);
    const double settled = measureAt(760, 600);
    double hidden = -1;
    if (!window.isEmpty() && xdotool({QStringLiteral("windowunmap"), QStringLiteral("--sync"), window})) {
        std::this_thread::sleep_for(1s);
        hidden = cpuPercentOver(pid, 6s);
    }

    const bool ran = kivora.state() == QProcess::Running;
    kivora.terminate();
    if (!kivora.waitForFinished(5000))
        kivora.kill();
    if (!ran || window.isEmpty()) {
        std::fprintf(stderr, "kivora %s\n", ran ? "showed no window" : "stopped early");
        return 1;
    }

    std::printf("idle_cpu_percent startup_8s=%.1f medium=%.2f hidden=%.2f\n", startup, medium, hidden);
    std::printf("idle_cpu_percent signin=%.2f settled=%.2f\n", signin, settled);
    return medium < 0 || settled < 0 || hidden < 0 ? 1 : 0;
}
