/*
 * Draws the buttons of one recording and runs its download or share as a coroutine. A click starts
 * a run, which marks the bar busy, awaits recording_actions, shows a toast where there is
 * something to tell and clears the mark. setBusy() and setProgress() store the state and leave the
 * look of the buttons and the progress bar to refresh(). One busy mark covers both actions, so
 * neither starts while the other runs.
 */
#include "Features/crm_features/shared/presentation/recording_actions_bar.h"

#include "Features/agent_status/presentation/phone_panel_outlines.h"
#include "Features/crm_features/shared/presentation/call_page_parts.h"
#include "Features/crm_features/shared/presentation/recording_actions.h"
#include "core/utils/run_detached.h"
#include "core/widgets/app_toast.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

namespace recording_bar_detail {

const char *const shareOutline =
    R"(<circle cx="18" cy="5.5" r="2.5"/><circle cx="6" cy="12" r="2.5"/><circle cx="18" cy="18.5" r="2.5"/>)"
    R"(<path d="M8.2 10.8l7.6-4.1M8.2 13.2l7.6 4.1"/>)";
const char *const headsetOff = R"(<path d="M4 14v-2a8 8 0 0 1 13.7-5.6M20 12v5.5M4 4l16 16"/>)";

// "Download/…" when the path has that folder, else the file name alone; a path without "/" whole.
QString shortPath(const QString &path) {
    // "/home/u/Download/a.mp3" gives "Download/a.mp3"; "/home/u/Downloads/a.mp3" has no folder of
    // exactly that name and gives "a.mp3".
    const qsizetype download = path.indexOf(QStringLiteral("/Download/"));
    if (download >= 0)
        return path.mid(download + 1);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash >= 0 ? path.mid(slash + 1) : path;
}

} // namespace recording_bar_detail

using namespace recording_bar_detail;

RecordingActionsBar::RecordingActionsBar(std::optional<QString> url, std::function<void()> onListen, QString fileName,
                                         QString subject, QString text, QWidget *parent)
    : QWidget(parent), url_(std::move(url)), onListen_(std::move(onListen)), fileName_(std::move(fileName)),
      subject_(std::move(subject)), text_(std::move(text)) {
    setObjectName(QStringLiteral("recordingActionsBar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    column->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    listen_ = new call_page::ActionButton(hasUrl() ? phone_outline::headphones : headsetOff,
                                          hasUrl() ? QStringLiteral("Listen") : QStringLiteral("No recording"),
                                          call_page::indigo, true, this);
    listen_->setObjectName(QStringLiteral("barListen"));
    save_ = new call_page::SquareButton(phone_outline::download, call_page::green, QStringLiteral("Save"), 40, this);
    save_->setObjectName(QStringLiteral("barSave"));
    share_ = new call_page::SquareButton(shareOutline, call_page::amber, QStringLiteral("Share"), 40, this);
    share_->setObjectName(QStringLiteral("barShare"));
    row->addWidget(listen_, 1);
    row->addWidget(save_);
    row->addWidget(share_);
    column->addLayout(row);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("barProgress"));
    bar_->setTextVisible(false);
    bar_->setFixedHeight(4);
    bar_->hide();
    column->addWidget(bar_);
    connect(listen_, &QAbstractButton::clicked, this, [this] {
        if (onListen_ && hasUrl() && !busy_)
            onListen_();
    });
    connect(save_, &QAbstractButton::clicked, this, [this] { runDetached(runDownload()); });
    connect(share_, &QAbstractButton::clicked, this, [this] { runDetached(runShare()); });
    refresh();
}

QCoro::Task<void> RecordingActionsBar::runDownload() {
    if (!hasUrl() || busy_)
        co_return;
    // Set before the first co_await, so that a second call during the run returns at the check
    // above.
    setBusy(BusyKind::download);
    // The bar can be deleted while the task is suspended. The progress callback and the code after
    // the co_await must look at self before they touch a member.
    QPointer<RecordingActionsBar> self(this);
    auto progress = [self](double value) {
        if (self)
            self->setProgress(value);
    };
    // With this as its context, download() ends without asking for a path when the bar is deleted
    // during the fetch.
    QCoro::Task<kivora::Result<std::optional<QString>>> saving =
        recording_actions::download(this, *url_, fileName_, progress);
    const kivora::Result<std::optional<QString>> outcome = co_await std::move(saving);
    if (!self)
        co_return;
    // Three outcomes: a failure shows its text, a path shows where the file went, and a cancelled
    // dialog (success without a path) shows nothing.
    if (!outcome)
        AppToast::error(this, outcome.error(), QStringLiteral("Download failed"));
    else if (*outcome)
        AppToast::success(this, shortPath(**outcome));
    setBusy(std::nullopt);
}

QCoro::Task<void> RecordingActionsBar::runShare() {
    if (!hasUrl() || busy_)
        co_return;
    setBusy(BusyKind::share);
    QPointer<RecordingActionsBar> self(this);
    auto progress = [self](double value) {
        if (self)
            self->setProgress(value);
    };
    // share() takes no widget, so it runs to its end even when the bar is deleted; only the toast
    // is then left out.
    QCoro::Task<kivora::Result<QString>> sharing =
        recording_actions::share(*url_, progress, subject_, fileName_, text_);
    const kivora::Result<QString> outcome = co_await std::move(sharing);
    if (!self)
        co_return;
    // Success needs no toast, as share() itself opens the folder or fills the clipboard.
    if (!outcome)
        AppToast::error(this, outcome.error(), QStringLiteral("Share failed"));
    setBusy(std::nullopt);
}

void RecordingActionsBar::setBusy(std::optional<BusyKind> kind) {
    busy_ = kind;
    // Back to zero, so that the next run starts indeterminate and not at the last one's value.
    progress_ = 0;
    refresh();
}

void RecordingActionsBar::setProgress(double value) {
    progress_ = std::clamp(value, 0.0, 1.0);
    refresh();
}

void RecordingActionsBar::refresh() {
    // Listen waits for a running save or share too, and stays disabled when no callback was given.
    listen_->setEnabled(hasUrl() && onListen_ && !busy_);
    save_->setEnabled(hasUrl() && !busy_);
    share_->setEnabled(hasUrl() && !busy_);
    // Both are set on each refresh, so the button whose run has ended gets its plain state back.
    save_->setBusy(busy_ == BusyKind::download, QStringLiteral("Save"));
    share_->setBusy(busy_ == BusyKind::share, QStringLiteral("Share"));
    bar_->setVisible(busy_.has_value());
    // A progress of 0.42 shows as 420 of 1000. At zero the empty range 0 to 0 makes Qt show a
    // moving, indeterminate bar.
    if (progress_ > 0) {
        bar_->setRange(0, 1000);
        bar_->setValue(int(progress_ * 1000));
    } else {
        bar_->setRange(0, 0);
    }
    const QColor color = busy_ == BusyKind::share ? call_page::amber : call_page::green;
    bar_->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 2px; }"
                                       "QProgressBar::chunk { background: %2; border-radius: 2px; }")
                            .arg(call_page::tint(color, 0.2).name(QColor::HexArgb), color.name()));
}

void RecordingActionsBar::paintEvent(QPaintEvent *) {
    // Only a bar without a recording gets a background of its own.
    if (hasUrl())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(call_page::Palette::of(this).surfaceBg);
    painter.drawRoundedRect(rect(), 16, 16);
}
