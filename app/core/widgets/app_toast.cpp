/*
 * Shows toasts and keeps the list of those on screen. AppToast::show picks a position from the
 * host's width, makes a shared entry, builds a ToastStack layer for it and appends the entry to
 * one list for the whole program. That list owns the entries, while the layer's callbacks hold
 * weak pointers and the entry only watches its layer. A toast leaves the list either through
 * remove or when its layer is destroyed, and both ways cope with the other having come first. The
 * placement functions are plain arithmetic on sizes and touch none of this state.
 */
#include "core/widgets/app_toast.h"

#include "core/utils/bidi_text.h"
#include "core/widgets/overlay_layer.h"
#include "core/widgets/toast_stack.h"

#include <algorithm>

using namespace std::chrono_literals;

ToastPalette ToastPalette::of(AppToastType type) {
    switch (type) {
    case AppToastType::success:
        return {QColor(0x16, 0xA3, 0x4A), QColor(0xDC, 0xFC, 0xE7), StatusGlyph::checkCircle};
    case AppToastType::error:
        return {QColor(0xDC, 0x26, 0x26), QColor(0xFE, 0xE2, 0xE2), StatusGlyph::errorCircle};
    case AppToastType::warning:
        return {QColor(0xD9, 0x77, 0x06), QColor(0xFE, 0xF3, 0xC7), StatusGlyph::warningFilled};
    case AppToastType::info:
        return {QColor(0x25, 0x63, 0xEB), QColor(0xDB, 0xEA, 0xFE), StatusGlyph::infoCircle};
    }
    // Reached only by a value outside the enumerators; it gets the info look.
    return {QColor(0x25, 0x63, 0xEB), QColor(0xDB, 0xEA, 0xFE), StatusGlyph::infoCircle};
}

namespace toast_placement {

constexpr qreal edgeInset = 16;

AppToastPosition positionForWidth(qreal windowWidth) {
    return windowWidth >= 720 ? AppToastPosition::topRight : AppToastPosition::topCenter;
}

// The lower bound wins over the inset: a 400 px window gives 368, a 300 px window gives 280 rather
// than 268.
qreal cardWidth(qreal windowWidth) { return std::max<qreal>(280, std::min<qreal>(420, windowWidth - 2 * edgeInset)); }

// In a 1000 by 700 window a 420 by 80 card rests at (564, 16) for topRight, (290, 16) for
// topCenter and (290, 604) for bottomCenter.
QPointF restingTopLeft(AppToastPosition position, QSizeF window, QSizeF card) {
    switch (position) {
    case AppToastPosition::topRight:
        return {window.width() - edgeInset - card.width(), edgeInset};
    case AppToastPosition::topCenter:
        return {(window.width() - card.width()) / 2, edgeInset};
    case AppToastPosition::bottomCenter:
        return {(window.width() - card.width()) / 2, window.height() - edgeInset - card.height()};
    }
    return {};
}

// Added to the resting place. At slide 0 a 420 px card at the top right is moved 441 px, past its
// 16 px inset and out of the window; an 80 px high card at the top centre is moved up only 32 px.
QPointF slideOffset(AppToastPosition position, QSizeF card, qreal slide) {
    const qreal away = 1.0 - slide;
    switch (position) {
    case AppToastPosition::topRight:
        return {1.05 * card.width() * away, 0};
    case AppToastPosition::topCenter:
        return {0, -0.4 * card.height() * away};
    case AppToastPosition::bottomCenter:
        return {0, 0.4 * card.height() * away};
    }
    return {};
}

} // namespace toast_placement

namespace {

std::vector<std::shared_ptr<ToastEntry>> &shownEntries() {
    static std::vector<std::shared_ptr<ToastEntry>> entries;
    return entries;
}

} // namespace

const std::vector<std::shared_ptr<ToastEntry>> &AppToast::entries() { return shownEntries(); }

void AppToast::show(QWidget *context, std::chrono::milliseconds duration, QString message, QString title,
                    AppToastType type) {
    QWidget *host = OverlayLayer::hostOf(context);
    if (!host)
        return;
    auto entry = std::make_shared<ToastEntry>(ToastEntry{
        type, std::move(title), std::move(message), duration, toast_placement::positionForWidth(host->width()), {}});
    std::weak_ptr<ToastEntry> weak = entry;
    auto *layer = new ToastStack(host, *entry, [weak] {
        if (auto shown = weak.lock())
            remove(shown);
    });
    // Set after construction, because the layer needs the entry first; remove relies on it to find
    // the layer.
    entry->layer = layer;
    shownEntries().push_back(entry);
    // A toast whose window goes away goes with it.
    QObject::connect(layer, &QObject::destroyed, [weak] {
        auto &entries = shownEntries();
        // The lock fails when remove has already dropped the entry, and then there is nothing left
        // to erase.
        if (auto gone = weak.lock())
            entries.erase(std::remove(entries.begin(), entries.end(), gone), entries.end());
    });
}

void AppToast::success(QWidget *context, QString message) {
    show(context, 4s, ltrIsolated(message), QStringLiteral("Recording saved"), AppToastType::success);
}

void AppToast::error(QWidget *context, QString message, QString title) {
    // A failure is a sentence with a path or an address in it, mostly English: it reads in the direction of
    // its own first words, also on a right-to-left page.
    show(context, 5s, firstStrongIsolated(message), std::move(title), AppToastType::error);
}

// The entry must not be a reference into the list itself, since it is still read after the erase.
// A second call for the same entry finds nothing and returns.
void AppToast::remove(const std::shared_ptr<ToastEntry> &entry) {
    auto &entries = shownEntries();
    const auto it = std::find(entries.begin(), entries.end(), entry);
    if (it == entries.end())
        return;
    entries.erase(it);
    if (ToastStack *layer = entry->layer) {
        entry->layer = nullptr;
        // Hidden at once but deleted later: the call can come from the layer's own callback, which
        // must return before the layer is destroyed.
        layer->hide();
        layer->deleteLater();
    }
}
