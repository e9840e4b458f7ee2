#include "Features/crm_features/shared/presentation/late_writes.h"

#include "Features/crm_features/shared/data/crm_repo_support.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "core/localization/l10n.h"
#include "core/services/unsaved_writes.h"
#include "core/utils/clock.h"
#include "core/utils/completer.h"
#include "core/utils/cubit.h"
#include "core/utils/print_line.h"
#include "core/utils/run_detached.h"
#include "services/error_log_service.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

namespace crm_section {

namespace {

const QColor waitingBlue(0x3B, 0x82, 0xF6);

// The writes running in window, in its pages and handed over.
int runningIn(const QWidget *window);

// A session ending in its window, from the start of a sign-out to its end: the writes refused meanwhile, and the
// sign-out's wait for those still running. A child of the window.
class SessionEnd : public QObject {
public:
    explicit SessionEnd(QWidget *window) : QObject(window), window_(window) { setObjectName(tag()); }
    ~SessionEnd() override { release(); }

    static QString tag() { return QStringLiteral("sessionEnd"); }

    static SessionEnd *of(const QWidget *within) {
        const QWidget *window = within ? within->window() : nullptr;
        // Not a Q_OBJECT: found by its name, not its class.
        return window ? dynamic_cast<SessionEnd *>(window->findChild<QObject *>(tag(), Qt::FindDirectChildrenOnly))
                      : nullptr;
    }
    static SessionEnd &begin(QWidget *window) {
        SessionEnd *end = of(window);
        return end ? *end : *new SessionEnd(window);
    }

    // A write of the session ended: a refusal is named. A write that went is no longer waited for.
    void ended(const QString &record, const WriteOutcome &outcome) {
        if (!outcome.saved)
            named({record, outcome.text.isEmpty() ? crm::unknownErrorText : outcome.text});
        settleWhenDone();
    }
    void cutOff(const QString &record) {
        named({record, std::nullopt});
        settleWhenDone();
    }

    // Completes once no write runs in the window, or after bound, or when the session ends first.
    Completer<bool> settled(std::chrono::milliseconds bound) {
        release();
        if (bound_)
            bound_->deleteLater();
        settled_ = Completer<bool>();
        bound_ = timers::singleShot(this, bound, [this] { release(); });
        settleWhenDone();
        return *settled_;
    }

    // Those named go to the sign-in screen, after any a sign-out before named since the last sign-in.
    void publish() {
        QList<UnsavedWrite> all = unsavedAtSignOut().value();
        all += named_;
        unsavedAtSignOut().setValue(std::move(all));
    }

private:
    void named(UnsavedWrite write) {
        const QString what = write.refusal.value_or(QStringLiteral("no answer before the sign-out"));
        Json context{{"record", write.record.toStdString()}};
        context["refusal"] = write.refusal ? Json(write.refusal->toStdString()) : Json();
        runDetached(ErrorLogService::instance().log(
            QStringLiteral("[LateWrites] Not saved at sign-out: ") + namedOutcome(write.record, what),
            LogSeverity::warning, LogOptions().withContext(std::move(context))));
        named_ << std::move(write);
    }

    void settleWhenDone() {
        if (settled_ && runningIn(window_) == 0)
            release();
    }

    // The sign-out resumes from the event loop, not from inside the emission that ended the last write.
    void release() {
        if (!settled_)
            return;
        QTimer::singleShot(0, qApp,
                           [settled = *std::exchange(settled_, std::nullopt)]() mutable { settled.complete(true); });
    }

