#pragma once

#include "Features/dashboard_feature/presentation/windows/overview_palette.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

class QVariantAnimation;

// The content of one statistic card.
struct StatCardData {
    overview::Icon icon = overview::Icon::barChart;
    QString title;
    QString value;
    QColor color;
    std::function<void()> onTap; // none: the card is not clickable
};

// One statistic: an icon tile in the card colour, the value above the title. Hovering grows it to 1.02 over
// 150 ms and tints border and shadow; a card with an action shows an arrow and the click cursor.
class WindowsStatCard : public QWidget {
    Q_OBJECT
public:
    explicit WindowsStatCard(QWidget *parent = nullptr);

    void setData(StatCardData data);
    const StatCardData &data() const { return data_; }
    bool isHovered() const { return hovered_; }
    // Where the value is drawn, unscaled by the hover.
    QRectF valueRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setHovered(bool hovered);

    StatCardData data_;
    bool hovered_ = false;
    qreal hover_ = 0; // 0..1
    QVariantAnimation *hoverAnimation_;
};

// How the stat grids lay out at a page width W: 4 columns above 1000 px, else 2; the card's width to
// height ratio 1.8 above 1400, 1.6 above 1200, else 1.4 with 4 columns, and always 1.8 with 2.
struct StatGridShape {
    int columns = 2;
    double aspectRatio = 1.8;

    static StatGridShape forPageWidth(int pageWidth);
};

// Four statistic cards in a fixed grid with 20-px gaps; its height follows its width and the page width.
class StatGrid : public QWidget {
public:
    static constexpr int gap = 20;

    explicit StatGrid(QWidget *parent = nullptr);

    void setCards(const std::array<StatCardData, 4> &cards);
    void setPageWidth(int pageWidth);
    WindowsStatCard *card(int index) const { return cards_[index]; }
    StatGridShape shape() const { return StatGridShape::forPageWidth(pageWidth_); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {800, heightForWidth(800)}; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void refitHeight();
    void placeCards();

    std::array<WindowsStatCard *, 4> cards_{};
    int pageWidth_ = 1200;
};
