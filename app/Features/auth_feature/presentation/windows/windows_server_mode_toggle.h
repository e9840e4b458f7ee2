/*
 * Declares a selectable card and the toggle that pairs two of them over the cubit's server mode. A
 * card knows nothing of the mode: it reports taps and shows the selection it is given. The toggle
 * turns taps into cubit updates and the cubit's state into selections.
 */
#pragma once

#include "Features/auth_feature/presentation/widgets/box_shadow.h"
#include "Features/auth_feature/presentation/widgets/sign_in_icons.h"
#include "Features/auth_feature/presentation/widgets/style_transition.h"

#include <QWidget>

class LoginCubit;
class QLabel;

// One card of the server-mode toggle: icon, title, subtitle and a check badge when selected. Pointer only.
class WindowsServerModeOption : public QWidget, public BoxShadowSource {
    Q_OBJECT
public:
    struct Content {
        SignInIcon icon;
        QString title;
        QString subtitle;
        QColor accent;
    };
    WindowsServerModeOption(Content content, bool selected, bool dark, QWidget *parent = nullptr);

    bool isSelected() const { return selected_; }
    void setSelected(bool selected);

    // The values that animate between states. Fonts and text colours are left out because they
    // switch at once.
    struct Look {
        QColor fill;
        QColor border;
        QColor shadow;
        QColor iconBox;
        QColor icon;
        // Opacity of the check, from 0 for hidden to 1 for fully shown.
        double badge = 0;
        bool operator==(const Look &) const = default;
        static Look lerp(const Look &a, const Look &b, double t);
    };

    std::optional<BoxShadow> boxShadow() const override;

Q_SIGNALS:
    // Reports the click only; the card does not select itself.
    void tapped();

protected:
    const QWidget *shadowWidget() const override { return this; }
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Look lookFor() const;
    void refresh();

    Content content_;
    bool selected_;
    bool dark_;
    bool hovered_ = false;
    // Must stay below the content and the flags, since its initial value is computed from them
    // during construction.
    StyleTransition<Look> look_;
    // Repainted by hand on each transition step, because it draws from look_ and holds no colours
    // of its own.
    QWidget *iconSlot_;
    QWidget *badgeSlot_;
    QLabel *title_;
    QLabel *subtitle_;
};

// The Local / Cloud choice over the sign-in state holder's server mode.
class WindowsServerModeToggle : public ShadowHost {
    Q_OBJECT
public:
    WindowsServerModeToggle(LoginCubit &cubit, bool dark, QWidget *parent = nullptr);

    WindowsServerModeOption *localOption() const { return local_; }
    WindowsServerModeOption *cloudOption() const { return cloud_; }
    // Shows the holder's current mode.
    void refresh();

Q_SIGNALS:
    // After the holder was told the chosen mode.
    void changed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Not owned, and used for as long as the toggle lives.
    LoginCubit &cubit_;
    bool dark_;
    WindowsServerModeOption *local_;
    WindowsServerModeOption *cloud_;
};
