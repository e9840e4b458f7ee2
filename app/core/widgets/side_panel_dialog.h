#pragma once

#include "core/utils/completer.h"
#include "core/widgets/overlay_layer.h"

#include <QCoroTask>

#include <any>
#include <functional>

class ProgressAnimation;
class SidePanelFrame;

// How wide the side panel is, as pure rules of the window's width.
namespace side_panel_layout {

// Wider than 900: a panel at the right edge; otherwise the screen fills the window.
bool showsSidePanel(qreal windowWidth);
// Above 1400 the requested width; above 1100 half the window; otherwise 60 % of it.
qreal panelWidth(qreal windowWidth, qreal requestedWidth);

} // namespace side_panel_layout

// A screen (usually an add or edit form) shown over the window: on a wide window as a panel that
// slides in from the right edge over a dimmed, blurred backdrop, on a narrow one filling the window.
// The form follows the window's width while open. The screen closes it with a result through pop.
class WindowsSidePanelDialog : public OverlayLayer {
    Q_OBJECT
public:
    // Takes ownership of content.
    WindowsSidePanelDialog(QWidget *host, QWidget *content, qreal width, bool barrierDismissible);
    ~WindowsSidePanelDialog() override;

    // The open panel that holds view, or nullptr.
    static WindowsSidePanelDialog *of(const QWidget *view);

    // Closes the panel; the opener's task completes with result. Later calls change nothing.
    void pop(std::any result = {});

    // What the screen answers before a backdrop click or Escape closes the panel: true lets it close. Asked once at
    // a time; without an answer the panel closes at once.
    void setMayDismiss(std::function<QCoro::Task<bool>()> mayDismiss);

    // Puts the keyboard focus on the screen's first field (or the panel itself).
    void focusContent();

    // Completes (on the next turn of the event loop) once the panel is closed, whichever way;
    // empty when it was closed from outside.
    Completer<std::any> closed() const { return closed_; }
    bool isClosing() const { return closing_; }
    bool isSidePanel() const;
    QRect panelGeometry() const;
    QWidget *content() const { return content_; }
    ProgressAnimation *transition() const { return transition_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hostResized() override;

private:
    void layOutFrame();
    void completeLater();
    // A backdrop click or Escape: closes the panel once the screen lets it.
    void dismiss();
    QCoro::Task<void> dismissOnceAllowed();

    QWidget *content_;
    SidePanelFrame *frame_;
    qreal requestedWidth_;
    bool barrierDismissible_;
    bool slides_; // opened as a side panel: slides; opened full-window: fades
    bool closing_ = false;
    bool pressStartedOnBackdrop_ = false;
    std::any result_;
    std::function<QCoro::Task<bool>()> mayDismiss_;
    bool askingToDismiss_ = false;
    Completer<std::any> closed_;
    ProgressAnimation *transition_;
};

// Opens content as a side panel (or full-window on a narrow window) and completes with the value
// the content closed it with, or empty when it was closed from outside (backdrop click, Escape
// when barrierDismissible, the window going away). A click on the backdrop always closes it.
QCoro::Task<std::any> showWindowsSidePanelDialog(QWidget *content, QWidget *context, qreal width,
                                                 bool barrierDismissible = true);
