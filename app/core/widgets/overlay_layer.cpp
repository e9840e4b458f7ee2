/*
 * Lays a widget over its whole host window and keeps input within it. The host's resize events
 * drive its geometry and, one event-loop turn later, a new picture of the pages beneath, which
 * blurredBackdrop blurs on demand. Keys are claimed in event() unless a view of the layer owns
 * them, and Tab is confined by focusNextPrevChild. Subclasses call restoreFocus when they close.
 */
#include "core/widgets/overlay_layer.h"

#include "core/theme/active_theme.h"
#include "core/widgets/image_blur.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QTimer>

QWidget *OverlayLayer::hostOf(const QWidget *context) { return context ? context->window() : nullptr; }

// The host must not be null. Its focus widget is remembered here, before the layer moves the
// focus.
OverlayLayer::OverlayLayer(QWidget *host) : QWidget(host), previousFocus_(host->focusWidget()) {
    setFocusPolicy(Qt::StrongFocus);
    setGeometry(host->rect());
    host->installEventFilter(this);
    connect(&ActiveTheme::instance(), &ActiveTheme::changed, this, qOverload<>(&QWidget::update));
    raise();
}

OverlayLayer::~OverlayLayer() = default;

void OverlayLayer::restoreFocus() {
    // If the remembered widget is deleted or hidden, the focus is only taken out of the layer, so
    // that keys do not keep going to a closed view.
    if (previousFocus_ && previousFocus_->isVisible())
        previousFocus_->setFocus(Qt::OtherFocusReason);
    else if (QWidget *focused = window()->focusWidget(); focused == this || isAncestorOf(focused))
        focused->clearFocus();
}

QImage OverlayLayer::blurredBackdrop(qreal sigma) {
    if (backdrop_.isNull())
        refreshBackdrop();
    // One blurred picture is kept, for the last sigma asked for. Sigma counts logical pixels: 10
    // on a screen of ratio 2 blurs by 20 picture pixels.
    if (blurredSigma_ != sigma) {
        blurred_ = blurImage(backdrop_, sigma * backdrop_.devicePixelRatio());
        blurredSigma_ = sigma;
    }
    return blurred_;
}

void OverlayLayer::refreshBackdrop() {
    if (QWidget *host = parentWidget())
        backdrop_ = grabBeneath(host, this);
    // No real sigma is negative, so -1 makes the next call blur the new picture.
    blurredSigma_ = -1;
}

void OverlayLayer::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Taken on the first show only; hiding and showing the layer again keeps the old picture.
    if (backdrop_.isNull())
        refreshBackdrop();
}

bool OverlayLayer::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
        hostResized();
        // The pages beneath lay themselves out for the new size first; picture them afterwards.
        if (!refreshQueued_) {
            refreshQueued_ = true;
            // A burst of resizes shares one refresh, and having the layer as context drops the
            // call if the layer is deleted first.
            QTimer::singleShot(0, this, [this] {
                refreshQueued_ = false;
                refreshBackdrop();
                update();
            });
        }
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

bool matchesKey(const QKeySequence &sequence, QKeyCombination pressed) {
    // One press cannot complete a sequence of several keys, so those never match; nor does the
    // empty sequence of a text without a mnemonic.
    return sequence.count() == 1 && sequence[0] == pressed;
}

// Whether the widget is one the layer's keys may reach: shown, enabled, and within the layer.
bool reachableIn(const QWidget *widget, const QWidget *layer) {
    // Visibility is judged relative to the layer, so a view counts as shown even while the layer
    // itself is hidden.
    return widget && (widget == layer || layer->isAncestorOf(widget)) && widget->isVisibleTo(layer) &&
           widget->isEnabled();
}

} // namespace

bool OverlayLayer::ownsShortcut(const QKeyEvent &key) const {
    const QKeyCombination pressed = key.keyCombination();
    for (const QShortcut *shortcut : findChildren<QShortcut *>()) {
        if (!shortcut->isEnabled() || !reachableIn(qobject_cast<const QWidget *>(shortcut->parent()), this))
            continue;
        for (const QKeySequence &sequence : shortcut->keys())
            if (matchesKey(sequence, pressed))
                return true;
    }
    QList<QWidget *> widgets = findChildren<QWidget *>();
    // findChildren leaves out the layer itself, whose own actions count too.
    widgets.prepend(const_cast<OverlayLayer *>(this));
    for (const QWidget *widget : widgets) {
        if (!reachableIn(widget, this))
            continue;
        for (const QAction *action : widget->actions()) {
            if (!action->isEnabled())
                continue;
            for (const QKeySequence &sequence : action->shortcuts())
                if (matchesKey(sequence, pressed))
                    return true;
        }
        // A button labelled "&Save" owns Alt+S.
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget);
            button && matchesKey(QKeySequence::mnemonic(button->text()), pressed))
            return true;
        if (const auto *label = qobject_cast<const QLabel *>(widget);
            label && label->buddy() && matchesKey(QKeySequence::mnemonic(label->text()), pressed))
            return true;
    }
    return false;
}

bool OverlayLayer::event(QEvent *event) {
    // A key the focused view leaves unused comes up to the layer before the window's shortcuts see it:
    // taken here, it reaches the layer as a key press and never switches what lies beneath (the function
    // keys' sections). The layer's own shortcuts are left to act.
    if (event->type() == QEvent::ShortcutOverride) {
        if (ownsShortcut(*static_cast<QKeyEvent *>(event)))
            return QWidget::event(event);
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool OverlayLayer::focusNextPrevChild(bool next) {
    // Tab moves only among the layer's own views: what lies beneath is out of reach while it shows.
    QWidget *start = window()->focusWidget();
    // With the focus outside the layer, the search begins at the layer itself.
    if (!start || !isAncestorOf(start))
        start = this;
    QWidget *candidate = start;
    do {
        candidate = next ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (candidate != this && isAncestorOf(candidate) && candidate->isVisible() && candidate->isEnabled() &&
            (candidate->focusPolicy() & Qt::TabFocus)) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    } while (candidate != start);
    // The focus chain is a ring, so the walk ends back at its start. Reporting true even when
    // nothing took the focus keeps Qt from looking for a widget outside the layer.
    return true;
}

QImage grabBeneath(const QWidget *host, const QWidget *below, QRect area) {
    // A null area means the whole host. One that lies outside the host leaves an empty size, and
    // the null image is returned.
    area = area.isNull() ? host->rect() : area.intersected(host->rect());
    const qreal dpr = host->devicePixelRatioF();
    QImage image((QSizeF(area.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(dpr);
    image.fill(host->palette().color(QPalette::Window));
    QPainter painter(&image);
    // Drawn without its children, which follow one by one so that the painting can stop at below.
    const_cast<QWidget *>(host)->render(&painter, QPoint(), QRegion(area), QWidget::DrawWindowBackground);
    for (QObject *child : host->children()) {
        if (child == below)
            break;
        auto *view = qobject_cast<QWidget *>(child);
        if (!view || view->isWindow() || !view->isVisible() || !view->geometry().intersects(area))
            continue;
        // The visible part in the view's own coordinates. For an area at (100, 50) of 200 x 100
        // and a view at (80, 40) of 300 x 300, source starts at (20, 10) and is painted at (0, 0)
        // of the image.
        const QRect source = area.intersected(view->geometry()).translated(-view->pos());
        view->render(&painter, view->pos() - area.topLeft() + source.topLeft(), QRegion(source),
                     QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    return image;
}
