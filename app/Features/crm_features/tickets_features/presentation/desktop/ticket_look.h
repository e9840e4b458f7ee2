#pragma once

#include "Features/crm_features/tickets_features/logic/ticket_display.h"

#include <QColor>
#include <QString>

class QLabel;
class QWidget;

// Colours and badges the tickets section, its board and the ticket pages share.
namespace ticket_look {

inline const QColor amber(0xF5, 0x9E, 0x0B);

bool darkTheme();
QColor toneColor(ticket_display::Tone tone);
QColor statusColor(const std::optional<QString> &statusName);
// A small rounded badge: the text in colour on a tint of it, with a fainter frame. Where it has less room than
// its text needs, the text elides and its tooltip holds it whole.
QLabel *badge(const QString &text, const QColor &colour, QWidget *parent, int tintPercent = 10);
QLabel *statusBadge(const std::optional<QString> &statusName, QWidget *parent, int tintPercent = 10);
QLabel *priorityBadge(std::optional<int64_t> priorityId, QWidget *parent);
// A framed card in the theme's panel colour.
QString cardStyle(const QString &objectName);

} // namespace ticket_look
