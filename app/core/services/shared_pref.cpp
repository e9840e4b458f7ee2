#include "core/services/shared_pref.h"

#include "core/services/credential_store.h"
#include "core/utils/off_thread.h"
#include "core/utils/print_line.h"

#include "libs/base/private_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

const std::array<QString, 4> secretKeys{QStringLiteral("accessToken"), QStringLiteral("loginPassword"),
                                        QStringLiteral("sipPassword"), QStringLiteral("savedUsers")};

// One INI group per kind keeps the kind across restarts ("true" the text stays a text).
const QString textGroup = QStringLiteral("text");
const QString boolGroup = QStringLiteral("bool");
const QString intGroup = QStringLiteral("int");

const QString &groupOf(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return boolGroup;
    case QMetaType::LongLong:
        return intGroup;
    default:
        return textGroup;
    }
}

QVariant typed(const QString &group, const QVariant &stored) {
    if (group == boolGroup)
        return stored.toString() == QLatin1String("true");
    if (group == intGroup)
        return stored.toString().toLongLong();
    return stored.toString();
}

// One change of the plain file, made on the worker in the order the values changed.
struct FileEdit {
    enum class Kind { set, remove, clear };
    Kind kind;
    QString key;
    QVariant value;
};

void apply(QSettings &settings, const FileEdit &edit) {
    if (edit.kind == FileEdit::Kind::clear) {
        settings.clear();
        return;
    }
    for (const QString &group : {textGroup, boolGroup, intGroup})
        settings.remove(group + QLatin1Char('/') + edit.key);
    if (edit.kind == FileEdit::Kind::remove)
        return;
    const QString &group = groupOf(edit.value);
    settings.setValue(group + QLatin1Char('/') + edit.key,
                      group == boolGroup
                          ? QVariant(edit.value.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                          : edit.value);
}

// Edits waiting for the worker. Those that pile up while it syncs the file reach the disk together.
struct QueuedFileEdits {
    QMutex mutex;
    std::vector<std::pair<QString, FileEdit>> edits; // the file, the edit
    bool writerQueued = false;
};

QueuedFileEdits &queuedFileEdits() {
    static QueuedFileEdits *const queued = new QueuedFileEdits; // the worker may use it until the process ends
    return *queued;
}

// On the worker: every queued edit, file by file in order, each file synced once.
void writeQueuedFileEdits() {
    std::vector<std::pair<QString, FileEdit>> edits;
    {
        const QMutexLocker lock(&queuedFileEdits().mutex);
        edits.swap(queuedFileEdits().edits);
        queuedFileEdits().writerQueued = false;
    }
    for (auto first = edits.begin(); first != edits.end();) {
        const QString file = first->first;
        const auto last = std::find_if(first, edits.end(), [&file](const auto &edit) { return edit.first != file; });
        // A folder removed under the store (a finished test's, or by hand) is not made again with the umask's
        // mode; the store makes it afresh when it is opened.
        if (QFileInfo(QFileInfo(file).absolutePath()).isDir()) {
            QSettings settings(file, QSettings::IniFormat);
            for (auto edit = first; edit != last; ++edit)
                apply(settings, edit->second);
            settings.sync();
            // A new file is written aside and renamed into place with the umask's mode.
            kivora::private_files::tighten(file);
        }
        first = last;
    }
}

void queueFileEdit(const QString &file, FileEdit edit) {
    const QMutexLocker lock(&queuedFileEdits().mutex);
    queuedFileEdits().edits.emplace_back(file, std::move(edit));
    if (!std::exchange(queuedFileEdits().writerQueued, true))
        offThreadPool().start(writeQueuedFileEdits);
}

// Edits still on the worker reach the file before the process ends: when the application quits, and at the
// latest when it is destroyed.
void finishFileEdits() { offThreadPool().waitForDone(); }

void finishFileEditsBeforeExit() {
    static bool registered = false;
    if (registered || !QCoreApplication::instance())
        return;
    registered = true;
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, QCoreApplication::instance(),
                     finishFileEdits);
    qAddPostRoutine(finishFileEdits);
}

QString defaultSettingsFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/kivora/preferences.ini");
}

} // namespace

