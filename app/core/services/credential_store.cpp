#include "core/services/credential_store.h"

#include <qt6keychain/keychain.h>

#include <QCoroSignal>
#include <QCoroTimer>

namespace {

// Runs a prepared job to its end. The keychain library still uses the job after announcing that it
// finished, so the job is neither touched nor deleted until that call has returned to the event loop.
QCoro::Task<void> runJob(QKeychain::Job *job, QString key, bool missingIsFine) {
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    job->start();
    co_await qCoro(job, &QKeychain::Job::finished);
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    job->deleteLater();
    const QKeychain::Error error = job->error();
    if (error == QKeychain::NoError || (missingIsFine && error == QKeychain::EntryNotFound))
        co_return;
    throw CredentialStoreError(job->errorString().toStdString());
}

} // namespace

QCoro::Task<std::optional<QString>> CredentialStore::read(QString key) {
    auto *job = new QKeychain::ReadPasswordJob(service_);
    QCoro::Task<void> running = runJob(job, key, true);
    co_await std::move(running);
    // Deleted later: still alive here.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    co_return job->textData();
}

QCoro::Task<void> CredentialStore::write(QString key, QString value) {
    auto *job = new QKeychain::WritePasswordJob(service_);
    job->setTextData(value);
    QCoro::Task<void> running = runJob(job, key, false);
    co_await std::move(running);
}

QCoro::Task<void> CredentialStore::remove(QString key) {
    QCoro::Task<void> running = runJob(new QKeychain::DeletePasswordJob(service_), key, true);
    co_await std::move(running);
}
