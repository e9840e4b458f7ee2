/*
 * Shows a screen over its host window, as a right-hand panel that slides in or as a full-window
 * view that fades in. One transition value drives it: each change runs layOutFrame, which moves or
 * fades the frame and repaints the backdrop to match. Closing goes through pop, which stores the
 * result, queues its delivery and plays the transition backwards; the widget deletes itself when
 * that ends. Backdrop clicks and Escape reach pop through dismiss, which may first ask the screen.
 * The opener waits on a completer of its own, so it does not depend on the widget's lifetime.
 */
#include "core/widgets/side_panel_dialog.h"

#include "core/theme/active_theme.h"
#include "core/theme/c_colors.h"
#include "core/utils/run_detached.h"
#include "core/widgets/animation_curves.h"
#include "core/widgets/find_above.h"
#include "core/widgets/overlay_theme.h"
#include "core/widgets/progress_animation.h"
#include "core/widgets/soft_shadow.h"

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

// Shared by the frame's shape and its painted shadows, so that the two outlines agree.
constexpr qreal panelRadius = 24;

QPainterPath panelShape(const QRectF &rect) {
    // Rounded on the left, square on the right, whatever the reading direction.
    QPainterPath path;
    // Capped at half the width so the curves cannot run past the right edge: a 30-wide rectangle
    // gets 15 instead of 24.
    const qreal r = std::min(panelRadius, rect.width() / 2);
    path.moveTo(rect.right(), rect.top());
    path.lineTo(rect.right(), rect.bottom());
    path.lineTo(rect.left() + r, rect.bottom());
    // The control point sits on the square corner itself, which bends the line from the bottom
    // edge into the left one.
    path.quadTo(rect.left(), rect.bottom(), rect.left(), rect.bottom() - r);
    path.lineTo(rect.left(), rect.top() + r);
    path.quadTo(rect.left(), rect.top(), rect.left() + r, rect.top());
    path.closeSubpath();
    return path;
}

} // namespace

namespace side_panel_layout {

// The bound is exclusive: a window exactly 900 wide is still filled.
bool showsSidePanel(qreal windowWidth) { return windowWidth > 900; }

// Both bounds are exclusive too. 1400 gives 700 and 1101 gives 550.5, while 1100 falls to the last
// rule and gives 660, so the panel does not grow steadily with the window.
qreal panelWidth(qreal windowWidth, qreal requestedWidth) {
    if (windowWidth > 1400)
        return requestedWidth;
    if (windowWidth > 1100)
        return windowWidth / 2;
    return windowWidth * 0.6;
}

} // namespace side_panel_layout

// The panel's surface: holds the content, clipped to the panel's shape, and keeps clicks on it
// from reaching the backdrop.
class SidePanelFrame : public QWidget {
public:
    explicit SidePanelFrame(QWidget *parent) : QWidget(parent) {
        setObjectName(QStringLiteral("SidePanelFrame"));
        layout_ = new QVBoxLayout(this);
        layout_->setContentsMargins(0, 0, 0, 0);
        layout_->setSpacing(0);
    }

    // The layout reparents content to the frame, which from then on destroys it.
    void setContent(QWidget *content) { layout_->addWidget(content); }

    // The mask is cut from the frame's present rectangle, so this has to run again after each
    // change of size; resizeEvent and layOutFrame both see to that. Full-window form needs no
    // mask, and a leftover one would keep the corners cut off.
    void setForm(bool sidePanel) {
        sidePanel_ = sidePanel;
        if (sidePanel)
            setMask(QRegion(panelShape(QRectF(rect())).toFillPolygon().toPolygon()));
        else
            clearMask();
        update();
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        setForm(sidePanel_);
    }

    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const ThemeData &theme = ActiveTheme::of(this);
        if (!sidePanel_) {
            painter.fillRect(rect(), theme.colorScheme.surface);
            return;
        }
        // Filled with antialiasing along the same shape as the mask, whose own edge is made of
        // whole pixels.
        painter.fillPath(panelShape(QRectF(rect())), theme.isDark() ? QColor(0x0F, 0x17, 0x2A) : QColor(Qt::white));
    }

    // An unaccepted mouse event would travel on to the parent, the dialog, which handles presses
    // and releases as backdrop clicks.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }

private:
    QVBoxLayout *layout_;
    bool sidePanel_ = true;
};

