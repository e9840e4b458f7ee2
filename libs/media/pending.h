#pragma once

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

namespace kivora::media {

// A result that a main-thread callback delivers later to one co_awaiting coroutine. Copies share
// the state, so a coroutine can keep waiting on it even after its creator is gone.
template <typename T>
class Pending {
public:
    Pending() : state_(std::make_shared<State>()) {}

    bool isDone() const { return state_->value.has_value(); }
    // The first value wins; later ones are ignored.
    void resolve(T value) {
        if (state_->value)
            return;
        state_->value = std::move(value);
        if (auto waiter = std::exchange(state_->waiter, nullptr))
            waiter.resume();
    }

    struct Awaiter {
        std::shared_ptr<typename Pending::State> state;
        bool await_ready() const noexcept { return state->value.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { state->waiter = waiter; }
        T await_resume() { return std::move(*state->value); }
    };
    Awaiter operator co_await() const { return Awaiter{state_}; }

private:
    struct State {
        std::optional<T> value;
        std::coroutine_handle<> waiter;
    };
    std::shared_ptr<State> state_;
};

} // namespace kivora::media
