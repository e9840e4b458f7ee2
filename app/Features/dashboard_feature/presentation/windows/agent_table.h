#pragma once

#include "Features/dashboard_feature/data/dashboard_response.h"
#include "Features/dashboard_feature/presentation/windows/windows_glass_card.h"

#include <memory>

class QLabel;

// The agent table's header and rows, painted: a refresh of a thousand agents costs one paint of the rows in
// view. Columns share the width 3 : 2 : 2 : 1 (agent, extension, status, ACD calls); without the extension
// column (3 : 2 : 1) the extension shows on its own line under the name, each line elided on its own.
class AgentTableView : public QWidget {
public:
    static constexpr int headerHeight = 48;
    static constexpr int rowHeight = 72;

    explicit AgentTableView(QWidget *parent = nullptr);

    void setAgents(std::shared_ptr<const dashboard::Agents> agents, bool extensionColumn);
    bool hasExtensionColumn() const { return extensionColumn_; }
    int rowCount() const { return int(agents_->entries.size()); }
    QStringList headerTexts() const;
    // The texts a row shows, in reading order.
    QStringList rowTexts(int row) const;
    // Where a row draws the agent's name and extension: the bounds of the text as drawn, elided to its cell.
    QRectF nameRect(int row) const;
    QRectF extensionRect(int row) const;
    QSize sizeHint() const override;

    // The avatar letter: the name's first character in upper case, "U" without a name.
    static QString avatarLetter(const dashboard::Text &name);
    // "acd_calls" in its text form (12, "12", 12.0 as received), "0" when absent.
    static QString acdCallsText(const dashboard::AnyValue &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // A line of text as a row draws it: the text, elided to its box, and its bounds there.
    struct Line {
        QString text;
        QRectF bounds;
    };
    struct AgentLines {
        Line name;
        Line extension;
    };
    AgentLines agentLines(int row) const;
    QFont nameFont() const;
    QFont detailFont() const;
    QList<qreal> columnEdges() const;
    QRectF cell(const QRectF &row, int column) const;
    void paintHeader(QPainter &painter);
    void paintRow(QPainter &painter, int row);
    QRectF rowRect(int row) const;

    std::shared_ptr<const dashboard::Agents> agents_ = std::make_shared<const dashboard::Agents>();
    bool extensionColumn_ = false;
    int hoveredRow_ = -1;
};

// The "Team Overview" card: the agent table, or "No agents available".
class AgentTableCard : public WindowsGlassCard {
public:
    explicit AgentTableCard(QWidget *parent = nullptr);

    // Shared with the answer it belongs to: no copy per refresh.
    void setAgents(std::shared_ptr<const dashboard::Agents> agents, bool extensionColumn);
    AgentTableView *table() const { return table_; }
    bool showsEmptyNote() const;

private:
    QWidget *empty_;
    QLabel *emptyIcon_;
    QLabel *emptyText_;
    AgentTableView *table_;
    int styleKey_ = -1;
};
