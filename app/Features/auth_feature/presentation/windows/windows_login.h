#pragma once

#include "Features/auth_feature/presentation/windows/layout_mode.h"

#include <QPointer>
#include <QWidget>

class BackgroundAnimation;
class DesktopFormPanel;
class LoginCubit;

// The desktop sign-in screen: picks the wide, medium or compact arrangement by its width and builds the
// brand, backgrounds and form panel for it. Crossing a threshold builds the other arrangement at once
// with a new form panel, which starts again from the state holder's values.
class WindowsLogin : public QWidget {
    Q_OBJECT
public:
    WindowsLogin(LoginCubit &cubit, bool dark, QWidget *parent = nullptr);

    LayoutMode layoutMode() const { return mode_; }
    DesktopFormPanel *formPanel() const { return panel_; }
    BackgroundAnimation &backgroundAnimation() const { return *animation_; }
    // Rebuilds the arrangement, e.g. after a change of theme or language.
    void rebuild(bool dark);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Stage;
    void build();

    LoginCubit &cubit_;
    bool dark_;
    LayoutMode mode_;
    BackgroundAnimation *animation_;
    QPointer<Stage> stage_;
    QPointer<DesktopFormPanel> panel_;
};