// slides_ is settled here from the host's width and keeps the kind of animation for the dialog's
// whole life, even if a resize later changes the panel's form. It is declared before transition_,
// whose duration depends on it.
WindowsSidePanelDialog::WindowsSidePanelDialog(QWidget *host, QWidget *content, qreal width, bool barrierDismissible)
    : OverlayLayer(host), content_(content), frame_(new SidePanelFrame(this)), requestedWidth_(width),
      barrierDismissible_(barrierDismissible), slides_(side_panel_layout::showsSidePanel(host->width())),
      transition_(new ProgressAnimation(slides_ ? 300ms : 150ms, this)) {
    setObjectName(QStringLiteral("WindowsSidePanelDialog"));
    setAccessibleName(QStringLiteral("Dismiss"));
    frame_->setContent(content_);
    content_->show();
    connect(transition_, &ProgressAnimation::valueChanged, this, &WindowsSidePanelDialog::layOutFrame);
    connect(transition_, &ProgressAnimation::statusChanged, this, [this](ProgressAnimation::Status status) {
        // The opacity effect is dropped once the fade-in is done, so the open screen is painted
        // directly; Qt deletes the old effect.
        if (!slides_ && status == ProgressAnimation::Status::completed)
            frame_->setGraphicsEffect(nullptr);
        // Reaching the start counts as the end only after pop has set closing_.
        if (closing_ && status == ProgressAnimation::Status::dismissed)
            deleteLater();
    });
    if (!slides_)
        frame_->setGraphicsEffect(new QGraphicsOpacityEffect(frame_));
    // Places the frame for the transition's starting value before it begins to run.
    layOutFrame();
    transition_->forward();
}

// Covers a panel destroyed without pop, for instance along with its host: the opener then resumes
// with an empty result.
WindowsSidePanelDialog::~WindowsSidePanelDialog() { completeLater(); }

WindowsSidePanelDialog *WindowsSidePanelDialog::of(const QWidget *view) {
    return findAbove<WindowsSidePanelDialog>(view);
}

bool WindowsSidePanelDialog::isSidePanel() const { return side_panel_layout::showsSidePanel(width()); }

// The place at rest, without the slide's offset. With a requested width of 600, a window 1500 wide
// gives x = 900; one 1200 wide ignores the request and gives half, x = 600.
QRect WindowsSidePanelDialog::panelGeometry() const {
    if (!isSidePanel())
        return rect();
    const int panel = int(std::lround(side_panel_layout::panelWidth(width(), requestedWidth_)));
    return QRect(width() - panel, 0, panel, height());
}

void WindowsSidePanelDialog::pop(std::any result) {
    if (closing_)
        return;
    // Set first, so a second pop returns early and cannot replace the result.
    closing_ = true;
    result_ = std::move(result);
    // The panel on its way out no longer takes clicks; they go to what lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    restoreFocus();
    // The opener gets its result on a coming turn of the event loop, without waiting for the
    // closing animation. result_ must be set by now, because it is copied here.
    completeLater();
    // The effect from the fade-in may already be gone, so fading out needs a new one.
    if (!slides_)
        frame_->setGraphicsEffect(new QGraphicsOpacityEffect(frame_));
    transition_->reverse();
}

void WindowsSidePanelDialog::focusContent() {
    // Focus starts on the dialog itself, so the step to the next child begins there and it keeps
    // the focus if no child takes it.
    setFocus(Qt::PopupFocusReason);
    focusNextPrevChild(true); // into the screen's first field, when it has one
}

void WindowsSidePanelDialog::completeLater() {
    if (closed_.isCompleted())
        return;
    // The call is tied to the application object and captures copies, so it still runs when this
    // widget is deleted first. Queueing keeps the opener from resuming inside pop or the
    // destructor.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [closed = closed_, result = result_]() mutable { closed.complete(result); },
        Qt::QueuedConnection);
}

void WindowsSidePanelDialog::hostResized() { layOutFrame(); }

void WindowsSidePanelDialog::layOutFrame() {
    const bool side = isSidePanel();
    QRect geometry = panelGeometry();
    if (slides_) {
        // The whole page, backdrop and panel, slides by up to one window width.
        const qreal slide = curves::easeOutCubic().valueForProgress(transition_->value());
        // In a window 1200 wide with the panel resting at x = 600, a slide of 0.75 leaves an
        // offset of 300 and puts the frame at 900.
        geometry.translate(int(std::lround(width() * (1 - slide))), 0);
    } else if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(frame_->graphicsEffect())) {
        fade->setOpacity(curves::easeOut().valueForProgress(transition_->value()));
    }
    // Geometry comes before setForm, which reads the frame's size for its mask.
    frame_->setGeometry(geometry);
    frame_->setForm(side);
    update();
}

