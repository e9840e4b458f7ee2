#pragma once

#include "core/app/app_mode.h"

#include <QPointer>
#include <QWidget>

// The page of "/home": the window's content by app mode. Both dashboard modes show the same
// workspace (its holders, section, panel and poll carry on between them); no permission shows the
// restricted screen and phone only the phone-only window. Any other change replaces the content,
// closing the old screen's holders and timers.
class LayoutScreen : public QWidget {
    Q_OBJECT
public:
    explicit LayoutScreen(QWidget *parent = nullptr);

    QWidget *content() const { return content_; }

private:
    void followAppMode();

    QPointer<QWidget> content_;
    bool showsWorkspace_ = false;
    AppMode shownMode_ = AppMode::phoneAndDashboard;
};
