/*
 * Builds the panel that lays one call list, or a settings placeholder, over the dashboard. The
 * panel type picks everything: kindOf supplies the title, icon and colour for the header, and
 * embeddedBody creates the widget below it. The constructor does all the work, and afterwards the
 * panel only reports its type, title and body. Both header buttons run the same close callback, so
 * removing the panel is left to whoever supplied it.
 */
#include "Features/dashboard_feature/presentation/windows/embedded_panel.h"

#include "Features/crm_features/answerd_features/presentation/windows/windows_answered_calls_view.h"
#include "Features/crm_features/missed_display/presentation/windows/windows_missed_calls_view.h"
#include "Features/crm_features/outbound_features/presentation/windows/windows_outbound_view.h"
#include "Features/crm_features/shared/presentation/call_list_provider.h"
#include "Features/dashboard_feature/presentation/windows/overview_palette.h"
#include "core/widgets/placeholder_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace embedded_panel_detail {

// What sets one panel type apart from another. embeddedBody reads bodyView only for the
// placeholder; the call lists are chosen by their C++ types, so changing their strings here does
// not change the list shown.
struct PanelKind {
    QString title;
    overview::Icon icon;
    QColor color;
    QString bodyView; // the list view it embeds
};

// Settings leaves the switch and is returned at the end, which also catches a type without a case
// of its own. embeddedBody has the same shape, so a new type needs a case in both.
PanelKind kindOf(EmbeddedPanelType type) {
    switch (type) {
    case EmbeddedPanelType::answeredCalls:
        return {QStringLiteral("Answered Calls"), overview::Icon::callReceived, overview::green,
                QStringLiteral("WindowsAnsweredCallsView")};
    case EmbeddedPanelType::missedCalls:
        return {QStringLiteral("Missed Calls"), overview::Icon::callMissed, overview::red,
                QStringLiteral("WindowsMissedCallsView")};
    case EmbeddedPanelType::outboundCalls:
        return {QStringLiteral("Outbound Calls"), overview::Icon::callMade, overview::blue,
                QStringLiteral("WindowsOutboundView")};
    case EmbeddedPanelType::settings:
        break;
    }
    return {QStringLiteral("Settings"), overview::Icon::gear, overview::brand, QStringLiteral("SettingsPanel")};
}

// The call list over a new state holder of its own, without the page's header.
QWidget *embeddedBody(EmbeddedPanelType type, const PanelKind &kind, QWidget *parent) {
    switch (type) {
    case EmbeddedPanelType::answeredCalls:
        return new CallListProvider<AnswerdCallsCubit, WindowsAnsweredCallsView>(true, parent);
    case EmbeddedPanelType::missedCalls:
        return new CallListProvider<MissedCallsCubit, WindowsMissedCallsView>(true, parent);
    case EmbeddedPanelType::outboundCalls:
        return new CallListProvider<OutboundCubit, WindowsOutboundView>(true, parent);
    case EmbeddedPanelType::settings:
        break;
    }
    return new PlaceholderPage(kind.bodyView, parent);
}

} // namespace embedded_panel_detail

using namespace embedded_panel_detail;

QString toString(EmbeddedPanelType type) {
    static const char *const names[] = {"answeredCalls", "missedCalls", "outboundCalls", "settings"};
    // Indexed by the enum's integer value, so the names must stay in the order of the enumerators:
    // missedCalls is 1 and gives "EmbeddedPanelType.missedCalls". A new enumerator needs its entry
    // at the same position, or the index runs past the array.
    return QStringLiteral("EmbeddedPanelType.") + QLatin1String(names[int(type)]);
}

QString EmbeddedPanel::titleOf(EmbeddedPanelType type) { return kindOf(type).title; }

EmbeddedPanel::EmbeddedPanel(EmbeddedPanelType type, std::function<void()> onClose, QWidget *parent)
    : QWidget(parent), type_(type) {
    setObjectName(QStringLiteral("EmbeddedPanel"));
    const PanelKind kind = kindOf(type);
    // Read once: the colours go into the icons and style sheets below, and nothing here renews
    // them for a panel that already exists.
    const overview::Look look = overview::Look::of(this);
    const qreal dpr = devicePixelRatioF();

    auto *back = new QPushButton(this);
    back->setObjectName(QStringLiteral("panelBackArrow"));
    back->setIcon(overview::iconPixmap(overview::Icon::arrowBack, 22, look.text, dpr));
    back->setFlat(true);
    back->setCursor(Qt::PointingHandCursor);
    back->setFixedSize(40, 40);
    auto *tile = new QLabel(this);
    tile->setFixedSize(44, 44);
    tile->setAlignment(Qt::AlignCenter);
    QColor tint = kind.color;
    tint.setAlphaF(0.15);
    // HexArgb keeps the tint's alpha, which a plain name() would drop, leaving a solid tile behind
    // an icon of the same colour. For green, 0.15 becomes 0x26 and the text is "#2610b981".
    tile->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(tint.name(QColor::HexArgb)));
    tile->setPixmap(overview::iconPixmap(kind.icon, 24, kind.color, dpr));
    auto *title = new QLabel(kind.title, this);
    title->setObjectName(QStringLiteral("panelTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: bold; color: %1;").arg(look.text.name()));
    auto *toDashboard = new QPushButton(QStringLiteral("Back to Dashboard"), this);
    toDashboard->setObjectName(QStringLiteral("backToDashboard"));
    toDashboard->setIcon(overview::iconPixmap(overview::Icon::dashboard, 18, look.accent, dpr));
    toDashboard->setCursor(Qt::PointingHandCursor);
    // The callback is copied into each connection because it is used long after the constructor's
    // parameter is gone. It must not be empty: calling an empty std::function throws.
    for (QPushButton *button : {back, toDashboard})
        QObject::connect(button, &QPushButton::clicked, this, [onClose] { onClose(); });

    auto *header = new QWidget(this);
    header->setFixedHeight(70);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(24, 0, 24, 0);
    row->setSpacing(14);
    row->addWidget(back);
    row->addWidget(tile);
    // The stretch gives the title all the spare width and so pushes "Back to Dashboard" to the far
    // end.
    row->addWidget(title, 1);
    row->addWidget(toDashboard);

    body_ = embeddedBody(type, kind, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(body_, 1);
    // A QWidget subclass paints a style sheet background only with this attribute. The selector is
    // the object name set above, which keeps the colour off the child widgets; the two names have
    // to match.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#EmbeddedPanel { background: %1; }").arg(look.pageTop.name()));
}

QString EmbeddedPanel::title() const { return titleOf(type_); }
