/*
 * Builds an open status menu: a layer as large as its host, carrying a panel with one painted row
 * per status. Each state change of the cubit tears the panel's content down and builds it again,
 * so rows are never updated in place. A click on a row runs the row's callback, which emits chosen
 * with the row's index; a press beside the panel emits dismissRequested. The layer neither sets
 * the status nor closes itself, and its panel stays invisible until setOpacity raises the opacity
 * from 0.
 */
#include "Features/dashboard_feature/presentation/windows/status_menu.h"

#include "Features/dashboard_feature/logic/home_cubit.h"
#include "Features/dashboard_feature/presentation/windows/overview_palette.h"
#include "Features/dashboard_feature/presentation/windows/windows_glass_card.h"

#include <QEnterEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

StatusMenuItem::StatusMenuItem(const Status &status, bool isSelected, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), status_(status), isSelected_(isSelected), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("StatusMenuItem"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(52);
    // The name is painted and not held by a child label, so assistive tools can read it only from
    // here.
    setAccessibleName(name());
}

QString StatusMenuItem::name() const { return status_.name.value_or(QStringLiteral("Unknown")); }

void StatusMenuItem::enterEvent(QEnterEvent *) {
    isHovered_ = true;
    update();
}

void StatusMenuItem::leaveEvent(QEvent *) {
    isHovered_ = false;
    update();
}

void StatusMenuItem::mouseReleaseEvent(QMouseEvent *event) {
    // The row counts as tapped when the left button is released over it; dragging off the row
    // before letting go cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_)
        onTap_();
}

void StatusMenuItem::paintEvent(QPaintEvent *) {
    const overview::Look look = overview::Look::of(this);
    const QColor color = overview::statusColor(status_.color);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QPainter painter(this);
    painter.setLayoutDirection(Qt::LeftToRight); // English texts; sides are chosen absolutely
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(4, 2, -4, -2);
    // Selection wins over hovering: a selected row is filled with the status colour at 12 % and
    // gets an edge, while a row merely hovered gets the text colour at 5 % and no edge.
    if (isSelected_ || isHovered_) {
        QColor fill = isSelected_ ? color : look.text;
        fill.setAlphaF(isSelected_ ? 0.12 : 0.05);
        QColor edge = color;
        edge.setAlphaF(0.35);
        painter.setPen(isSelected_ ? QPen(edge, 1) : Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, 12, 12);
    }
    const QRectF tile(rtl ? box.right() - 10 - 32 : box.left() + 10, box.center().y() - 16, 32, 32);
    QColor tint = color;
    tint.setAlphaF(0.15);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(tile, 9, 9);
    painter.drawPixmap(tile.center() - QPointF(9, 9),
                       overview::iconPixmap(overview::statusIcon(status_.name), 18, color, devicePixelRatioF()));
    QFont font = this->font();
    font.setPixelSize(14);
    font.setWeight(isSelected_ ? QFont::DemiBold : QFont::Normal);
    painter.setFont(font);
    painter.setPen(look.text);
    // The start side leaves 54 px for the icon tile and its gaps, the end side 44 px for the
    // badge, whether or not it is drawn. A row 240 px wide has a box of 232, so its name gets 134
    // px.
    const QRectF label = rtl ? box.adjusted(44, 0, -10 - 32 - 12, 0) : box.adjusted(10 + 32 + 12, 0, -44, 0);
    painter.drawText(label, overview::startSide(this) | Qt::AlignVCenter, name());
    if (isSelected_) {
        const QPointF centre(rtl ? box.left() + 22 : box.right() - 22, box.center().y());
        painter.setBrush(color);
        painter.drawEllipse(centre, 11, 11);
        painter.drawPixmap(centre - QPointF(7, 7),
                           overview::iconPixmap(overview::Icon::check, 14, Qt::white, devicePixelRatioF()));
    }
}

namespace status_menu_detail {

// The menu's surface; the frame is painted, the entries are children.
class StatusMenuPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        overview::Look look = overview::Look::of(this);
        // The menu floats over other content, so the card colour is made fully opaque in this
        // local copy of the look.
        look.card.setAlpha(255);
        WindowsGlassCard::paintFrame(painter, QRectF(rect()).adjusted(6, 6, -6, -6), look, 16);
    }
};

} // namespace status_menu_detail

using namespace status_menu_detail;

