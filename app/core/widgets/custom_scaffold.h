#pragma once

#include <QWidget>

#include <functional>

// The page frame of every page: an optional app bar above the page's body. A page hands in a compact
// body and a desktop body; a large screen shows the desktop body whenever one is given, else the
// compact body. Only the body shown is built.
class CustomScaffold : public QWidget {
public:
    using BodyBuilder = std::function<QWidget *(QWidget *parent)>;

    struct Parts {
        QWidget *appBar = nullptr; // taken over; none: no bar
        BodyBuilder compactBody;
        BodyBuilder desktopBody; // empty: the compact body on every screen
    };

    explicit CustomScaffold(Parts parts, QWidget *parent = nullptr);

    QWidget *appBar() const { return appBar_; }
    QWidget *body() const { return body_; }

private:
    QWidget *appBar_;
    QWidget *body_ = nullptr;
};