void WindowsSidePanelDialog::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!slides_) {
        // A plain modal barrier behind the full-window screen, seen only while it fades.
        painter.fillRect(rect(), CColors::withOpacity(Qt::black, 0.54 * transition_->value()));
        return;
    }
    const qreal slide = curves::easeOutCubic().valueForProgress(transition_->value());
    const qreal offset = width() * (1 - slide);
    const QRectF page = QRectF(rect()).translated(offset, 0);
    // At the very start the page still lies wholly beyond the right edge, with nothing to paint.
    if (page.width() - offset <= 0)
        return;
    painter.save();
    painter.setClipRect(page);
    // Drawn at the window's origin, not at the page's offset: the blurred picture stands still
    // while the clip's edge uncovers it.
    painter.drawImage(QPointF(0, 0), blurredBackdrop(3));
    painter.fillRect(page, CColors::withOpacity(Qt::black, 0.4));
    painter.restore();
    if (isSidePanel()) {
        // Shifted by the same slide as the frame in layOutFrame, so the shadows travel with it.
        const QRectF panel = QRectF(panelGeometry()).translated(offset, 0);
        paintSoftShadow(painter, panel, panelRadius, CColors::withOpacity(Qt::black, 0.3), QPointF(0, 12), 38);
        paintSoftShadow(painter, panel, panelRadius, CColors::withOpacity(Qt::black, 0.2), QPointF(-8, 0), 32);
    }
}

// A click counts only if it both starts and ends on the backdrop, so a drag out of the panel does
// not close it. In full-window form the frame covers everything and no backdrop is left to click.
void WindowsSidePanelDialog::mousePressEvent(QMouseEvent *event) {
    pressStartedOnBackdrop_ = event->button() == Qt::LeftButton && !frame_->geometry().contains(event->pos());
}

void WindowsSidePanelDialog::mouseReleaseEvent(QMouseEvent *event) {
    // The backdrop closes the panel even when barrierDismissible is off.
    if (pressStartedOnBackdrop_ && !frame_->geometry().contains(event->pos()))
        dismiss();
    pressStartedOnBackdrop_ = false;
}

void WindowsSidePanelDialog::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape && barrierDismissible_) {
        dismiss();
        return;
    }
    event->accept(); // keys stop here: the views beneath are out of reach
}

void WindowsSidePanelDialog::setMayDismiss(std::function<QCoro::Task<bool>()> mayDismiss) {
    mayDismiss_ = std::move(mayDismiss);
}

void WindowsSidePanelDialog::dismiss() {
    if (!mayDismiss_) {
        pop();
        return;
    }
    // Further clicks or Escapes are ignored while an answer is pending or the panel is already
    // closing.
    if (!askingToDismiss_ && !closing_)
        runDetached(dismissOnceAllowed());
}

QCoro::Task<void> WindowsSidePanelDialog::dismissOnceAllowed() {
    // The panel may be destroyed while the screen is still deciding, so no member may be touched
    // after the wait until this pointer has been checked.
    QPointer<WindowsSidePanelDialog> self(this);
    askingToDismiss_ = true;
    QCoro::Task<bool> asking = mayDismiss_();
    const bool allowed = co_await std::move(asking);
    if (!self)
        co_return;
    askingToDismiss_ = false;
    // If the screen has called pop itself in the meantime, this second call does nothing.
    if (allowed)
        pop();
}

QCoro::Task<std::any> showWindowsSidePanelDialog(QWidget *content, QWidget *context, qreal width,
                                                 bool barrierDismissible) {
    QWidget *host = OverlayLayer::hostOf(context);
    if (!host) {
        // Content was handed over by the caller, so it is freed here when there is no host to show
        // it in.
        delete content;
        co_return std::any();
    }
    auto *panel = new WindowsSidePanelDialog(host, content, width, barrierDismissible);
    // A copy taken before the wait: the coroutine resumes from it and does not touch the panel
    // again, which may be deleted by then.
    Completer<std::any> closed = panel->closed();
    panel->show();
    panel->focusContent();
    std::any result = co_await closed;
    co_return result;
}
