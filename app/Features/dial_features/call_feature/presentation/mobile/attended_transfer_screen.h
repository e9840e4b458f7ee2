#pragma once

#include "Features/dial_features/dial_panel/logic/transfer_manager.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class ClockTimer;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The page shown while an attended transfer of the call runs: the held call, the consultation call
// and its progress. It follows TransferManager and closes itself once, with "completed", "cancelled"
// or "failed".
class AttendedTransferScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds pollInterval{500};
    static constexpr std::chrono::milliseconds closeDelay{100};

    AttendedTransferScreen(bool isDark, QString targetNumber, std::optional<QString> originalCaller,
                           std::function<void()> onComplete, std::function<void()> onCancel, QWidget *parent = nullptr);

    AttendedTransferState currentState() const { return currentState_; }
    QString statusText() const;
    QPushButton *cancelButton() const { return cancel_; }
    QPushButton *completeButton() const { return complete_; }
    QPushButton *backButton() const { return back_; }
    bool isClosing() const { return isClosing_; }
    // The original call's card says "On hold" (only once its hold was taken).
    bool showsOriginalOnHold() const;

    static QString statusTextOf(AttendedTransferState state);

private:
    void onStateChanged(AttendedTransferState state);
    void checkCurrentSessionState();
    void safeClose(const QString &result);
    void handleCancel();
    void render();

    bool isDark_;
    std::function<void()> onComplete_;
    std::function<void()> onCancel_;
    AttendedTransferState currentState_ = AttendedTransferState::idle;
    bool hasPopped_ = false;
    bool isClosing_ = false;
    QLabel *held_;
    QLabel *status_;
    QPushButton *cancel_;
    QPushButton *complete_;
    QPushButton *back_;
};
