#pragma once

#include <QImage>
#include <QPointer>
#include <QWidget>

class QKeyEvent;

// A modal layer over the whole main window, above its pages: it follows the window's size, keeps
// the keyboard focus inside itself while shown and hands it back when it closes, and keeps the
// window's shortcuts (the function keys that switch sections) from acting beneath it. It also keeps
// a picture of what lies beneath it, for backdrop blurs.
class OverlayLayer : public QWidget {
    Q_OBJECT
public:
    // The window a view belongs to, which hosts the overlays; nullptr without a view.
    static QWidget *hostOf(const QWidget *context);

    explicit OverlayLayer(QWidget *host);
    ~OverlayLayer() override;

    // What the window shows beneath this layer, blurred with sigma; taken when the layer opens
    // and again after the window changes size.
    QImage blurredBackdrop(qreal sigma);

protected:
    // Gives the keyboard focus back to where it was before the layer opened.
    void restoreFocus();
    virtual void hostResized() {}

    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    void showEvent(QShowEvent *event) override;

private:
    void refreshBackdrop();
    // Whether the key belongs to a view of the layer: a shortcut or an action there, a button's
    // mnemonic, or a caption's mnemonic that moves the focus to its field.
    bool ownsShortcut(const QKeyEvent &key) const;

    QPointer<QWidget> previousFocus_;
    QImage backdrop_;
    QImage blurred_;
    qreal blurredSigma_ = -1;
    bool refreshQueued_ = false;
};

// Renders the host window as it shows beneath below: its background and the child views under
// below in stacking order (all of them when below is nullptr). With an area, only that part of
// the window (the image then starts at the area's top-left corner).
QImage grabBeneath(const QWidget *host, const QWidget *below, QRect area = {});
