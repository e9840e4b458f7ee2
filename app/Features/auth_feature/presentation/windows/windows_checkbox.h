#pragma once

#include "Features/auth_feature/presentation/widgets/box_shadow.h"
#include "Features/auth_feature/presentation/widgets/style_transition.h"

#include <QWidget>

class QLabel;

// The remember-me box with its label; a click anywhere on either asks for the opposite value. Pointer only.
class WindowsCheckbox : public QWidget {
    Q_OBJECT
public:
    WindowsCheckbox(bool value, bool dark, const QString &label, QWidget *parent = nullptr);

    bool value() const { return value_; }
    void setValue(bool value);

    struct Look {
        QColor fill;
        QColor border;
        QColor shadow;
        double mark = 0; // 0 none, 1 full check mark
        bool operator==(const Look &) const = default;
        static Look lerp(const Look &a, const Look &b, double t);
    };

Q_SIGNALS:
    void changed(bool value);

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    class Box;
    Look lookFor() const;

    bool value_;
    bool dark_;
    bool hovered_ = false;
    Box *box_;
};
