/*
 * Runs the Windows host under Wine in a throwaway environment and collects its log. The
 * constructor prepares prefix, host folder, DPI, display and sound in that order and stops at the
 * first failure, which problem_ keeps. After that, start() writes the script and launches the
 * host, and finish() waits for it, reads the log and clears host_. Prefix, script and log lie
 * under dir_, so sessions can run side by side, but one session handles one run at a time because
 * the same files and host_ serve each run.
 */
#include "wine_session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QThread>

namespace kivora::testing {
namespace {

// Applies to Xvfb and to PulseAudio separately, not to the whole constructor.
constexpr int kStartTimeoutMs = 10000;

QString hostFolder() { return qEnvironmentVariable("KIVORA_WINDOWS_HOST_DIR"); }
QString prefixTemplate() { return qEnvironmentVariable("KIVORA_WINE_PREFIX_TEMPLATE"); }

// True only if the program started, ended by itself within 60 seconds and returned 0. An empty
// environment means the test's own is inherited.
bool runTool(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment = {}) {
    QProcess process;
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Waits for a file (a socket) to appear; services announce readiness that way.
bool waitForFile(const QString &path, QProcess &process) {
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(path)) {
        // Checking the state as well ends the wait early when the service has already died.
        if (timer.elapsed() > kStartTimeoutMs || process.state() == QProcess::NotRunning)
            return false;
        // Doubles as a pause of at most 20 ms and lets QProcess notice an exit, since no event
        // loop runs here.
        process.waitForReadyRead(20);
    }
    return true;
}

// Accepts a null pointer, for services the session never started. The process gets five seconds to
// end on request before it is killed, and the last wait collects it.
void stop(std::unique_ptr<QProcess> &process) {
    if (!process || process->state() == QProcess::NotRunning)
        return;
    process->terminate();
    if (!process->waitForFinished(5000))
        process->kill();
    process->waitForFinished(5000);
}

} // namespace

// Expects an absolute path: "/tmp/log.txt" becomes "Z:\tmp\log.txt". The copy is needed because
// replace() changes the string in place.
QString windowsPath(const QString &unixPath) { return "Z:" + QString(unixPath).replace('/', '\\'); }

// The key includes its separator: "DumpType " on the line "DumpType type=4 value=2" gives "type=4
// value=2". A missing line and an empty value both give an empty string.
QString HostRun::value(const QString &key) const {
    for (const QString &line : log)
        if (line.startsWith(key))
            return line.mid(key.size());
    return {};
}

QString WineSession::missingTools() {
    if (hostFolder().isEmpty() || prefixTemplate().isEmpty() || QStandardPaths::findExecutable("wine").isEmpty())
        return QStringLiteral("the MinGW cross build or Wine is missing (run scripts/bootstrap)");
    if (!QFileInfo::exists(prefixTemplate() + "/system.reg"))
        return QStringLiteral("no Wine prefix at %1: the host_windows_prefix set-up test did not run")
            .arg(prefixTemplate());
    return {};
}

WineSession::WineSession(Options options) : options_(options) {
    problem_ = missingTools();
    if (!problem_.isEmpty())
        return;
    prefix_ = dir_.filePath("prefix");
    // The -a option keeps the prefix's drive links as links. The target must not exist yet, or cp
    // would put the template inside it.
    if (!runTool("cp", {"-a", prefixTemplate(), prefix_}))
        problem_ = QStringLiteral("cannot copy the Wine prefix");
    else if (!copyHost())
        problem_ = QStringLiteral("cannot copy the host");
    else if (options_.dpi != 96 && !setDpi(options_.dpi))
        problem_ = QStringLiteral("cannot set the prefix's DPI");
    else if (!startDisplay())
        problem_ = QStringLiteral("Xvfb did not start");
    else if (options_.withPulseAudio && !startPulseAudio())
        problem_ = QStringLiteral("PulseAudio did not start");
}

WineSession::~WineSession() {
    // A host is still set here only when start() had no finish(); a zero timeout kills it if it is
    // still running.
    if (host_)
        finish(0);
    // Wine goes before the sound server and display its programs use, and before dir_ is deleted
    // with the members.
    stopWineServer();
    stop(pulse_);
    stop(xvfb_);
}

bool WineSession::copyHost() {
    if (options_.withApplication) {
        // The build folder is used in place, so sessions with the application share it.
        hostFolder_ = hostFolder();
        return true;
    }
    // Only the program and the engine library are copied, which leaves the application out.
    hostFolder_ = dir_.filePath("host");
    return QDir().mkpath(hostFolder_) && QFile::copy(hostFolder() + "/kivora.exe", hostFolder_ + "/kivora.exe") &&
           QFile::copy(hostFolder() + "/kivora_engine.dll", hostFolder_ + "/kivora_engine.dll");
}

// Wine keeps the DPI as "LogPixels" in both registry files; the copy's wineserver is not running
// yet, so the files can be edited in place.
bool WineSession::setDpi(int dpi) {
    const QByteArray standard = "\"LogPixels\"=dword:00000060";
    // The registry files write the value as eight hex digits: 144 gives "90", padded to
    // "00000090".
    const QByteArray wanted = "\"LogPixels\"=dword:" + QByteArray::number(dpi, 16).rightJustified(8, '0');
    for (const char *name : {"system.reg", "user.reg"}) {
        QFile file(prefix_ + '/' + name);
        if (!file.open(QIODevice::ReadOnly))
            return false;
        QByteArray text = file.readAll();
        file.close();
        // The text is checked before the truncating open, so a file without the standard value
        // fails and stays intact.
        if (!text.contains(standard) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.write(text.replace(standard, wanted));
    }
    return true;
}

bool WineSession::startDisplay() {
    xvfb_ = std::make_unique<QProcess>();
    // With -displayfd, Xvfb picks a free display number and writes it to standard output, so
    // parallel sessions do not collide.
    xvfb_->start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
    QElapsedTimer timer;
    timer.start();
    QByteArray out;
    // The number is complete only once its newline has come; "12" could otherwise be read as "1".
    while (!out.contains('\n') && timer.elapsed() < kStartTimeoutMs && xvfb_->state() != QProcess::NotRunning) {
        xvfb_->waitForReadyRead(50);
        out += xvfb_->readAllStandardOutput();
    }
    bool ok = false;
    const int number = out.trimmed().toInt(&ok);
    if (ok)
        display_ = QStringLiteral(":%1").arg(number);
    return ok;
}

bool WineSession::startPulseAudio() {
    const QString runtime = dir_.filePath("pulse");
    QDir().mkpath(runtime);
    // A non-empty pulseSocket_ also tells start() to point the host at this server.
    pulseSocket_ = runtime + "/native";
    QFile script(runtime + "/session.pa");
    if (!script.open(QIODevice::WriteOnly))
        return false;
    // The speakers sink must load before the microphone, which is remapped from its monitor. What
    // plays on the speakers is therefore heard by the microphone, while sound sent to the default
    // sink, the headset, is not.
    script.write(
        QStringLiteral("load-module module-native-protocol-unix socket=%1 auth-anonymous=1\n"
                       "load-module module-null-sink sink_name=speakers sink_properties=device.description=%2\n"
                       "load-module module-null-sink sink_name=headset sink_properties=device.description=%3\n"
                       "load-module module-remap-source master=speakers.monitor source_name=microphone "
                       "source_properties=device.description=%4\n"
                       "set-default-sink headset\n"
                       "set-default-source microphone\n")
            .arg(pulseSocket_, kSpeakers, kHeadset, kMicrophone)
            .toUtf8());
    script.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Private runtime and home folders keep the daemon away from the user's own PulseAudio state.
    environment.insert("XDG_RUNTIME_DIR", runtime);
    environment.insert("HOME", runtime);
    pulse_ = std::make_unique<QProcess>();
    pulse_->setProcessEnvironment(environment);
    pulse_->setProcessChannelMode(QProcess::MergedChannels);
    // Staying in the foreground keeps the daemon a child that stop() can end, and the idle setting
    // keeps it alive between runs.
    pulse_->start("pulseaudio", {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--disallow-exit",
                                 "-F", script.fileName()});
    return waitForFile(pulseSocket_, *pulse_);
}

// Returns without waiting for the host. If the script cannot be written no process is created, and
// a following finish() reports an unfinished run.
void WineSession::start(const QStringList &arguments, const QStringList &script) {
    const QString scriptPath = dir_.filePath("script.txt");
    logPath_ = dir_.filePath("log.txt");
    // A host that logs nothing must not appear to have the previous run's lines.
    QFile::remove(logPath_);
    QFile scriptFile(scriptPath);
    if (!scriptFile.open(QIODevice::WriteOnly))
        return;
    scriptFile.write(script.join('\n').toUtf8() + '\n');
    scriptFile.close();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("WINEPREFIX", prefix_);
    environment.insert("WINEDEBUG", "-all");
    // The empty override disables these modules, so Wine neither offers to install Mono or Gecko
    // nor writes menu entries.
    environment.insert("WINEDLLOVERRIDES", "mscoree,mshtml,winemenubuilder.exe=");
    environment.insert("DISPLAY", display_);
    environment.insert("XDG_RUNTIME_DIR", dir_.path());
    // An inherited PULSE_SERVER would lead the host to a sound server outside the session.
    if (pulseSocket_.isEmpty())
        environment.remove("PULSE_SERVER");
    else
        environment.insert("PULSE_SERVER", "unix:" + pulseSocket_);
    environment.insert("KIVORA_TEST_SCRIPT", windowsPath(scriptPath));
    environment.insert("KIVORA_TEST_LOG", windowsPath(logPath_));

    host_ = std::make_unique<QProcess>();
    host_->setProcessEnvironment(environment);
    host_->setProcessChannelMode(QProcess::ForwardedChannels);
    host_->start("wine", QStringList{hostFolder_ + "/kivora.exe"} + arguments);
}

// Without a started host the result keeps its defaults, finished false and exitCode -1. On a
// timeout the host is killed, but whatever it logged until then is still returned.
HostRun WineSession::finish(int timeoutMs) {
    HostRun result;
    result.prefix = prefix_;
    if (!host_)
        return result;
    result.finished = host_->waitForFinished(timeoutMs);
    if (!result.finished) {
        host_->kill();
        host_->waitForFinished(5000);
    }
    result.exitCode = host_->exitCode();
    host_.reset();

    QFile logFile(logPath_);
    if (logFile.open(QIODevice::ReadOnly))
        result.log = QString::fromUtf8(logFile.readAll()).split('\n', Qt::SkipEmptyParts);
    return result;
}

HostRun WineSession::run(const QStringList &arguments, const QStringList &script, int timeoutMs) {
    start(arguments, script);
    return finish(timeoutMs);
}

void WineSession::stopWineServer() {
    if (prefix_.isEmpty() || !QFileInfo::exists(prefix_))
        return;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("WINEPREFIX", prefix_);
    // The first call ends the prefix's server and its programs; the second waits until it is gone,
    // so nothing writes to the prefix while it is being deleted.
    runTool("wineserver", {"-k"}, environment);
    runTool("wineserver", {"-w"}, environment);
}

QString WineSession::unixPath(const QString &windowsPath) const {
    QString path = windowsPath;
    path.replace('\\', '/');
    // One replace pass turns "////" into "//", hence the loop.
    while (path.contains("//"))
        path.replace("//", "/");
    if (path.startsWith("C:", Qt::CaseInsensitive))
        return prefix_ + "/drive_c" + path.mid(2);
    if (path.startsWith("Z:", Qt::CaseInsensitive))
        return path.mid(2);
    return path;
}

// Hex keeps the binary message on one script line, as its bytes may include a newline.
QString encodedCall(const std::string &method, const engine::EncodableValue &arguments) {
    const auto bytes = engine::StandardMethodCodec::encodeMethodCall({method, arguments});
    return QStringLiteral("call ") +
           QString::fromLatin1(
               QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())).toHex());
}

engine::MethodResponse decodedAnswer(const QString &logLine) {
    // Everything after the first space is the hex, so the leading "answer" is dropped before
    // decoding.
    const QByteArray bytes = QByteArray::fromHex(logLine.section(' ', 1).toLatin1());
    return engine::StandardMethodCodec::decodeResponse(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                                       size_t(bytes.size()));
}

QStringList answerLines(const HostRun &run) { return run.log.filter(QRegularExpression("^answer ")); }

QByteArray describe(const engine::MethodResponse &response) {
    return QByteArray::number(int(response.kind)) + ' ' + QByteArray::fromStdString(response.errorCode) + ' ' +
           QByteArray::fromStdString(response.errorMessage);
}

} // namespace kivora::testing
