/*
 * Stores a value and signals its replacement; the signal carries no value, so listeners read
 * value().
 */
#pragma once

#include <QObject>

#include <concepts>
#include <utility>

// Holds the signal because moc does not support Q_OBJECT in class templates.
class ValueNotifierBase : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void changed();
};

// An observable value: setValue announces changed when the value really changes.
template <typename T>
class ValueNotifier : public ValueNotifierBase {
public:
    explicit ValueNotifier(T initial = T{}, QObject *parent = nullptr)
        : ValueNotifierBase(parent), value_(std::move(initial)) {}

    const T &value() const { return value_; }

    void setValue(T next) {
        // A type without == cannot be compared, so each call announces.
        if constexpr (std::equality_comparable<T>) {
            if (next == value_)
                return;
        }
        // Stored before the signal, so listeners read the new value.
        value_ = std::move(next);
        Q_EMIT changed();
    }

private:
    T value_;
};
