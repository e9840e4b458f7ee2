#pragma once

#include <QImage>
#include <QObject>
#include <QString>

#include <atomic>
#include <optional>

typedef struct _GstElement GstElement;

// The computer's camera through GStreamer. Not through Qt Multimedia: Qt 6.4's device layer starts a
// device monitor of its own on the process's one PulseAudio device provider, after which the engine's
// microphone and speaker lists stop following plugging, and it frees a device once too often after a
// default-device change. Looking for cameras here touches no audio provider.

// The display name of the default camera (the first one listed); nothing when there is none.
std::optional<QString> defaultCameraName();

// Pictures from a camera, the newest only: a picture that arrives while the previous one is still
// waiting for the interface's thread replaces nothing and is dropped.
class CameraFeed : public QObject {
    Q_OBJECT
public:
    // Opens the default camera; isOpen() is false when there is none or it cannot start.
    explicit CameraFeed(QObject *parent = nullptr);
    // Pictures from the given source element instead (taken over; a picture file in tests).
    explicit CameraFeed(GstElement *source, QObject *parent = nullptr);
    ~CameraFeed() override;

    bool isOpen() const { return pipeline_ != nullptr; }

Q_SIGNALS:
    void frameArrived(const QImage &frame);
    // The camera stopped with an error; no picture follows.
    void failed(const QString &error);

private:
    friend struct CameraFeedAccess;

    void open(GstElement *source);
    void close();
    // On the streaming thread.
    void deliver(QImage frame);

    GstElement *pipeline_ = nullptr;
    std::atomic<bool> framePending_{false};
};
