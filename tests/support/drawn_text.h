#pragma once

#include <QGuiApplication>
#include <QList>
#include <QPaintEngine>
#include <QPainter>
#include <QScreen>
#include <QWidget>

// What text a widget paints itself, read from its own painting: which runs of text, in which direction, where.
// Text drawn by QPainter is laid out in runs of one direction; their order on screen shows which way a line reads.
namespace drawn_text {

// One run of text a widget drew: what it says (in reading order), where it stands, and which way it reads.
struct DrawnRun {
    QString text;
    QRectF box;
    bool rightToLeft = false;
};

// A paint engine that only notes the runs of text drawn on it, where the painter's transformation puts them.
class TextRunEngine : public QPaintEngine {
public:
    TextRunEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &state) override {
        if (state.state() & QPaintEngine::DirtyTransform)
            transform_ = state.transform();
    }
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF &at, const QTextItem &item) override {
        const QRectF box(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        runs << DrawnRun{item.text(), transform_.mapRect(box), bool(item.renderFlags() & QTextItem::RightToLeft)};
    }
    Type type() const override { return QPaintEngine::User; }

    QList<DrawnRun> runs;

private:
    QTransform transform_;
};

// A surface of the screen's resolution that keeps what text was drawn on it.
class TextRunDevice : public QPaintDevice {
public:
    explicit TextRunDevice(QSize size) : size_(size) {}
    QPaintEngine *paintEngine() const override { return &engine_; }
    const QList<DrawnRun> &runs() const { return engine_.runs; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        const QScreen *screen = QGuiApplication::primaryScreen();
        switch (metric) {
        case PdmWidth:
            return size_.width();
        case PdmHeight:
            return size_.height();
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return qRound(screen->logicalDotsPerInchX());
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return qRound(screen->logicalDotsPerInchY());
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    QSize size_;
    mutable TextRunEngine engine_;
};

// The runs of text the widget itself paints (not its children), as its own painter would begin: in the widget's
// direction, in its coordinates.
inline QList<DrawnRun> runsOf(QWidget *widget) {
    TextRunDevice device(widget->size());
    QPainter painter(&device);
    painter.setLayoutDirection(widget->layoutDirection());
    widget->render(&painter, QPoint(), QRegion(), QWidget::RenderFlags());
    painter.end();
    return device.runs();
}

} // namespace drawn_text
