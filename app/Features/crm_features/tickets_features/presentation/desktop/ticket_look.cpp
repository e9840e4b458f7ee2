/*
 * Gives tickets their colours, badges and card frames. A status name or priority id is first
 * turned into a tone by ticket_display, then into a colour by toneColor, and badge draws text in
 * it. The theme is read on each call, but a finished badge or style sheet keeps the colours it was
 * made with.
 */
#include "Features/crm_features/tickets_features/presentation/desktop/ticket_look.h"

#include "Features/layout/presentation/workspace_look.h"
#include "core/theme/active_theme.h"
#include "core/widgets/elided_label.h"

#include <QLabel>

namespace ticket_look {

// Lightness runs from 0 to 255, so a page colour in the lower half counts as dark.
bool darkTheme() { return WorkspaceLook::of(ActiveTheme::of()).page.lightness() < 128; }

QColor toneColor(ticket_display::Tone tone) {
    switch (tone) {
    case ticket_display::Tone::blue:
        return QColor(0x21, 0x96, 0xF3);
    case ticket_display::Tone::orange:
        return QColor(0xFF, 0x98, 0x00);
    case ticket_display::Tone::green:
        return QColor(0x4C, 0xAF, 0x50);
    case ticket_display::Tone::red:
        return QColor(0xF4, 0x43, 0x36);
    // Neutral leaves the switch for the grey below, the only tone that depends on the theme:
    // lighter on a dark page, darker on a light one.
    case ticket_display::Tone::neutral:
        break;
    }
    return darkTheme() ? QColor(0x94, 0xA3, 0xB8) : QColor(0x64, 0x74, 0x8B);
}

QColor statusColor(const std::optional<QString> &statusName) {
    return toneColor(ticket_display::statusTone(statusName));
}

QLabel *badge(const QString &text, const QColor &colour, QWidget *parent, int tintPercent) {
    // Statuses are the tenant's own names, shown as text; a long one elides where its place is short, and its
    // tooltip then has it whole.
    auto *label = new ElidedLabel(text, parent);
    label->setObjectName(QStringLiteral("ticketBadge"));
    QColor tint = colour;
    // The percentage becomes an alpha from 0 to 1, so the default 10 gives 0.10. It must stay
    // between 0 and 100.
    tint.setAlphaF(tintPercent / 100.0);
    QColor frame = colour;
    frame.setAlphaF(0.3);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 6px;"
                                        " padding: 2px 8px; font-size: 11px; font-weight: 600; }")
                             .arg(colour.name(), tint.name(QColor::HexArgb), frame.name(QColor::HexArgb)));
    // Maximum lets the badge shrink below its natural width, where it elides, but never grow past
    // it.
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}

QLabel *statusBadge(const std::optional<QString> &statusName, QWidget *parent, int tintPercent) {
    return badge(ticket_display::statusText(statusName), statusColor(statusName), parent, tintPercent);
}

QLabel *priorityBadge(std::optional<int64_t> priorityId, QWidget *parent) {
    const QString label = ticket_display::priorityLabel(priorityId);
    // The tone is looked up by the label's text, not by the id, so priorityTone has to know the
    // labels that priorityLabel returns.
    return badge(label, toneColor(ticket_display::priorityTone(label)), parent);
}

QString cardStyle(const QString &objectName) {
    const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of());
    return QStringLiteral("QWidget#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
        .arg(objectName, look.panel.name(QColor::HexArgb), look.border.name(QColor::HexArgb));
}

} // namespace ticket_look
