#pragma once

#include <QWidget>

// The application's root view.
class ZambrelApp : public QWidget {
    Q_OBJECT
public:
    explicit ZambrelApp(QWidget *parent = nullptr);
};
