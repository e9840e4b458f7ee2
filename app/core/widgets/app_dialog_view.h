#pragma once

#include "core/utils/completer.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/overlay_layer.h"

#include <functional>

class ProgressAnimation;

// The dialog's single button: a pill of the accent colour that lifts under the pointer and sinks
// while pressed, both changes animated.
class DialogButtonLook : public QObject {
    Q_OBJECT
public:
    explicit DialogButtonLook(QWidget *view);

    bool hovered() const { return hovered_; }
    bool pressed() const { return pressed_; }
    void setHovered(bool hovered);
    void setPressed(bool pressed);

    void paint(QPainter &painter, const QRectF &rect, const QString &text, const QColor &accent,
               const QFont &font) const;

private:
    bool hovered_ = false;
    bool pressed_ = false;
    ProgressAnimation *hover_;
    ProgressAnimation *press_;
};

// The open message dialog: backdrop and card, painted over the whole window.
class AppDialogView : public OverlayLayer {
    Q_OBJECT
public:
    AppDialogView(QWidget *host, AppDialogType type, QString title, QString message, QString buttonText,
                  std::function<void()> onConfirm);
    ~AppDialogView() override;

    // Completes (on the next turn of the event loop) once the dialog is closed, whichever way.
    Completer<bool> closed() const { return closed_; }
    bool isClosing() const { return closing_; }

    // The button: closes the dialog, then runs the confirm action.
    void pressButton();
    // A click beside the card or Escape: closes without the confirm action.
    void dismiss();

    QRectF cardRect() const;
    QRectF buttonRect() const;
    ProgressAnimation *transition() const { return transition_; }
    ProgressAnimation *iconAnimation() const { return icon_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hostResized() override { update(); }

private:
    struct CardLayout {
        QRectF card;
        QRectF icon;
        QRectF title;
        QRectF message;
        QRectF button;
    };

    CardLayout layOut() const;
    void close(bool confirm);
    void completeLater();
    void paintIcon(QPainter &painter, const QRectF &box) const;

    DialogConfig config_;
    QString title_;
    QString message_;
    QString buttonText_;
    std::function<void()> onConfirm_;
    Completer<bool> closed_;
    bool closing_ = false;
    bool pressStartedOnBarrier_ = false;
    ProgressAnimation *transition_;
    ProgressAnimation *icon_;
    DialogButtonLook *button_;
};
