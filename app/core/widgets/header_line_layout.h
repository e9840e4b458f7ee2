#pragma once

#include <QLayout>
#include <QList>

// Lays out a leading part (a page's title block, a search field) and a trailing part (the page's buttons, its
// filter chips). They share one line while it holds the leading part whole beside the trailing part at its
// least; on a shorter line the trailing part takes a line of its own beneath, as wide as the line, where a part
// that wraps (a WrapLayout inside) or scrolls does so. Neither part is ever given less than its minimum beside
// the other, so nothing is drawn over anything else. Follows the layout direction: the leading part stands at the
// start edge. The first item added is the leading part, the second the trailing one.
class HeaderLineLayout : public QLayout {
public:
    // A widget's width when nothing of it is cut, where its size hint says less (a search field and its whole
    // placeholder): the width the line gives it before it shares the line. Below that it may be cut, as a line
    // that short leaves no other way.
    static constexpr const char *wholeWidthProperty = "wholeWidth";

    explicit HeaderLineLayout(int spacing, int lineSpacing, QWidget *parent = nullptr);
    ~HeaderLineLayout() override;

    // On a shared line the trailing part takes its whole width by default. With a share, it takes that share of
    // the line, no more than its whole width and no less than least (or its whole width when that is less); the
    // line is shared only while that least fits.
    void setTrailingShare(double share, int least);
    // Whether the trailing part stands on a line of its own at this width.
    bool stacksAt(int width) const;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem *itemAt(int index) const override { return items_.value(index); }
    QLayoutItem *takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &rect) override;

private:
    QLayoutItem *part(int index) const;
    // The leading part's width when nothing of it is cut.
    int leadingWhole() const;
    // The least and the wanted width of the trailing part on a shared line of the given width.
    int trailingLeast() const;
    int trailingWidth(int lineWidth) const;
    static int heightAt(const QLayoutItem *item, int width);
    // Places the parts in rect when apply is set; returns the height they take.
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> items_;
    int spacing_;
    int lineSpacing_;
    double share_ = 0;
    int least_ = 0;
};
