#pragma once

#include "Features/dial_features/dial_panel/logic/transfer_manager.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class ClockTimer;
class QLabel;
class QVariantAnimation;
class TransferActionButton;
class TransferStateBadge;

// Covers the dial panel while an attended transfer started there runs: the consultation's state
// from the TransferManager (its stream, and a poll of its session every 500 ms for a missed state),
// the target, the consultation's duration once connected, the held caller, and Complete and Cancel,
// of which only one can ever be pressed. A failed completion keeps the overlay with Cancel, since
// the caller is still on hold; the overlay closes once the manager is idle. Where the panel is short
// the transfer's state scrolls above the two buttons, which stay in sight.
class AttendedTransferOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds pollInterval{500};
    static constexpr std::chrono::milliseconds failureCloseDelay{500};

    AttendedTransferOverlay(bool isDark, QString targetNumber, std::optional<QString> originalCaller,
                            std::function<void()> onComplete, std::function<void()> onCancel,
                            QWidget *parent = nullptr);
    ~AttendedTransferOverlay() override;

    AttendedTransferState currentState() const { return currentState_; }
    QString statusMessage() const { return statusMessage_; }
    QString durationText() const;
    bool canComplete() const;
    bool canCancel() const;
    TransferActionButton *completeButton() const { return complete_; }
    // Whether the far end has taken the hold of the original call (the panel's confirmed hold); until
    // then the overlay says nothing about hold.
    void setOriginalOnHold(bool held);
    bool showsOnHold() const;
    TransferActionButton *cancelButton() const { return cancel_; }

    void handleComplete();
    void handleCancel();

    static QString formatDuration(int seconds);

    // Those of its content.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void handleStateChange(AttendedTransferState state);
    void checkCurrentSessionState();
    void startDurationTimer();
    void stopDurationTimer();
    void closeOnce();
    void render();
    QString statusMessageFor(AttendedTransferState state) const;

    bool isDark_;
    QString targetNumber_;
    std::optional<QString> originalCaller_;
    std::function<void()> onComplete_;
    std::function<void()> onCancel_;

    AttendedTransferState currentState_ = AttendedTransferState::holdingOriginal;
    QString statusMessage_;
    int durationSeconds_ = 0;
    bool sawState_ = false;
    bool isProcessing_ = false;
    bool isClosing_ = false;
    bool originalOnHold_ = false;
    QPointer<ClockTimer> durationTimer_;
    QPointer<ClockTimer> stateCheckTimer_;
    QVariantAnimation *pulse_ = nullptr;
    QVariantAnimation *slide_ = nullptr;

    QWidget *content_;
    TransferStateBadge *badge_;
    QLabel *number_;
    QLabel *status_;
    QLabel *timerChip_;
    QLabel *pauseIcon_;
    QLabel *holdLabel_;
    QLabel *holdName_;
    TransferActionButton *cancel_;
    TransferActionButton *complete_;
};

// A large card button of the overlay: an icon in a circle, a label and a second line.
class TransferActionButton : public QWidget {
    Q_OBJECT
public:
    TransferActionButton(QString label, QString detail, QColor color, bool isDark, std::function<void()> onTap,
                         QWidget *parent = nullptr);
    void setActive(bool active);
    bool isActive() const { return active_; }
    // As a click does.
    void press();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString label_;
    QString detail_;
    QColor color_;
    bool isDark_;
    bool active_ = false;
    std::function<void()> onTap_;
};