SharedPref::SharedPref() = default;
SharedPref::~SharedPref() = default;

SharedPref &SharedPref::preferences() {
    // Lives until the process ends; pending secret writes may still be running at exit.
    static auto *instance = new SharedPref;
    return *instance;
}

bool SharedPref::isSecretKey(const QString &key) {
    return std::find(secretKeys.begin(), secretKeys.end(), key) != secretKeys.end();
}

QCoro::Task<void> SharedPref::init(SharedPrefOptions options) {
    QCoro::Task<void> opening = preferences().open(std::move(options));
    co_await std::move(opening);
}

QCoro::Task<void> SharedPref::open(SharedPrefOptions options) {
    const QString file = options.settingsFile.isEmpty() ? defaultSettingsFile() : options.settingsFile;
    // The file holds the tenant, the e-mail, the extension and the server addresses: owner-only,
    // also when an older version left it readable.
    const QString folder = QFileInfo(file).absolutePath();
    kivora::private_files::makeFolder(folder);
    kivora::private_files::tighten(folder);
    kivora::private_files::tighten(file);
    // Edits still queued for the file land before it is read.
    QCoro::Task<bool> earlierEdits = runOffThread([] { return true; });
    co_await std::move(earlierEdits);
    QSettings settings(file, QSettings::IniFormat);
    auto credentials = std::make_shared<CredentialStore>(
        options.credentialService.isEmpty() ? QStringLiteral("com.mordavin.kivora") : options.credentialService);

    std::map<QString, QVariant> values;
    for (const QString &group : {textGroup, boolGroup, intGroup}) {
        settings.beginGroup(group);
        for (const QString &key : settings.childKeys()) {
            if (!isSecretKey(key)) // never trust a secret that somehow reached the plain file
                values[key] = typed(group, settings.value(key));
        }
        settings.endGroup();
    }

    credentialStoreAvailable_ = true;
    credentialStoreProblem_.clear();
    for (const QString &key : secretKeys) {
        try {
            QCoro::Task<std::optional<QString>> reading = credentials->read(key);
            if (auto value = co_await std::move(reading))
                values[key] = *value;
        } catch (const CredentialStoreError &error) {
            markCredentialStoreUnavailable(QString::fromStdString(error.what()));
            break;
        }
    }

    settingsFile_ = file;
    finishFileEditsBeforeExit();
    credentials_ = std::move(credentials);
    values_ = std::move(values);
    Q_EMIT changed(QString());
}

QString SharedPref::settingsFile() const { return settingsFile_; }

void SharedPref::requireOpen() const {
    if (!isOpen())
        throw PreferenceError("the preference store is not open");
}

