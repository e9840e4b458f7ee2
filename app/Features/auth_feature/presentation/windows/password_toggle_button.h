#pragma once

#include "Features/auth_feature/presentation/widgets/style_transition.h"

#include <QWidget>

// The eye at the end of the password field: an open eye while the password is hidden, a struck-through
// one while it is shown. Pointer only.
class PasswordToggleButton : public QWidget {
    Q_OBJECT
public:
    PasswordToggleButton(bool passwordShown, bool dark, QWidget *parent = nullptr);

    void setPasswordShown(bool shown);
    bool passwordShown() const { return shown_; }

    struct Look {
        QColor background;
        bool operator==(const Look &) const = default;
        static Look lerp(const Look &a, const Look &b, double t);
    };

Q_SIGNALS:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Look lookFor(bool hovered) const;
    QRectF boxRect() const;

    bool shown_;
    bool dark_;
    StyleTransition<Look> look_;
};
