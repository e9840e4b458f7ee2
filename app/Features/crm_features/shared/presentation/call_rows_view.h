#pragma once

#include <QAbstractScrollArea>
#include <QPointer>

#include <functional>
#include <map>
#include <vector>

class QAbstractItemModel;

// The rows of a call list as a table or a grid of cards, lazily: widgets exist only for the items in view and
// are made by the page's factories. A next page inserted into the model extends the layout by its own rows;
// rows whose data changed are made again. Both forms share one scroll position. After the rows comes an
// optional footer: the next page loading, or its failure with a retry. A table wider than the view scrolls
// sideways; its rows are as wide as the table, the footer as the view.
class CallRowsView : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class Mode { table, cards };
    enum class Footer { none, loading, failed };
    struct Factories {
        std::function<QWidget *(int row, QWidget *parent)> tableRow;
        std::function<int(int row)> tableRowHeight;
        std::function<QWidget *(int row, QWidget *parent)> card;
        std::function<int(int width)> gridColumns;
        std::function<double(int columns)> cardRatio;
        std::function<QWidget *(Footer footer, bool card, QWidget *parent)> footer; // the extra last item
        std::function<int()> tableWidth; // the least width of a table row, its columns' least and margins
    };
    static constexpr int tableGap = 8;
    static constexpr int cardGap = 16;

    CallRowsView(Factories factories, QWidget *parent = nullptr);

    void setModel(QAbstractItemModel *model);
    void setMode(Mode mode);
    Mode mode() const { return mode_; }
    // A footer of another kind is made again.
    void setFooter(Footer footer);
    Footer footer() const { return footerKind_; }
    // Rebuilds the items in view (their rows changed) and, with heights, the table's row heights.
    void refresh(bool heights = false);

    int columns() const;
    QSize cardSize() const;
    // The widget shown for a row now; none when it is out of view.
    QWidget *itemWidget(int row) const;
    QWidget *footerWidget() const { return footer_; }
    // The width of a table row now (the view's, or the table's least where more), and where the rows start in
    // the view: left of it by what was scrolled sideways, mirrored in a right-to-left view.
    int contentWidth() const;
    int contentX() const;
    // Places the rows again at the table's width now (its columns grew).
    void relayout();

Q_SIGNALS:
    // The rows moved sideways or took another width: a header above them follows.
    void contentPlaced();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;

private:
    void rowsAppended(int first, int last);
    void rebuildOffsets();
    int contentHeight() const;
    void updateRange();
    void layoutItems();
    void clearItems();
    QRect itemRect(int index) const; // index == count: the footer
    void updateSidewaysRange();
    int footerHeight() const;

    Factories factories_;
    QPointer<QAbstractItemModel> model_;
    Mode mode_ = Mode::table;
    Footer footerKind_ = Footer::none;
    std::vector<int> tops_; // the table's row tops and, last, the end of the rows
    std::map<int, QWidget *> items_;
    QWidget *footer_ = nullptr;
};
