/*
 * Builds the small widgets that tables and grids are put together from: text cells, initials, a
 * loading spinner and row frames. Each function creates its widget under the given parent, which
 * then owns it, and returns it for the caller to lay out. Row colours are read from the active
 * theme at the time of the call.
 */
#include "Features/crm_features/shared/presentation/crm_list_parts.h"

#include "Features/crm_features/shared/presentation/crm_buttons.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/layout/presentation/workspace_look.h"
#include "core/theme/active_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVariantAnimation>

namespace crm_list {

ElidedLabel *elidedLabel(const QString &text, QWidget *parent) {
    auto *label = new ElidedLabel(text, parent, ElidedLabel::Tip::always);
    label->setObjectName(QStringLiteral("cell"));
    // Ignored lets a layout make the cell narrower than its text, which is then elided instead of
    // widening the column.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->holdLeastWidth();
    crm_page::alignToStart(label);
    return label;
}

QLabel *initialSquare(const QString &initial, int side, QWidget *parent, bool round) {
    auto *square = new QLabel(initial, parent);
    square->setObjectName(QStringLiteral("initial"));
    square->setFixedSize(side, side);
    square->setAlignment(Qt::AlignCenter);
    // The font follows the side: 40 gives 40 / 2 - 4 = 16 px, and round gives a radius of 20, a
    // full circle. A side below 10 leaves no positive font size.
    square->setStyleSheet(
        QStringLiteral("QLabel { color: white; font-weight: 700; font-size: %1px; border-radius: %2px;"
                       " background: qlineargradient(x1:0, y1:0, x2:1, y2:1, stop:0 #34D399, stop:1 #059669); }")
            .arg(side / 2 - 4)
            .arg(round ? side / 2 : 10));
    return square;
}

QWidget *smallSpinner(QWidget *parent) {
    auto *holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("loadingMore"));
    holder->setFixedHeight(48);
    auto *label = new QLabel(holder);
    auto *turn = new QVariantAnimation(holder);
    turn->setStartValue(0.0);
    turn->setEndValue(360.0);
    turn->setDuration(900);
    turn->setLoopCount(-1);
    // With label as context the connection ends when the label does, so the captured pointer is
    // not used after that.
    QObject::connect(turn, &QVariantAnimation::valueChanged, label, [label](const QVariant &value) {
        // Sized in device pixels: at a ratio of 2 the frame is 44 × 44, while the painter still
        // works in 22 × 22.
        QPixmap frame(QSize(22, 22) * label->devicePixelRatioF());
        frame.setDevicePixelRatio(label->devicePixelRatioF());
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(crm_colors::green, 2.5, Qt::SolidLine, Qt::RoundCap));
        // drawArc counts in sixteenths of a degree, and a negative start turns clockwise: 90
        // degrees gives -1440, with a span of 4320.
        painter.drawArc(QRectF(2, 2, 18, 18), int(-value.toDouble() * 16), 270 * 16);
        label->setPixmap(frame);
    });
    turn->start();
    auto *row = new QHBoxLayout(holder);
    row->addWidget(label, 0, Qt::AlignCenter);
    return holder;
}

QFrame *tableLine(const QString &name, bool shaded, bool header, QWidget *parent) {
    const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of());
    auto *line = new QFrame(parent);
    line->setObjectName(name);
    // header wins over shaded.
    const QColor shade = header ? look.panel : (shaded ? look.hover : QColor(Qt::transparent));
    // The id selector keeps the background and the rule off the widgets inside the line, so name
    // must be usable as a style sheet id.
    line->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-bottom: 1px solid %3; }")
                            .arg(name, shade.name(QColor::HexArgb), look.border.name(QColor::HexArgb)));
    return line;
}

} // namespace crm_list
