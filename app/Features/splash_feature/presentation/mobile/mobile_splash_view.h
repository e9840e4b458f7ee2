#pragma once

#include <QImage>
#include <QWidget>

// The compact splash: the logo centred on a plain box the size of the screen. The desktop never
// shows it.
class MobileSplashView : public QWidget {
public:
    explicit MobileSplashView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage logo_;
};
