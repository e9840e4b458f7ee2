#include "Features/crm_features/shared/presentation/late_writes.h"

#include "Features/crm_features/shared/data/crm_repo_support.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "core/utils/cubit.h"

#include <QWidget>

namespace crm_section {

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
    reload_ = nullptr;
    cubit_->close();
    deleteLater(); // with the holder
}

void HandedOverWrite::follow() {
    const std::optional<WriteOutcome> ended = outcome_();
    if (!ended)
        return;
    disconnect(cubit_, nullptr, this, nullptr);
    // The agent is elsewhere by now, and other outcomes may come while this one is read.
    crm_page::showOwnBar(qobject_cast<QWidget *>(parent()),
                         namedOutcome(record_, ended->text.isEmpty() ? crm::unknownErrorText : ended->text),
                         ended->saved);
    cubit_->close();
    if (const std::function<void()> reload = std::move(reload_))
        reload();
    deleteLater(); // with the holder; its emission may still be on the stack
}

LateWrites::LateWrites(QWidget *page) : QObject(page) {}

void LateWrites::reportTo(QWidget *host, std::function<void()> reload) {
    host_ = host;
    reload_ = std::move(reload);
}

bool LateWrites::handOver(CubitBase *cubit, const QString &record, const WriteOutcomeOf &outcome) {
    if (!host_ || outcome())
        return false;
    handOverWrite(cubit, host_, record, outcome, reload_);
    return true;
}

void LateWrites::handOverOrClose(CubitBase *cubit, const QString &record, const WriteOutcomeOf &outcome) {
    if (!handOver(cubit, record, outcome))
        cubit->close();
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

void LateWrites::endSession(QWidget *window) {
    if (!window)
        return;
    for (LateWrites *page : window->findChildren<LateWrites *>())
        page->reportTo(nullptr, nullptr);
    for (HandedOverWrite *write : window->findChildren<HandedOverWrite *>())
        write->drop();
    crm_page::dismissFootBars(window);
}

} // namespace crm_section
