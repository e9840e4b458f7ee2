#pragma once

#include <functional>
#include <memory>

namespace kivora::media {

// Runs one pipeline's state changes one after another, off the UI thread. The sound server's
// elements wait for its answers inside a state change (pulsesink's pause, pulsesrc's connection):
// a server that is stopped or wedged then holds up this strand's worker alone, never the UI or
// another pipeline. Work posted keeps its order and may outlive the strand that posted it.
class PipelineStrand {
public:
    PipelineStrand();

    void post(std::function<void()> work) const;

private:
    struct Queue;
    std::shared_ptr<Queue> queue_;
};

} // namespace kivora::media
