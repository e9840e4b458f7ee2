#pragma once

#include <QColor>
#include <QSvgRenderer>
#include <QWidget>

#include <optional>

// One vector icon from the application's assets, drawn in a single colour: every pixel the icon
// paints takes the colour, whatever colours the file holds. Exactly the given size, or the icon's
// own size where none is given.
class SvgImageWidget : public QWidget {
public:
    SvgImageWidget(const QString &assetPath, std::optional<qreal> width, std::optional<qreal> height, QColor color,
                   QWidget *parent = nullptr);

    void setColor(const QColor &color);
    QColor color() const { return color_; }
    bool isValid() const { return renderer_.isValid(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSvgRenderer renderer_;
    QColor color_;
};