// The fade effect is created from panel_, so panel_ has to stay declared before fade_ in the
// class. panelArea is in the layer's coordinates, which match the host's because the layer starts
// at the host's top left corner.
StatusMenuOverlay::StatusMenuOverlay(HomeCubit *cubit, QRect panelArea, QWidget *host)
    : QWidget(host), cubit_(cubit), panel_(new StatusMenuPanel(this)), entries_(nullptr),
      fade_(new QGraphicsOpacityEffect(panel_)), panelArea_(panelArea) {
    setObjectName(QStringLiteral("StatusMenuOverlay"));
    setGeometry(host->rect());
    host->installEventFilter(this);
    panel_->setObjectName(QStringLiteral("statusMenuPanel"));
    panel_->setGraphicsEffect(fade_);
    fade_->setOpacity(0);
    connect(cubit_, &CubitBase::stateChanged, this, &StatusMenuOverlay::rebuild);
    rebuild();
}

bool StatusMenuOverlay::eventFilter(QObject *watched, QEvent *event) {
    // Only the layer follows the host's new size; the panel keeps the area given to the
    // constructor. The event is passed on, so the host still handles its own resize.
    if (event->type() == QEvent::Resize && watched == parentWidget())
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void StatusMenuOverlay::setOpacity(qreal opacity) { fade_->setOpacity(opacity); }

void StatusMenuOverlay::mousePressEvent(QMouseEvent *event) {
    // Presses that the panel's children leave unhandled climb up to this layer, so those inside
    // the panel have to be told apart by position.
    if (!panel_->geometry().contains(event->position().toPoint()))
        Q_EMIT dismissRequested();
}

void StatusMenuOverlay::rebuild() {
    // The row pointers are dropped before the rows die. Only direct children are deleted, because
    // each takes its own descendants along and listing those too would delete them twice. The old
    // layout has to go as well, since a widget that has a layout does not accept another.
    items_.clear();
    qDeleteAll(panel_->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    delete panel_->layout();
    auto *layout = new QVBoxLayout(panel_);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(6);
    const overview::Look look = overview::Look::of(this);
    const std::optional<HomeLoaded> &loaded = cubit_->state().loaded;
    if (!loaded) { // the statuses are not read yet
        auto *spinner = new QProgressBar(panel_);
        // An equal minimum and maximum of 0 turn the progress bar into a busy indicator without a
        // value.
        spinner->setRange(0, 0);
        spinner->setTextVisible(false);
        spinner->setFixedSize(120, 4);
        layout->addWidget(spinner, 0, Qt::AlignCenter);
        panel_->setGeometry(QRect(panelArea_.topLeft(), QSize(panelArea_.width(), 80)));
        return;
    }
    auto *header = new QLabel(panel_);
    header->setObjectName(QStringLiteral("statusMenuHeader"));
    header->setText(QStringLiteral("Set Your Status"));
    header->setAlignment(overview::startSide(this) | Qt::AlignVCenter);
    header->setStyleSheet(
        QStringLiteral("font-size: 13px; font-weight: 600; color: %1; padding: 4px 6px;").arg(look.mutedText.name()));
    auto *icon = new QLabel(panel_);
    icon->setPixmap(overview::iconPixmap(overview::Icon::radio, 16, look.accent, devicePixelRatioF()));
    auto *headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(6, 0, 6, 0);
    headerRow->addWidget(icon);
    headerRow->addWidget(header, 1);
    layout->addLayout(headerRow);

    auto *scroll = new QScrollArea(panel_);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto *list = new QWidget;
    auto *listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(4);
    const int count = int(loaded->statuses->size());
    for (int index = 0; index < count; ++index) {
        items_ << new StatusMenuItem((*loaded->statuses)[size_t(index)], index == loaded->selectedIndex,
                                     [this, index] { Q_EMIT chosen(index); }, list);
        listLayout->addWidget(items_.last());
    }
    listLayout->addStretch();
    // The list was made without a parent; the scroll area takes ownership here, so the next
    // rebuild deletes it with the rows.
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
    // Each row counts 56 px, its height of 52 plus 4 of spacing. Three statuses ask for 14 + 28 +
    // 6 + 168 + 14 + 12 = 242 px; if the area is only 200 px high, the panel takes 200 and the
    // list scrolls.
    const int wanted = 14 + 28 + 6 + count * 56 + 14 + 12;
    panel_->setGeometry(QRect(panelArea_.topLeft(), QSize(panelArea_.width(), std::min(wanted, panelArea_.height()))));
}
