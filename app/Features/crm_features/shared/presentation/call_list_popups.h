#pragma once

#include "core/utils/completer.h"
#include "core/widgets/overlay_layer.h"

#include <QCoroTask>

// A call list over the whole window, opened from the phone home view: Escape (the back action) closes it and
// with it the list's state holder, so the next opening starts again from page 1.
class CallListPopup : public OverlayLayer {
    Q_OBJECT
public:
    CallListPopup(QWidget *host, QWidget *content);

    QWidget *content() const { return content_; }
    Completer<bool> closed() const { return closed_; }
    void close();
    // The open pop-up over context's window, if any.
    static CallListPopup *openOver(const QWidget *context);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hostResized() override;

private:
    QWidget *content_;
    Completer<bool> closed_;
};

// Each opens its list with a new state holder over context's window and completes when it closes.
QCoro::Task<void> displayMissedCalls(QWidget *context);
QCoro::Task<void> displayOutboundCalls(QWidget *context);
// On a window wider than 900 the desktop answered page in a side panel; otherwise the compact screen.
QCoro::Task<void> displayAnswerdCalls(QWidget *context);
