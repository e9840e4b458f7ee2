#pragma once

#include "Features/dial_features/dial_panel/logic/dial_panel_state.h"

#include "libs/media/media_stream.h"

#include <QMetaObject>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Follows the microphone the running call sends, so that the agent learns when the call captures from
// another one than the chosen one: a stand-in when the chosen one did not start or went away, or none
// at all (the call goes on silent). That is a state which ends as well: the chosen microphone back, or
// a microphone found again for a silent call. The call's track may be replaced mid-call (another
// microphone chosen in Settings): when the followed track ends, the one the call sends then is
// followed instead.
class SentMicrophoneWatch : public QObject {
    Q_OBJECT
public:
    // The track the call's leg sends now; null when the call sends none any more.
    using SentTrack = std::function<kivora::media::MediaStreamTrackPtr()>;
    // The chosen microphone's id ("" the system default), and the label of a listed microphone.
    struct Devices {
        std::function<QString()> chosen;
        std::function<QString(const QString &id)> label;
    };

    // Reads the process's media engine unless told otherwise.
    explicit SentMicrophoneWatch(QObject *parent = nullptr);
    ~SentMicrophoneWatch() override;

    void setDevices(Devices devices) { devices_ = std::move(devices); }

    // Follows the call's track from now on, and tells at once when it opened on a stand-in.
    void follow(const kivora::media::MediaStreamTrackPtr &opened, SentTrack sent);
    // The call is over: nothing more is told, and the microphone counts as the chosen one again.
    void stop();

    // Where the followed call captures from now; the label names a stand-in.
    CallAudio::Microphone microphone() const { return microphone_; }
    QString standInLabel() const { return standInLabel_; }

Q_SIGNALS:
    // The call captures from another microphone than the chosen one; label names it.
    void standIn(const QString &label);
    // The call's microphone went away and none is left to take over: the call goes on silent.
    void lost();
    // microphone() or standInLabel() changed; after standIn and lost, which say when it began.
    void microphoneChanged();

private:
    void watch(const kivora::media::MediaStreamTrackPtr &track);
    void disconnectTrack();
    // A microphone track capturing from device now; moved: it was capturing from another one.
    void judge(const QString &device, bool moved);
    void onEnded();
    void setMicrophone(CallAudio::Microphone microphone, const QString &standInLabel = QString());

    Devices devices_;
    std::weak_ptr<kivora::media::MediaStreamTrack> track_;
    SentTrack sent_;
    QMetaObject::Connection moved_;
    QMetaObject::Connection ended_;
    // Where the followed track captured from when last looked at.
    std::optional<QString> device_;
    CallAudio::Microphone microphone_ = CallAudio::Microphone::chosen;
    QString standInLabel_;
};
