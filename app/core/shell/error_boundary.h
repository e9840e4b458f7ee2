#pragma once

#include <QWidget>

#include <functional>

// Holds one page. When building the page throws, the failure is logged and an error panel stands
// in its place; "Try Again" builds the page anew. The rest of the window keeps working.
class GuardedPage : public QWidget {
public:
    using Builder = std::function<QWidget *()>;

    explicit GuardedPage(Builder build, QWidget *parent = nullptr);

    // The built page, or nullptr while the error panel stands in.
    QWidget *page() const { return page_; }
    void retry();

private:
    void showContent(QWidget *content);

    Builder build_;
    QWidget *page_ = nullptr;
    QWidget *content_ = nullptr;
};

// The panel shown in place of a view that failed to build.
class ErrorPanel : public QWidget {
    Q_OBJECT
public:
    explicit ErrorPanel(QWidget *parent = nullptr);

Q_SIGNALS:
    void tryAgain();
};
