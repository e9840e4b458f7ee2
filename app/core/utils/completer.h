#pragma once

#ifndef Q_MOC_RUN // moc cannot parse the coroutine header
#include <coroutine>
#endif
#include <exception>
#include <memory>
#include <optional>
#include <utility>

// A value that arrives later: one side completes it once, the other co_awaits it (before or
// after completion). Copies share the same state.
template <typename T>
class Completer {
public:
    Completer() : state_(std::make_shared<State>()) {}

    bool isCompleted() const { return state_->value.has_value() || state_->error; }

    void complete(T value) {
        if (isCompleted())
            return;
        state_->value = std::move(value);
        resume();
    }

    void completeError(std::exception_ptr error) {
        if (isCompleted())
            return;
        state_->error = std::move(error);
        resume();
    }

    // Holds a plain pointer: the awaited Completer keeps the state alive, and the awaiter stays
    // trivially destructible, which g++ 12 needs of an aggregate awaiter (CONVENTIONS.md).
    struct Awaiter {
        typename Completer::State *state;
        bool await_ready() const noexcept { return state->value.has_value() || state->error; }
        void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
        T await_resume() {
            if (state->error)
                std::rethrow_exception(state->error);
            return *state->value;
        }
    };

    Awaiter operator co_await() const { return Awaiter{state_.get()}; }

private:
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
    };

    void resume() {
        if (state_->waiter)
            std::exchange(state_->waiter, nullptr).resume();
    }

    std::shared_ptr<State> state_;
};