    QWidget *window_;
    QList<UnsavedWrite> named_;
    std::optional<Completer<bool>> settled_;
    QPointer<ClockTimer> bound_;
};

int runningIn(const QWidget *window) {
    int running = 0;
    for (const LateWrites *page : window->findChildren<LateWrites *>())
        running += page->isRunning() ? 1 : 0;
    for (const HandedOverWrite *write : window->findChildren<HandedOverWrite *>())
        running += write->isRunning() ? 1 : 0;
    return running;
}

} // namespace

QString namedOutcome(const QString &record, const QString &text) { return record + QStringLiteral(": ") + text; }

void handOverWrite(CubitBase *cubit, QWidget *host, QString record, WriteOutcomeOf outcome,
                   std::function<void()> reload) {
    new HandedOverWrite(cubit, host, std::move(record), std::move(outcome), std::move(reload));
}

HandedOverWrite::HandedOverWrite(CubitBase *cubit, QWidget *host, QString record, WriteOutcomeOf outcome,
                                 std::function<void()> reload)
    : QObject(host), cubit_(cubit), record_(std::move(record)), outcome_(std::move(outcome)),
      reload_(std::move(reload)) {
    cubit_->setParent(this);
    connect(cubit_, &CubitBase::stateChanged, this, &HandedOverWrite::follow);
}

void HandedOverWrite::moveTo(QWidget *host) {
    setParent(host);
    reload_ = nullptr;
}

void HandedOverWrite::drop() {
    disconnect(cubit_, nullptr, this, nullptr);
    running_ = false;
    reload_ = nullptr;
    cubit_->close();
    deleteLater(); // with the holder
}

void HandedOverWrite::follow() {
    const std::optional<WriteOutcome> ended = outcome_();
    if (!ended)
        return;
    disconnect(cubit_, nullptr, this, nullptr);
    running_ = false;
    auto *host = qobject_cast<QWidget *>(parent());
    // The agent is elsewhere by now, and other outcomes may come while this one is read.
    crm_page::showOwnBar(host, namedOutcome(record_, ended->text.isEmpty() ? crm::unknownErrorText : ended->text),
                         ended->saved);
    cubit_->close();
    if (const std::function<void()> reload = std::move(reload_))
        reload();
    if (SessionEnd *end = SessionEnd::of(host))
        end->ended(record_, *ended);
    deleteLater(); // with the holder; its emission may still be on the stack
}

LateWrites::LateWrites(QWidget *page) : QObject(page) {}

void LateWrites::follow(CubitBase *cubit, std::function<QString()> record, WriteOutcomeOf outcome) {
    cubit_ = cubit;
    record_ = std::move(record);
    outcome_ = std::move(outcome);
    connect(cubit, &CubitBase::stateChanged, this, &LateWrites::followState);
    followState();
}

bool LateWrites::isRunning() const { return cubit_ && !cubit_->isClosed() && outcome_ && !outcome_(); }

void LateWrites::followState() {
    const bool running = isRunning();
    if (running && !running_) {
        running_ = record_(); // as the page names it now: a list's delete no longer names its row once it ends
    } else if (!running && running_) {
        const QString record = *std::exchange(running_, std::nullopt);
        if (SessionEnd *end = SessionEnd::of(qobject_cast<QWidget *>(parent())); end && cubit_ && !cubit_->isClosed())
            end->ended(record, *outcome_());
    }
}

void LateWrites::release() {
    if (cubit_)
        disconnect(cubit_, nullptr, this, nullptr);
    cubit_ = nullptr;
    record_ = nullptr;
    outcome_ = nullptr;
    running_.reset();
}

void LateWrites::reportTo(QWidget *host, std::function<void()> reload) {
    host_ = host;
    reload_ = std::move(reload);
}

bool LateWrites::handOver() {
    if (!host_ || !isRunning())
        return false;
    CubitBase *cubit = cubit_;
    const QString record = running_.value_or(record_());
    const WriteOutcomeOf outcome = outcome_;
    release();
    handOverWrite(cubit, host_, record, outcome, reload_);
    return true;
}

void LateWrites::handOverOrClose() {
    if (!cubit_)
        return;
    // The page may go in the emission that ended its write, before this heard of it: it ended, it was not cut off.
    followState();
    if (handOver())
        return;
    CubitBase *cubit = cubit_;
    const std::optional<QString> cut = running_;
    release();
    cubit->close();
    // Nobody else follows it: a write of a session that ends is named as cut off.
    if (SessionEnd *end = SessionEnd::of(qobject_cast<QWidget *>(parent())); end && cut)
        end->cutOff(*cut);
}

void LateWrites::moveAll(QWidget *within, QWidget *host) {
    if (!within)
        return;
    for (LateWrites *page : within->findChildren<LateWrites *>())
        page->reportTo(host, nullptr);
    for (HandedOverWrite *write : within->findChildren<HandedOverWrite *>())
        write->moveTo(host);
}

void LateWrites::forget(QWidget *host) {
    for (LateWrites *page : host->findChildren<LateWrites *>())
        if (page->host_ == host)
            page->reportTo(nullptr, nullptr);
}

QCoro::Task<void> LateWrites::settleSession(QWidget *window, std::chrono::milliseconds bound) {
    if (!window)
        co_return;
    SessionEnd &end = SessionEnd::begin(window);
    const int running = runningIn(window);
    if (bound <= std::chrono::milliseconds::zero() || running == 0)
        co_return;
    printLine(QStringLiteral("[LateWrites] Waiting up to %1 ms for %2 write(s) still running before signing out")
                  .arg(bound.count())
                  .arg(running));
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(bound).count();
    MessageBarRequest request;
    request.text =
        L10n::text(window, QStringLiteral("Finishing your saves before signing out (%1 seconds at most)").arg(seconds),
                   QStringLiteral("جارٍ إكمال عمليات الحفظ قبل تسجيل الخروج (%1 ثوانٍ على الأكثر)").arg(seconds));
    request.background = waitingBlue;
    request.duration = bound;
    QPointer<QWidget> bar = crm_page::showOwnRequest(window, request);
    QPointer<QWidget> stays(window);
    const Completer<bool> settled = end.settled(bound);
    co_await settled;
    if (bar)
        crm_page::dismissOwnBar(bar);
    if (const int left = stays ? runningIn(stays) : 0; left > 0)
        printLine(QStringLiteral("[LateWrites] Signing out with %1 write(s) still running after %2 ms")
                      .arg(left)
                      .arg(bound.count()));
}

void LateWrites::endSession(QWidget *window) {
    if (!window)
        return;
    SessionEnd &end = SessionEnd::begin(window);
    for (LateWrites *page : window->findChildren<LateWrites *>()) {
        page->reportTo(nullptr, nullptr);
        if (page->running_)
            end.cutOff(*page->running_);
        // Its holder closes with the page, and nothing more of it is named.
        if (page->cubit_)
            disconnect(page->cubit_, nullptr, page, nullptr);
        page->running_.reset();
    }
    for (HandedOverWrite *write : window->findChildren<HandedOverWrite *>()) {
        if (write->isRunning())
            end.cutOff(write->record());
        write->drop();
    }
    crm_page::dismissFootBars(window);
    end.publish();
    delete &end;
}

void LateWrites::keepSession(QWidget *window) {
    if (SessionEnd *end = SessionEnd::of(window))
        delete end;
}

} // namespace crm_section
