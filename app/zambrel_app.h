#pragma once

#include "core/routing/app_navigator_observer.h"

#include <QCoroTask>
#include <QWidget>

class Navigator;

// The application's root view: the navigator with every page behind an error boundary, the
// navigation log, lifecycle entries and the window's close request.
class ZambrelApp : public QWidget {
    Q_OBJECT
public:
    explicit ZambrelApp(QWidget *parent = nullptr);
    ~ZambrelApp() override;

    Navigator *navigator() const { return navigator_; }

private:
    QCoro::Task<void> onCloseRequested();
    void onApplicationStateChanged(Qt::ApplicationState state);

    Navigator *navigator_;
    AppNavigatorObserver observer_;
};
