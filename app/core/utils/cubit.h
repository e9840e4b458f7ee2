#pragma once

#include <QObject>

#include <concepts>
#include <utility>

// Non-template half of Cubit, so the signals can live in a Q_OBJECT class.
class CubitBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool isClosed() const { return closed_; }

    // After close, emits are dropped: results that arrive late change nothing.
    void close() {
        if (closed_)
            return;
        closed_ = true;
        onClose();
        Q_EMIT closed();
    }

Q_SIGNALS:
    void stateChanged();
    void closed();

protected:
    // Cancel timers and pending work here.
    virtual void onClose() {}

private:
    bool closed_ = false;
};

// A state holder: one immutable State at a time, replaced by emit and announced by stateChanged.
template <typename State>
class Cubit : public CubitBase {
public:
    explicit Cubit(State initial, QObject *parent = nullptr) : CubitBase(parent), state_(std::move(initial)) {}

    const State &state() const { return state_; }

    void emit(State next) {
        if (isClosed())
            return;
        if constexpr (std::equality_comparable<State>) {
            if (next == state_)
                return;
        }
        state_ = std::move(next);
        Q_EMIT stateChanged();
    }

private:
    State state_;
};
