#include "Features/dashboard_feature/presentation/windows/agent_table.h"

#include "Features/dashboard_feature/presentation/windows/overview_palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

AgentTableView::AgentTableView(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("AgentTableView"));
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QString AgentTableView::avatarLetter(const dashboard::Text &name) {
    return name && !name->isEmpty() ? name->left(1).toUpper() : QStringLiteral("U");
}

QString AgentTableView::acdCallsText(const dashboard::AnyValue &value) {
    return value ? json::text(*value) : QStringLiteral("0");
}

void AgentTableView::setAgents(std::shared_ptr<const dashboard::Agents> agents, bool extensionColumn) {
    if (!agents)
        agents = std::make_shared<const dashboard::Agents>();
    // A refresh whose agents are the same repaints nothing.
    const bool same = extensionColumn == extensionColumn_ && agents->entries == agents_->entries;
    agents_ = std::move(agents);
    if (same)
        return;
    extensionColumn_ = extensionColumn;
    if (hoveredRow_ >= rowCount())
        hoveredRow_ = -1;
    setFixedHeight(sizeHint().height());
    // The rows are painted: assistive technology reads what they show here, a row a line.
    QStringList rows;
    for (int row = 0; row < rowCount(); ++row)
        rows << rowTexts(row).mid(1).join(QStringLiteral(", "));
    setAccessibleDescription(rows.join(u'\n'));
    update();
}

QSize AgentTableView::sizeHint() const { return {600, headerHeight + rowCount() * rowHeight}; }

QStringList AgentTableView::headerTexts() const {
    if (extensionColumn_)
        return {QStringLiteral("Agent"), QStringLiteral("Extension"), QStringLiteral("Status"),
                QStringLiteral("ACD Calls")};
    return {QStringLiteral("Agent"), QStringLiteral("Status"), QStringLiteral("ACD Calls")};
}

QStringList AgentTableView::rowTexts(int row) const {
    const dashboard::Agent &agent = agents_->entries.at(size_t(row)).second;
    const QString extension = agent.extension.value_or(QStringLiteral("N/A"));
    QStringList texts{avatarLetter(agent.agentName), agent.agentName.value_or(QStringLiteral("Unknown"))};
    texts << (extensionColumn_ ? extension : QStringLiteral("Ext: ") + extension);
    texts << (agent.status && agent.status->status ? *agent.status->status : QStringLiteral("N/A"));
    texts << acdCallsText(agent.acdCalls);
    return texts;
}

