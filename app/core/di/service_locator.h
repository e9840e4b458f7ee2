#pragma once

#include <QString>

#include <any>
#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>
#include <vector>

class ServiceLocatorError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Shared services by type: single instances, lazy single instances built on first request,
// and factories whose every request builds a new object owned by the requester.
class ServiceLocator {
public:
    template <typename T>
    void registerSingleton(std::shared_ptr<T> instance) {
        add<T>(Entry{Kind::single, std::move(instance), {}});
    }

    template <typename T>
    void registerLazySingleton(std::function<std::shared_ptr<T>()> build) {
        add<T>(Entry{Kind::lazySingle, {}, [build = std::move(build)]() -> std::any { return build(); }});
    }

    template <typename T>
    void registerFactory(std::function<std::unique_ptr<T>()> build) {
        add<T>(Entry{Kind::factory, {}, [build = std::move(build)]() -> std::any {
                         return std::shared_ptr<std::unique_ptr<T>>(new std::unique_ptr<T>(build()));
                     }});
    }

    template <typename T>
    bool isRegistered() const {
        return entries_.count(typeid(T)) > 0;
    }

    // The single (or lazily built) instance of T.
    template <typename T>
    T &get() {
        Entry &entry = find<T>();
        if (entry.kind == Kind::factory)
            throw ServiceLocatorError(std::string("registered as a factory, use make: ") + typeid(T).name());
        if (!entry.instance.has_value())
            entry.instance = entry.build();
        return *std::any_cast<std::shared_ptr<T>>(entry.instance);
    }

    // The instance of T when it is registered and already built, else nullptr; never builds one.
    template <typename T>
    T *existing() {
        const auto it = entries_.find(typeid(T));
        if (it == entries_.end() || it->second.kind == Kind::factory || !it->second.instance.has_value())
            return nullptr;
        return std::any_cast<std::shared_ptr<T>>(it->second.instance).get();
    }

    // A new T from its factory, owned by the caller.
    template <typename T>
    std::unique_ptr<T> make() {
        Entry &entry = find<T>();
        if (entry.kind != Kind::factory)
            throw ServiceLocatorError(std::string("not a factory: ") + typeid(T).name());
        auto holder = std::any_cast<std::shared_ptr<std::unique_ptr<T>>>(entry.build());
        return std::move(*holder);
    }

    // The registered types, in the order of registration.
    const std::vector<std::type_index> &registrationOrder() const { return order_; }

    // Forgets every entry; for tests.
    void reset() {
        entries_.clear();
        order_.clear();
    }

private:
    enum class Kind { single, lazySingle, factory };
    struct Entry {
        Kind kind;
        std::any instance;
        std::function<std::any()> build;
    };

    template <typename T>
    void add(Entry entry) {
        if (!entries_.emplace(typeid(T), std::move(entry)).second)
            throw ServiceLocatorError(std::string("registered twice: ") + typeid(T).name());
        order_.push_back(typeid(T));
    }

    template <typename T>
    Entry &find() {
        const auto it = entries_.find(typeid(T));
        if (it == entries_.end())
            throw ServiceLocatorError(std::string("not registered: ") + typeid(T).name());
        return it->second;
    }

    std::unordered_map<std::type_index, Entry> entries_;
    std::vector<std::type_index> order_;
};

// The process-wide registry.
ServiceLocator &sl();
