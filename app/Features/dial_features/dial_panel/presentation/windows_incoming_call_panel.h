#pragma once

#include "Features/dial_features/dial_panel/presentation/incoming_caller.h"

#include <QWidget>

#include <functional>

class IncomingCallFallbackCard;
class QVariantAnimation;
class TapControl;

// The card that takes the whole dial panel while a call rings: who calls, Decline and Accept. It
// slides in once (500 ms, ease-out-back) and its rings pulse (1500 ms each way) while it lives. It
// never touches the call: Accept and Decline only run the actions it was given, retried once when
// they throw. Falls back to a plain card when its set-up or its drawing fails. Where the panel is
// short the caller scrolls between the header and the buttons, which stay in sight.
class WindowsIncomingCallPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int slideMs = 500;
    static constexpr int ringMs = 1500;
    static constexpr int hoverMs = 200;

    WindowsIncomingCallPanel(IncomingCaller caller, std::function<void()> onAccept, std::function<void()> onDecline,
                             QWidget *parent = nullptr);
    ~WindowsIncomingCallPanel() override;

    // A rebuild of the dial panel: fresh values, the running slide-in and ring pulse go on.
    void setCaller(IncomingCaller caller, std::function<void()> onAccept, std::function<void()> onDecline);

    const IncomingCaller &caller() const { return caller_; }
    bool isInitialized() const { return initialized_; }
    bool isShowingFallback() const;
    QVariantAnimation *slideAnimation() const { return slide_; }
    QVariantAnimation *ringAnimation() const { return ring_; }
    TapControl *acceptButton() const;
    TapControl *declineButton() const;

    void handleAccept();
    void handleDecline();

    // Called by the main view when drawing it threw: the plain card stands in until the next update.
    void drawingFailed();

    // Those of the card on show.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setUp();
    void placeMain();
    void showFallback(bool shown);
    QWidget *shownPart() const;

    IncomingCaller caller_;
    std::function<void()> onAccept_;
    std::function<void()> onDecline_;
    QVariantAnimation *slide_ = nullptr;
    QVariantAnimation *ring_ = nullptr;
    QWidget *main_ = nullptr;
    IncomingCallFallbackCard *fallback_;
    bool initialized_ = false;
    bool initFailed_ = false;
    bool drawingFailed_ = false;
};