QFont AgentTableView::nameFont() const {
    QFont font = this->font();
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont AgentTableView::detailFont() const {
    QFont font = this->font();
    font.setPixelSize(13);
    return font;
}

AgentTableView::AgentLines AgentTableView::agentLines(int row) const {
    const dashboard::Agent &agent = agents_->entries.at(size_t(row)).second;
    const QRectF box = rowRect(row);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Beside the avatar (8 px in, 44 px wide, 14 px from the text).
    const QRectF agentCell = cell(box, 0);
    const QRectF textArea = rtl ? agentCell.adjusted(0, 0, -8 - 44 - 14, 0) : agentCell.adjusted(8 + 44 + 14, 0, 0, 0);
    const QString extension = agent.extension.value_or(QStringLiteral("N/A"));
    const auto lineIn = [rtl](const QFont &font, const QString &text, const QRectF &area) {
        const QFontMetricsF metrics(font);
        const QString shown = metrics.elidedText(text, Qt::ElideRight, area.width());
        const qreal width = std::min(metrics.horizontalAdvance(shown), area.width());
        return Line{shown, QRectF(rtl ? area.right() - width : area.left(), area.top(), width, area.height())};
    };
    AgentLines lines;
    const QString name = agent.agentName.value_or(QStringLiteral("Unknown"));
    const qreal nameHeight = QFontMetricsF(nameFont()).height();
    if (extensionColumn_) {
        lines.name = lineIn(nameFont(), name,
                            QRectF(textArea.left(), box.center().y() - nameHeight / 2, textArea.width(), nameHeight));
        const QRectF extensionCell = cell(box, 1).adjusted(8, 0, 0, 0); // as its header
        const qreal extensionHeight = QFontMetricsF(detailFont()).height();
        lines.extension = lineIn(detailFont(), extension,
                                 QRectF(extensionCell.left(), box.center().y() - extensionHeight / 2,
                                        extensionCell.width(), extensionHeight));
        return lines;
    }
    // The name above the extension, the two lines centred on the row together.
    const qreal extensionHeight = QFontMetricsF(detailFont()).height();
    const qreal gap = 2;
    const qreal top = box.center().y() - (nameHeight + gap + extensionHeight) / 2;
    lines.name = lineIn(nameFont(), name, QRectF(textArea.left(), top, textArea.width(), nameHeight));
    lines.extension = lineIn(detailFont(), QStringLiteral("Ext: ") + extension,
                             QRectF(textArea.left(), top + nameHeight + gap, textArea.width(), extensionHeight));
    return lines;
}

QRectF AgentTableView::nameRect(int row) const { return agentLines(row).name.bounds; }
QRectF AgentTableView::extensionRect(int row) const { return agentLines(row).extension.bounds; }

QList<qreal> AgentTableView::columnEdges() const {
    const QList<int> parts = extensionColumn_ ? QList<int>{3, 2, 2, 1} : QList<int>{3, 2, 1};
    const qreal inner = width() - 48.0;
    const qreal total = extensionColumn_ ? 8 : 6;
    QList<qreal> edges{24};
    for (int part : parts)
        edges << edges.last() + inner * part / total;
    return edges;
}

QRectF AgentTableView::cell(const QRectF &row, int column) const {
    const QList<qreal> edges = columnEdges();
    QRectF box(edges[column], row.top(), edges[column + 1] - edges[column], row.height());
    if (layoutDirection() == Qt::RightToLeft)
        box.moveLeft(width() - box.right());
    return box;
}

QRectF AgentTableView::rowRect(int row) const { return QRectF(0, headerHeight + row * rowHeight, width(), rowHeight); }

void AgentTableView::paintEvent(QPaintEvent *event) {
    QPainter painter(this);
    painter.setLayoutDirection(Qt::LeftToRight); // English texts; sides are chosen absolutely
    painter.setRenderHint(QPainter::Antialiasing);
    if (event->rect().top() < headerHeight)
        paintHeader(painter);
    const int first = std::max(0, (event->rect().top() - headerHeight) / rowHeight);
    const int last = std::min(rowCount() - 1, (event->rect().bottom() - headerHeight) / rowHeight);
    for (int row = first; row <= last; ++row)
        paintRow(painter, row);
}

void AgentTableView::paintHeader(QPainter &painter) {
    const overview::Look look = overview::Look::of(this);
    QColor tint = look.accent;
    tint.setAlphaF(look.dark ? 0.16 : 0.08);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    const QRectF header(0, 0, width(), headerHeight - 6);
    painter.drawRoundedRect(header, 12, 12);
    QFont font = this->font();
    font.setPixelSize(13);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(look.dark ? look.accent.lighter(130) : look.accent.darker(115));
    const QStringList texts = headerTexts();
    for (int column = 0; column < texts.size(); ++column) {
        const bool last = column == texts.size() - 1;
        painter.drawText(cell(header, column).adjusted(last ? 0 : 8, 0, last ? -8 : 0, 0),
                         (last ? overview::endSide(this) : overview::startSide(this)) | Qt::AlignVCenter,
                         texts[column]);
    }
}

void AgentTableView::paintRow(QPainter &painter, int row) {
    const overview::Look look = overview::Look::of(this);
    const dashboard::Agent &agent = agents_->entries[size_t(row)].second;
    const QRectF box = rowRect(row);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (row == hoveredRow_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(look.hover);
        painter.drawRoundedRect(box.adjusted(0, 2, 0, -2), 12, 12);
    }
    const std::optional<QString> state = agent.status ? agent.status->status : std::nullopt;
    const QColor stateColor = overview::agentStateColor(state);

    // Avatar with the state dot, then the name (and the extension beneath it without its own column).
    const QRectF agentCell = cell(box, 0);
    const QRectF avatar(rtl ? agentCell.right() - 8 - 44 : agentCell.left() + 8, box.center().y() - 22, 44, 44);
    QLinearGradient avatarFill(avatar.topLeft(), avatar.bottomRight());
    avatarFill.setColorAt(0, look.accent);
    avatarFill.setColorAt(1, look.accent.darker(130));
    painter.setPen(Qt::NoPen);
    painter.setBrush(avatarFill);
    painter.drawEllipse(avatar);
    QFont letterFont = font();
    letterFont.setPixelSize(17);
    letterFont.setBold(true);
    painter.setFont(letterFont);
    painter.setPen(Qt::white);
    painter.drawText(avatar, Qt::AlignCenter, avatarLetter(agent.agentName));
    const QPointF dot = rtl ? avatar.bottomLeft() + QPointF(5, -5) : avatar.bottomRight() + QPointF(-5, -5);
    painter.setPen(QPen(QColor(look.card.rgb()), 2));
    painter.setBrush(stateColor);
    painter.drawEllipse(dot, 7, 7);

    const AgentLines lines = agentLines(row);
    const Qt::Alignment lineSide = overview::startSide(this) | Qt::AlignVCenter;
    painter.setFont(nameFont());
    painter.setPen(look.text);
    painter.drawText(lines.name.bounds, lineSide, lines.name.text);
    painter.setFont(detailFont());
    painter.setPen(look.mutedText);
    painter.drawText(lines.extension.bounds, lineSide, lines.extension.text);
    int column = extensionColumn_ ? 2 : 1;

    // The state chip in the state colour.
    const QString stateText = state.value_or(QStringLiteral("N/A"));
    QFont chipFont = font();
    chipFont.setPixelSize(12);
    chipFont.setWeight(QFont::DemiBold);
    const QRectF stateCell = cell(box, column++);
    const qreal chipWidth = std::min(QFontMetricsF(chipFont).horizontalAdvance(stateText) + 24, stateCell.width() - 8);
    const QRectF chip(rtl ? stateCell.right() - 8 - chipWidth : stateCell.left() + 8, box.center().y() - 13, chipWidth,
                      26);
    QColor fill = stateColor;
    fill.setAlphaF(0.12);
    QColor edge = stateColor;
    edge.setAlphaF(0.3);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(chip, 13, 13);
    painter.setFont(chipFont);
    painter.setPen(stateColor);
    painter.drawText(chip, Qt::AlignCenter,
                     QFontMetricsF(chipFont).elidedText(stateText, Qt::ElideRight, chip.width() - 16));

    QFont countFont = font();
    countFont.setPixelSize(15);
    countFont.setWeight(QFont::DemiBold);
    painter.setFont(countFont);
    painter.setPen(look.text);
    painter.drawText(cell(box, column).adjusted(0, 0, -8, 0), overview::endSide(this) | Qt::AlignVCenter,
                     acdCallsText(agent.acdCalls));

    if (row + 1 < rowCount()) {
        painter.setPen(QPen(look.divider, 1));
        painter.drawLine(QPointF(box.left() + 8, box.bottom()), QPointF(box.right() - 8, box.bottom()));
    }
}

void AgentTableView::mouseMoveEvent(QMouseEvent *event) {
    const int y = event->position().toPoint().y() - headerHeight;
    const int row = y >= 0 && y / rowHeight < rowCount() ? y / rowHeight : -1;
    if (row == hoveredRow_)
        return;
    if (hoveredRow_ >= 0)
        update(rowRect(hoveredRow_).toAlignedRect());
    hoveredRow_ = row;
    if (row >= 0)
        update(rowRect(row).toAlignedRect());
}

void AgentTableView::leaveEvent(QEvent *) {
    if (hoveredRow_ >= 0)
        update(rowRect(hoveredRow_).toAlignedRect());
    hoveredRow_ = -1;
}

AgentTableCard::AgentTableCard(QWidget *parent)
    : WindowsGlassCard(20, parent), empty_(new QWidget(this)), emptyIcon_(new QLabel(empty_)),
      emptyText_(new QLabel(QStringLiteral("No agents available"), empty_)), table_(new AgentTableView(this)) {
    setObjectName(QStringLiteral("AgentTableCard"));
    auto *emptyLayout = new QVBoxLayout(empty_);
    emptyLayout->setContentsMargins(0, 24, 0, 24);
    emptyLayout->setSpacing(12);
    emptyLayout->addWidget(emptyIcon_, 0, Qt::AlignHCenter);
    emptyLayout->addWidget(emptyText_, 0, Qt::AlignHCenter);
    body()->addWidget(empty_);
    body()->addWidget(table_);
}

bool AgentTableCard::showsEmptyNote() const { return !empty_->isHidden(); }

void AgentTableCard::setAgents(std::shared_ptr<const dashboard::Agents> agents, bool extensionColumn) {
    const bool none = !agents || agents->entries.empty();
    empty_->setVisible(none);
    table_->setVisible(!none);
    table_->setAgents(none ? nullptr : std::move(agents), extensionColumn);
    const overview::Look look = overview::Look::of(this);
    if (styleKey_ != int(look.dark)) {
        styleKey_ = int(look.dark);
        emptyIcon_->setPixmap(overview::iconPixmap(overview::Icon::people, 40, look.mutedText, devicePixelRatioF()));
        emptyText_->setStyleSheet(
            QStringLiteral("font-size: 15px; color: %1; background: transparent;").arg(look.mutedText.name()));
    }
}
