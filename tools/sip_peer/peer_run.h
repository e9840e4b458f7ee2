#pragma once

#include "scripted_peer.h"

#include <memory>
#include <optional>

namespace kivora::sip::peer {

// Plays a script and keeps its outcome for a test to wait on. The outcome is shared with the
// script's coroutine, which may finish after a failed test has dropped this object.
class PeerRun {
public:
    explicit PeerRun(ScriptedPeer &peer) : peer_(peer) {}
    void start(const QStringList &steps) { run(peer_, steps, outcome_); }
    bool finished() const { return outcome_->has_value(); }
    // Empty once the script was played to its end.
    QString failure() const {
        if (!finished())
            return QStringLiteral("still running: ") + peer_.transcript().join(u", ");
        return **outcome_;
    }

private:
    static QCoro::Task<> run(ScriptedPeer &peer, QStringList steps, std::shared_ptr<std::optional<QString>> outcome) {
        const Result<> played = co_await peer.play(steps);
        *outcome = played ? QString() : played.error();
    }

    ScriptedPeer &peer_;
    std::shared_ptr<std::optional<QString>> outcome_ = std::make_shared<std::optional<QString>>();
};

} // namespace kivora::sip::peer
