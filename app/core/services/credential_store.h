#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

// Thrown when the operating system's credential store cannot be reached or refuses.
class CredentialStoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Secrets in the per-user credential store (Secret Service through QtKeychain), one text per key under
// one service name. Never falls back to a plain-text file.
class CredentialStore {
public:
    explicit CredentialStore(QString service) : service_(std::move(service)) {}

    const QString &service() const { return service_; }

    // nullopt when the key holds nothing; CredentialStoreError when the store is unavailable.
    QCoro::Task<std::optional<QString>> read(QString key);
    QCoro::Task<void> write(QString key, QString value);
    // Removing a key that holds nothing is not an error.
    QCoro::Task<void> remove(QString key);

private:
    QString service_;
};
