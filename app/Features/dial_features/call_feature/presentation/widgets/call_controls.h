#pragma once

#include "Features/dial_features/call_feature/logic/call_screen_rules.h"

#include <QAbstractButton>
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
template <typename T>
class ValueNotifier;

// The pictures of the call screen's controls.
enum class CallIcon {
    call,
    callEnd,
    mic,
    micOff,
    dialpad,
    speakerOn,
    speakerOff,
    pause,
    play,
    forward,
    bookmark,
    personAdd,
    person,
    minimize,
    keyboardHide,
    phoneOff
};

void paintCallIcon(QPainter &painter, const QRectF &rect, CallIcon icon, const QColor &color);

// A round control with its picture and an optional label under it. Without an action it is disabled
// and drawn faint.
class CallActionButton : public QAbstractButton {
public:
    struct Look {
        QColor background = QColor(255, 255, 255, 51);
        QColor iconColor = Qt::white;
        int size = 64;
        int iconSize = 32;
        int labelGap = 8;
        int labelPointSize = 14;
    };

    CallActionButton(CallIcon icon, const QString &label, std::function<void()> onPressed, Look look,
                     QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QString label() const { return label_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    CallIcon icon_;
    QString label_;
    Look look_;
};

// The caller's picture, identity and status line; the line follows the running duration.
class CallerInfoWidget : public QWidget {
public:
    explicit CallerInfoWidget(QWidget *parent = nullptr);

    void update(const std::optional<QString> &remoteIdentity, bool hold, kivora::sip::CallState state,
                const QString &direction, const ValueNotifier<QString> *duration);
    QString statusText() const;

private:
    void showLine();

    QLabel *identity_;
    QLabel *status_;
    QPointer<const QObject> durationSource_;
    QPointer<const ValueNotifier<QString>> duration_;
    QString fixedLine_; // empty: the duration
    bool hold_ = false;
};

// The DTMF keypad: a key hands its digit on once its 100 ms press has played.
class NumpadWidget : public QWidget {
public:
    NumpadWidget(std::function<void(const QString &)> onDigitPressed, std::function<void()> onHide,
                 QWidget *parent = nullptr);

    // The key as a user presses it.
    void pressKey(const QString &key);
    QString pressedKey() const { return pressedKey_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::function<void(const QString &)> onDigit_;
    std::function<void()> onHide_;
    QString pressedKey_;
};

// What a button set needs: the call's look and the screen's actions.
struct CallButtonsInput {
    kivora::sip::CallState callState = kivora::sip::CallState::None;
    QString direction;
    bool hold = false;
    bool audioMuted = false;
    bool speakerOn = false;
    bool canCreateCallLog = false;
    bool canCreateLead = false;
    bool desktopLayout = false; // the compact sets of the desktop layout
    bool compact = false;       // desktop layout on a short page
    std::function<void()> onHangup, onAccept, onMute, onKeypad, onSpeaker, onCallLog, onLead, onHold, onTransfer,
        onCallEnded;
};

// The controls under the caller block, chosen by call state and direction.
class CallButtonsWidget : public QWidget {
public:
    explicit CallButtonsWidget(const CallButtonsInput &input, QWidget *parent = nullptr);
    call_screen::ButtonSet shownSet() const { return set_; }

private:
    call_screen::ButtonSet set_;
};
