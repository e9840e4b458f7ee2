#pragma once

#include <QPointer>
#include <QScrollArea>

class QVBoxLayout;

// A page that a scroll area moves, as high as its content needs at least at the width it gets: given a
// layout that wraps text, the scroll area would keep the content's preferred height and scroll what
// could have given way by the layout's own rules. Holds one widget at a time.
class LeastHeightPage : public QWidget {
public:
    explicit LeastHeightPage(QWidget *parent = nullptr);

    // Places content on the page in place of the widget there before, which is taken off the page, hidden,
    // and left to its owner.
    void setContent(QWidget *content);

    int heightForWidth(int width) const override;

private:
    QVBoxLayout *column_;
    QPointer<QWidget> content_;
};

// The part of a call's view between the parts that stay in sight (a header, the call's actions): it takes
// the height they leave and scrolls its content where that is too little, so that they never leave the
// view, nor lie over it, for it. Left a sliver, it shows nothing rather than a scroll bar. The view's
// background shows through; it never takes the keyboard focus.
class ShrinkingArea : public QScrollArea {
public:
    static constexpr int leastUseful = 40;

    ShrinkingArea(const QString &name, QWidget *content, QWidget *parent);

protected:
    void resizeEvent(QResizeEvent *event) override;
};
