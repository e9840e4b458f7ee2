#pragma once

#include <QWidget>

class ClockTimer;
class QLabel;
class QLineEdit;
class RichtextButtonWidget;

// The page of "/verification": the 4-digit code and a 30-second wait before a new code may be asked for.
// No code request or check exists, so "Verify" and the resend action change nothing.
class VerificationView : public QWidget {
public:
    static constexpr int waitSeconds = 30;

    explicit VerificationView(QWidget *parent = nullptr);

    int secondsLeft() const { return secondsLeft_; }
    QString countdownText() const;
    bool timerRunning() const;
    QLineEdit *code() const { return code_; }
    RichtextButtonWidget *resendButton() const { return resend_; }

private:
    void tick();
    void render();

    QLineEdit *code_;
    QLabel *countdown_;
    RichtextButtonWidget *resend_;
    ClockTimer *timer_;
    int secondsLeft_ = waitSeconds;
};
