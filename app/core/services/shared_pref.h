#pragma once

#include "core/utils/completer.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

class CredentialStore;

// Thrown by every operation other than init while the store is not open, and by a read that asks for
// another kind than the key holds.
class PreferenceError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

struct SharedPrefOptions {
    // INI file of the plain keys; empty: "kivora/preferences.ini" in the user's config folder.
    QString settingsFile;
    // Service name of the secret keys in the credential store; empty: "com.mordavin.kivora".
    QString credentialService;
};

// The process-wide preference store. Plain keys live in an INI file (grouped by kind, so a bool stays a
// bool), the secret keys in the operating system's credential store. Every value is loaded into memory at
// init, so reads answer at once and a write is visible to the very next read; persisting happens behind,
// each kind one write after another in call order. The file is written on the worker thread: writing it
// syncs it to disk, which can hold a thread for tens of milliseconds. Without a credential store the secrets are kept
// for this run only (never in the clear on disk) and credentialStoreUnavailable is emitted once.
class SharedPref : public QObject {
    Q_OBJECT
public:
    static SharedPref &preferences();

    // Opens (or, in tests, re-opens) both stores and loads their values.
    static QCoro::Task<void> init(SharedPrefOptions options = {});
    static bool isSecretKey(const QString &key);

    bool isOpen() const { return !settingsFile_.isEmpty(); }

    std::optional<QString> getString(const QString &key) const;
    bool getBool(const QString &key) const;
    // The stored flag; off when missing or not a flag, for readers that must not fail on a bad value.
    bool flagOrOff(const QString &key) const;
    std::optional<int64_t> getInt(const QString &key) const;
    bool containPreference(const QString &key) const;

    QCoro::Task<void> setString(const QString &key, const QString &value);
    QCoro::Task<void> setBool(const QString &key, bool value);
    QCoro::Task<void> setInt(const QString &key, int64_t value);
    QCoro::Task<void> removePreference(const QString &key);
    QCoro::Task<void> clearPreferences();
    // Completes when every write issued so far has reached the file or the credential store.
    QCoro::Task<void> flush();

    bool credentialStoreAvailable() const { return credentialStoreAvailable_; }
    // Why secrets are kept for this run only; empty while the credential store works.
    const QString &credentialStoreProblem() const { return credentialStoreProblem_; }
    QString settingsFile() const;

Q_SIGNALS:
    void credentialStoreUnavailable(const QString &reason);
    // A stored value was written or removed; an empty key: every value may have changed (the store
    // was opened or cleared). For holders that live across sign-ins and show a per-user value.
    void changed(const QString &key);
    // Internal: the secret write with this number (and every earlier one) has finished.
    void secretWriteFinished(quint64 number);

private:
    SharedPref();
    ~SharedPref() override;

    QCoro::Task<void> open(SharedPrefOptions options);
    void requireOpen() const;
    const QVariant *find(const QString &key) const;
    QCoro::Task<void> store(QString key, QVariant value);
    QCoro::Task<void> persistSecret(QString key, std::optional<QString> value);
    QCoro::Task<void> drainSecretWrites();
    QCoro::Task<void> untilSecretWriteFinished(quint64 number);
    void markCredentialStoreUnavailable(const QString &reason);

    QString settingsFile_;
    std::shared_ptr<CredentialStore> credentials_;
    struct SecretWrite {
        std::shared_ptr<CredentialStore> store;
        QString key;
        std::optional<QString> value; // none: remove
    };
    std::deque<SecretWrite> secretWrites_;
    quint64 secretWritesIssued_ = 0;
    quint64 secretWritesFinished_ = 0;
    bool drainingSecretWrites_ = false;
    // Each waiter is resumed once, when the write it waits for is done. A queued signal wait would be
    // told once per write finished meanwhile, and told again after its coroutine had gone on.
    std::multimap<quint64, Completer<bool>> secretWriteWaiters_;
    std::map<QString, QVariant> values_;
    bool credentialStoreAvailable_ = true;
    QString credentialStoreProblem_;
};
