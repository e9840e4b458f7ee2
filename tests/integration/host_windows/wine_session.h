#pragma once

#include "engine/standard_method_codec.h"

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace kivora::testing {

// What one run of the Windows host left behind.
struct HostRun {
    int exitCode = -1;
    bool finished = false;
    QStringList log;                         // the test application's lines
    QString prefix;                          // the run's Wine prefix (its drive_c holds the crash files)
    QString value(const QString &key) const; // the rest of the first line starting with key
};

// A private Wine session for the Windows host: a copy of the prefix made once per test run,
// its own Xvfb display and, when asked, its own PulseAudio with two sinks and a microphone.
// Everything it starts is stopped when it goes away.
class WineSession {
public:
    struct Options {
        bool withPulseAudio = false;
        bool withApplication = true; // false: the host finds no data/app.so and cannot start its engine
        int dpi = 96;                // the display's DPI as Wine reports it
    };

    explicit WineSession(Options options);
    ~WineSession();

    // Why no session can be made here (no cross build, no Wine, no prefix); empty when one can.
    static QString missingTools();

    // Empty when the session is usable, else why not (the test should QSKIP or QFAIL with it).
    QString problem() const { return problem_; }

    // Runs kivora.exe with the arguments and the test application's script; waits for its end.
    HostRun run(const QStringList &arguments, const QStringList &script, int timeoutMs = 90000);
    // The same in two halves, so several sessions can run side by side.
    void start(const QStringList &arguments, const QStringList &script);
    HostRun finish(int timeoutMs = 90000);

    // A file in the session's private folder.
    QString filePath(const QString &name) const { return dir_.filePath(name); }

    // A Windows path as a path of this machine ("C:\..." inside the prefix, "Z:\..." outside).
    QString unixPath(const QString &windowsPath) const;

    static constexpr const char *kSpeakers = "Kivora_Speakers";
    static constexpr const char *kHeadset = "Kivora_Headset"; // PulseAudio's default sink
    static constexpr const char *kMicrophone = "Kivora_Microphone";

private:
    bool startDisplay();
    bool startPulseAudio();
    bool copyHost();
    bool setDpi(int dpi);
    void stopWineServer();

    Options options_;
    QTemporaryDir dir_;
    QString problem_;
    QString prefix_;
    QString hostFolder_;
    QString display_;
    QString pulseSocket_;
    std::unique_ptr<QProcess> xvfb_;
    std::unique_ptr<QProcess> pulse_;
    std::unique_ptr<QProcess> host_;
    QString logPath_;
};

// A path of this machine as Wine shows it to the host ("Z:\...").
QString windowsPath(const QString &unixPath);

// A channel call as the application encodes it, in the script's hex form.
QString encodedCall(const std::string &method, const engine::EncodableValue &arguments = {});
// The answer behind an "answer <hex>" log line.
engine::MethodResponse decodedAnswer(const QString &logLine);
// The run's "answer <hex>" lines, in order.
QStringList answerLines(const HostRun &run);
// Kind, code and message, for comparisons that print well.
QByteArray describe(const engine::MethodResponse &response);

} // namespace kivora::testing
