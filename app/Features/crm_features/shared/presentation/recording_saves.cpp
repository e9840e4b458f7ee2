/*
 * Runs a page's recording downloads side by side, keyed by id. An id stays in the set from before
 * the fetch until its outcome is shown, and changed() follows each change of the set so that
 * buttons can ask isSaving() again.
 */
#include "Features/crm_features/shared/presentation/recording_saves.h"

#include "Features/crm_features/shared/presentation/recording_actions.h"
#include "core/widgets/app_toast.h"

#include <QPointer>
#include <QWidget>

RecordingSaves::RecordingSaves(QWidget *page) : QObject(page), page_(page) {}

QCoro::Task<void> RecordingSaves::save(QString url, QString id, QString suggestedName) {
    if (url.isEmpty() || saving_.contains(id))
        co_return;
    saving_.insert(id);
    Q_EMIT changed();
    // This object is the page's child and goes with it, perhaps during the await.
    QPointer<RecordingSaves> self(this);
    QCoro::Task<kivora::Result<std::optional<QString>>> saving = recording_actions::download(page_, url, suggestedName);
    const kivora::Result<std::optional<QString>> outcome = co_await std::move(saving);
    if (!self)
        co_return;
    if (!outcome)
        AppToast::error(page_, outcome.error(), QStringLiteral("Save failed"));
    else if (*outcome)
        AppToast::success(page_, **outcome);
    saving_.remove(id);
    Q_EMIT changed();
}
