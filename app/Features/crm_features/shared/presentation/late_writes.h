#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class CubitBase;
class QWidget;

namespace crm_section {

// How a form page's create or update ended.
struct WriteOutcome {
    bool saved = false;
    QString text; // the success text, or the server's refusal
};

// How a write that has ended reads: its success text, or the refusal.
inline WriteOutcome endedWrite(bool saved, const QString &savedText, const QString &refusal) {
    return WriteOutcome{saved, saved ? savedText : refusal};
}

// Reads a form state holder's write: none while it runs.
using WriteOutcomeOf = std::function<std::optional<WriteOutcome>()>;

// How an outcome reads once the agent has left the page it belongs to, wherever it shows then: its record first,
// named as that page titles it ("Ticket #101"), then what the page would have said.
QString namedOutcome(const QString &record, const QString &text);

// How a list holder's delete ended, read from its state (isDeleting, deleteSuccess, errorMessage): none while it
// runs. refusal words the server's reason for the bar.
template <class ListCubit>
WriteOutcomeOf listDeleteOutcome(const ListCubit *list, QString deletedText,
                                 std::function<QString(const QString &)> refusal) {
    return [list, deletedText = std::move(deletedText), refusal = std::move(refusal)]() -> std::optional<WriteOutcome> {
        const auto &state = list->state();
        if (state.isDeleting)
            return std::nullopt;
        if (state.deleteSuccess)
            return WriteOutcome{true, deletedText};
        return WriteOutcome{false, refusal(state.errorMessage)};
    };
}

// host takes cubit, a form state holder whose write on record still runs after its page went. Once the write ends,
// how it ended shows over host in a bar of its own, named by record, the holder closes and reload runs: a record the
// server stored is never left unseen, and a refusal never goes unread, nor unplaced, nor covered by a later bar.
void handOverWrite(CubitBase *cubit, QWidget *host, QString record, WriteOutcomeOf outcome,
                   std::function<void()> reload);

// A write handed over: a child of the widget that reports it, holding the state holder until the write ends.
class HandedOverWrite : public QObject {
    Q_OBJECT
public:
    HandedOverWrite(CubitBase *cubit, QWidget *host, QString record, WriteOutcomeOf outcome,
                    std::function<void()> reload);

    // Another widget reports it, with nothing to reload: the one that did goes.
    void moveTo(QWidget *host);
    // Nobody is told how it ends: the holder closes now and the write goes with it.
    void drop();
    bool isRunning() const { return running_; }
    const QString &record() const { return record_; }

private:
    void follow();

    CubitBase *cubit_; // a child
    QString record_;
    WriteOutcomeOf outcome_;
    std::function<void()> reload_;
    bool running_ = true;
};

// Where a form page's write that outlives the page reports: the section that opened the page, which then reloads its
// list, and once that section goes too, the section area it sat in. One per page, a child of it.
class LateWrites : public QObject {
    Q_OBJECT
public:
    explicit LateWrites(QWidget *page);

    // The page's writes: cubit, a child of the page, runs them; record names the one running as the page titles it
    // ("Ticket #101"), and outcome reads how it ended. Given once, with the holder.
    void follow(CubitBase *cubit, std::function<QString()> record, WriteOutcomeOf outcome);
    void reportTo(QWidget *host, std::function<void()> reload);
    // At the page's end: true when its write still runs and the host took the holder; else the page closes it.
    bool handOver();
    // At the owner's end: hands the holder over while its write runs, else closes it.
    void handOverOrClose();
    // Whether the page's write runs.
    bool isRunning() const;

    // The pages within (within too) and the writes they handed over report over host from now on, with nothing to
    // reload: within goes, host stays.
    static void moveAll(QWidget *within, QWidget *host);
    // Pages within host that report to it report nowhere from now on: host is going with them.
    static void forget(QWidget *host);

    // A sign-out begins in window: from now on each write of the session refused there is named to the agent when
    // the session ends. Completes once no write runs in window, saying so over it while it waits, or after bound (at
    // once for zero).
    static QCoro::Task<void> settleSession(QWidget *window, std::chrono::milliseconds bound);
    // At sign-out: no write of the session that ends reports in window, which outlives it. Each one still running is
    // cut off; those, and those refused since the sign-out began, are logged and kept for the sign-in screen
    // (unsavedAtSignOut). The pages within report nowhere from now on, the writes they handed over are dropped, and
    // the bars shown there go.
    static void endSession(QWidget *window);
    // The sign-out stopped short: the session goes on in window, and its writes report as before.
    static void keepSession(QWidget *window);

private:
    void followState();
    void release();

    QPointer<QWidget> host_;
    std::function<void()> reload_;
    QPointer<CubitBase> cubit_;
    std::function<QString()> record_;
    WriteOutcomeOf outcome_;
    std::optional<QString> running_; // the record of the write that runs, named as it started; none: none runs
};

} // namespace crm_section
