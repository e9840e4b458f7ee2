#pragma once

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QProgressBar;
namespace call_page {
class ActionButton;
class SquareButton;
} // namespace call_page

// Listen / Save / Share of one call recording, at the foot of an opened compact call row. One action at a
// time: Save and Share are disabled while either runs, with a thin progress bar (indeterminate until the size
// is known). Failures show in an error toast; a save shows where it went.
class RecordingActionsBar : public QWidget {
public:
    enum class BusyKind { download, share };

    RecordingActionsBar(std::optional<QString> url, std::function<void()> onListen, QString fileName, QString subject,
                        QString text, QWidget *parent = nullptr);

    bool hasUrl() const { return url_ && !url_->isEmpty(); }
    std::optional<BusyKind> busyKind() const { return busy_; }
    double progress() const { return progress_; }
    call_page::ActionButton *listenButton() const { return listen_; }
    call_page::SquareButton *saveButton() const { return save_; }
    call_page::SquareButton *shareButton() const { return share_; }
    QProgressBar *progressBar() const { return bar_; }

    QCoro::Task<void> runDownload();
    QCoro::Task<void> runShare();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setBusy(std::optional<BusyKind> kind);
    void setProgress(double value);
    void refresh();

    std::optional<QString> url_;
    std::function<void()> onListen_;
    QString fileName_;
    QString subject_;
    QString text_;
    std::optional<BusyKind> busy_;
    double progress_ = 0;
    call_page::ActionButton *listen_;
    call_page::SquareButton *save_;
    call_page::SquareButton *share_;
    QProgressBar *bar_;
};
