#pragma once

#include "libs/media/media_stream.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

class ClockTimer;

// The settings' microphone test: reports the level of a captured stream every 100 ms, measured from
// its real signal, so a dead or muted microphone shows no level.
class MicrophoneLevelTest : public QObject {
    Q_OBJECT
public:
    using LevelCallback = std::function<void(double level)>;
    static constexpr std::chrono::milliseconds interval{100};

    explicit MicrophoneLevelTest(QObject *parent = nullptr);
    ~MicrophoneLevelTest() override;

    // Holds the stream and starts reporting. A running test is stopped first.
    void start(kivora::media::MediaStreamPtr stream, LevelCallback onLevel);
    // Stops the timer, stops the stream's tracks and releases the stream.
    void stop();
    bool isRunning() const { return stream_ != nullptr; }

    // A track's RMS (0 to 1) on a meter scale: -60 dBFS and below read 0, full scale reads 1.
    static double meterLevel(double rms);

private:
    void tick();

    kivora::media::MediaStreamPtr stream_;
    LevelCallback onLevel_;
    QPointer<ClockTimer> timer_;
};
