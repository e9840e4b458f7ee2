#pragma once

#include "core/widgets/elided_label.h"

#include <QFrame>
#include <QLabel>
#include <QString>

// Pieces of the CRM list tables and grids.
namespace crm_list {

// A one-line label named "cell" that elides its text to its width at the start of the line; the full text
// is its tooltip, cut or not, and "fullText".
ElidedLabel *elidedLabel(const QString &text, QWidget *parent);

// A letter on the green gradient, square with rounded corners or round.
QLabel *initialSquare(const QString &initial, int side, QWidget *parent, bool round);
// The spinner under a list while a further page loads.
QWidget *smallSpinner(QWidget *parent);
// A table row or header: odd rows shaded, a rule under each.
QFrame *tableLine(const QString &name, bool shaded, bool header, QWidget *parent);

} // namespace crm_list