const QVariant *SharedPref::find(const QString &key) const {
    requireOpen();
    const auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

std::optional<QString> SharedPref::getString(const QString &key) const {
    const QVariant *value = find(key);
    if (!value)
        return std::nullopt;
    if (value->typeId() != QMetaType::QString)
        throw PreferenceError("preference " + key.toStdString() + " does not hold text");
    return value->toString();
}

bool SharedPref::flagOrOff(const QString &key) const {
    try {
        return getBool(key);
    } catch (const PreferenceError &) {
        return false;
    }
}

bool SharedPref::getBool(const QString &key) const {
    const QVariant *value = find(key);
    if (!value)
        return false;
    if (value->typeId() != QMetaType::Bool)
        throw PreferenceError("preference " + key.toStdString() + " does not hold a boolean");
    return value->toBool();
}

std::optional<int64_t> SharedPref::getInt(const QString &key) const {
    const QVariant *value = find(key);
    if (!value)
        return std::nullopt;
    if (value->typeId() != QMetaType::LongLong)
        throw PreferenceError("preference " + key.toStdString() + " does not hold an integer");
    return value->toLongLong();
}

bool SharedPref::containPreference(const QString &key) const { return find(key) != nullptr; }

QCoro::Task<void> SharedPref::setString(const QString &key, const QString &value) { return store(key, value); }

QCoro::Task<void> SharedPref::setBool(const QString &key, bool value) { return store(key, value); }

QCoro::Task<void> SharedPref::setInt(const QString &key, int64_t value) {
    return store(key, QVariant::fromValue<qlonglong>(value));
}

QCoro::Task<void> SharedPref::store(QString key, QVariant value) {
    requireOpen();
    if (isSecretKey(key)) {
        const QString text = value.toString();
        values_[key] = text;
        Q_EMIT changed(key);
        QCoro::Task<void> persisting = persistSecret(key, text);
        co_await std::move(persisting);
        co_return;
    }
    values_[key] = value;
    queueFileEdit(settingsFile_, FileEdit{FileEdit::Kind::set, key, std::move(value)});
    Q_EMIT changed(key);
}

QCoro::Task<void> SharedPref::removePreference(const QString &key) {
    requireOpen();
    values_.erase(key);
    Q_EMIT changed(key);
    if (isSecretKey(key)) {
        QCoro::Task<void> persisting = persistSecret(key, std::nullopt);
        co_await std::move(persisting);
        co_return;
    }
    queueFileEdit(settingsFile_, FileEdit{FileEdit::Kind::remove, key, {}});
}

QCoro::Task<void> SharedPref::clearPreferences() {
    requireOpen();
    values_.clear();
    queueFileEdit(settingsFile_, FileEdit{FileEdit::Kind::clear, {}, {}});
    Q_EMIT changed(QString());
    for (const QString &key : secretKeys) {
        QCoro::Task<void> persisting = persistSecret(key, std::nullopt);
        co_await std::move(persisting);
    }
}

QCoro::Task<void> SharedPref::flush() {
    // The worker takes its jobs in order: this one ends after every file edit issued before it.
    QCoro::Task<bool> fileWritten = runOffThread([] { return true; });
    QCoro::Task<void> finishing = untilSecretWriteFinished(secretWritesIssued_);
    co_await std::move(finishing);
    co_await std::move(fileWritten);
}

QCoro::Task<void> SharedPref::untilSecretWriteFinished(quint64 number) {
    if (secretWritesFinished_ >= number)
        co_return;
    Completer<bool> finished;
    secretWriteWaiters_.emplace(number, finished);
    co_await finished;
}

QCoro::Task<void> SharedPref::persistSecret(QString key, std::optional<QString> value) {
    // Secret writes reach the credential store one after another, in call order.
    secretWrites_.push_back(SecretWrite{credentials_, std::move(key), std::move(value)});
    const quint64 number = ++secretWritesIssued_;
    if (!drainingSecretWrites_)
        drainSecretWrites();
    QCoro::Task<void> finishing = untilSecretWriteFinished(number);
    co_await std::move(finishing);
}

QCoro::Task<void> SharedPref::drainSecretWrites() {
    drainingSecretWrites_ = true;
    while (!secretWrites_.empty()) {
        const SecretWrite write = secretWrites_.front();
        secretWrites_.pop_front();
        std::optional<QString> failure;
        if (credentialStoreAvailable_) {
            try {
                QCoro::Task<void> pending =
                    write.value ? write.store->write(write.key, *write.value) : write.store->remove(write.key);
                co_await std::move(pending);
            } catch (const CredentialStoreError &error) {
                failure = QString::fromStdString(error.what());
            }
        }
        if (failure)
            markCredentialStoreUnavailable(*failure);
        ++secretWritesFinished_;
        while (!secretWriteWaiters_.empty() && secretWriteWaiters_.begin()->first <= secretWritesFinished_) {
            Completer<bool> waiter = secretWriteWaiters_.begin()->second;
            secretWriteWaiters_.erase(secretWriteWaiters_.begin());
            waiter.complete(true);
        }
        Q_EMIT secretWriteFinished(secretWritesFinished_);
    }
    drainingSecretWrites_ = false;
}

void SharedPref::markCredentialStoreUnavailable(const QString &reason) {
    if (!credentialStoreAvailable_)
        return;
    credentialStoreAvailable_ = false;
    credentialStoreProblem_ = reason;
    printLine(QStringLiteral("[SharedPref] Credential store unavailable; secrets are kept for this run only: ") +
              reason);
    Q_EMIT credentialStoreUnavailable(reason);
}
