/*
 * Declares a display-only icon widget whose picture, colour and stroke can change after
 * construction, while its size cannot.
 */
#pragma once

#include "Features/auth_feature/presentation/widgets/sign_in_icons.h"

#include <QWidget>

// One line icon at a fixed size and colour.
class IconView : public QWidget {
public:
    IconView(SignInIcon icon, int size, QColor color, QWidget *parent = nullptr);

    void setIcon(SignInIcon icon);
    void setColor(const QColor &color);
    SignInIcon icon() const { return icon_; }
    const QColor &color() const { return color_; }
    void setStrokeWidth(qreal width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    SignInIcon icon_;
    // Side of the square in logical pixels, used for both the widget and the drawn icon.
    int size_;
    QColor color_;
    qreal strokeWidth_ = 1.8;
};
