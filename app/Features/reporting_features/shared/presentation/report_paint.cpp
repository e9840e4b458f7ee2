/*
 * Supplies the colours, fonts, icons and frames for painting reports, and the base widget that
 * paints itself through a cached picture. A change of content or style goes through refresh(),
 * which drops the picture and schedules a repaint; the next paintEvent() or paintAhead() asks the
 * cache for it, and the cache calls back into the subclass's paintPicture(). Frames come from a
 * shared picture cut into tiles, while gradient text is built on a temporary layer for each call.
 */
#include "Features/reporting_features/shared/presentation/report_paint.h"

#include "core/theme/active_theme.h"
#include "core/widgets/line_icon.h"

#include <QEvent>
#include <QImage>
#include <QPainter>
#include <QtMath>
#include <qdrawutil.h>

// The result is a snapshot of the theme at the time of the call, so a caller that keeps it must
// fetch it again after a theme change.
ReportPalette ReportPalette::current() {
    ReportPalette palette;
    palette.dark = ActiveTheme::of().isDark();
    if (palette.dark) {
        palette.cardBg = reportAlpha(QColor(0x27, 0x27, 0x27), 0.7);
        palette.border = reportAlpha(Qt::white, 0.1);
        palette.textPrimary = Qt::white;
        palette.textSecondary = QColor(0x93, 0x93, 0x93);
        palette.surfaceBg = QColor(0x27, 0x27, 0x27);
    } else {
        palette.cardBg = reportAlpha(Qt::white, 0.95);
        palette.border = reportAlpha(QColor(0xD9, 0xD9, 0xD9), 0.5);
        palette.textPrimary = QColor(0x33, 0x33, 0x33);
        palette.textSecondary = QColor(0x6C, 0x75, 0x7D);
        palette.surfaceBg = QColor(0xF6, 0xF6, 0xF6);
    }
    return palette;
}

QColor reportAlpha(QColor colour, qreal alpha) {
    colour.setAlphaF(float(colour.alphaF() * alpha));
    return colour;
}

QFont reportFont(const QWidget *widget, int pixelSize, bool bold) {
    QFont font = widget->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// Mirroring keeps the size and the vertical position. In a widget 200 wide, a rect from 10 to 60
// starts at 200 - 60 = 140 when laid out right to left.
QRectF reportVisualRect(const QWidget *widget, const QRectF &rect) {
    if (widget->layoutDirection() != Qt::RightToLeft)
        return rect;
    return QRectF(widget->width() - rect.right(), rect.top(), rect.width(), rect.height());
}

namespace report_icon {
// Constants at namespace scope have internal linkage by default; the extern declarations in the
// header are what make these visible elsewhere, so a new outline needs one there too.
const char *const filter = R"(<path d="M21 4H3l7 8.5V19l4 2v-8.5z"/>)";
const char *const award = R"(<circle cx="12" cy="9" r="6"/><path d="M8.5 14l-1.5 8 5-3 5 3-1.5-8"/>)";
const char *const barChart = R"(<path d="M6 20v-6M12 20V5M18 20v-10M3 20.5h18"/>)";
const char *const pieChart = R"(<path d="M20.5 15.5A9 9 0 1 1 8.5 3.7"/><path d="M21 12a9 9 0 0 0-9-9v9z"/>)";
const char *const trendUp = R"(<path d="M3 17l6-6 4 4 8-8M15 7h6v6"/>)";
const char *const trendDown = R"(<path d="M3 7l6 6 4-4 8 8M15 17h6v-6"/>)";
const char *const clock = R"(<circle cx="12" cy="12" r="9"/><path d="M12 7v5l3.5 2"/>)";
const char *const users =
    R"(<circle cx="9" cy="8" r="3.5"/><path d="M2.5 20a6.5 6.5 0 0 1 13 0M16 4.6a3.5 3.5 0 0 1 0 6.8M18 14a6.5 6.5 0 0 1 3.5 6"/>)";
const char *const user = R"(<circle cx="12" cy="8" r="4"/><path d="M4.5 20.5a7.5 7.5 0 0 1 15 0"/>)";
const char *const layers = R"(<path d="M12 3L2.5 8 12 13l9.5-5zM2.5 16.5L12 21.5l9.5-5M2.5 12.2L12 17.2l9.5-5"/>)";
const char *const activity = R"(<path d="M22 12h-4l-3 8L9 4l-3 8H2"/>)";
const char *const phoneIn =
    R"(<path d="M5.2 3.5h3.3l1.7 4.6-2.3 1.5a11.6 11.6 0 0 0 6.5 6.5l1.5-2.3 4.6 1.7v3.3a1.7 1.7 0 0 1-1.8 1.7A16.6 16.6 0 0 1 3.5 5.3a1.7 1.7 0 0 1 1.7-1.8zM21 3l-6 6M15 4v5h5"/>)";
const char *const phoneOut =
    R"(<path d="M5.2 3.5h3.3l1.7 4.6-2.3 1.5a11.6 11.6 0 0 0 6.5 6.5l1.5-2.3 4.6 1.7v3.3a1.7 1.7 0 0 1-1.8 1.7A16.6 16.6 0 0 1 3.5 5.3a1.7 1.7 0 0 1 1.7-1.8zM15 9l6-6M16 3h5v5"/>)";
const char *const check = R"(<path d="M5 12.5l4.5 4.5L19 7.5"/>)";
const char *const close = R"(<path d="M6 6l12 12M18 6L6 18"/>)";
const char *const chevronDown = R"(<path d="M6 9l6 6 6-6"/>)";
const char *const calendar =
    R"(<rect x="3.5" y="5" width="17" height="15" rx="2"/><path d="M3.5 10h17M8 3v4M16 3v4"/>)";
const char *const refresh = R"(<path d="M20 11a8 8 0 1 0-2.3 5.7M20 4v7h-7"/>)";
const char *const search = R"(<circle cx="11" cy="11" r="6.5"/><path d="M16 16l5 5"/>)";
const char *const alert = R"(<circle cx="12" cy="12" r="9"/><path d="M12 7.5v5.5M12 16.5v.5"/>)";
const char *const inbox = R"(<path d="M3 13l3-8h12l3 8v6H3zM3 13h5l1.5 2.5h5L16 13h5"/>)";
const char *const zap = R"(<path d="M13 2L4 14h7l-1 8 9-12h-7z"/>)";
} // namespace report_icon

void paintReportIcon(QPainter &painter, const QRectF &rect, const char *outline, const QColor &colour,
                     qreal strokeWidth) {
    line_icon::paint(painter, rect, outline, colour, strokeWidth);
}

// The callback reaches the pure virtual paintPicture(), so the picture must not be requested
// before the subclass is fully constructed. The count rises here, inside the callback, so copying
// a cached picture leaves it unchanged.
PaintedReportPiece::PaintedReportPiece(QWidget *parent)
    : QWidget(parent), picture_([this](QPainter &painter, QSize size) {
          ++paintCount_;
          painter.setRenderHint(QPainter::Antialiasing);
          painter.setRenderHint(QPainter::TextAntialiasing);
          paintPicture(painter, size);
      }) {}

void PaintedReportPiece::refresh() {
    picture_.invalidate();
    update();
}

// Asks for the same size and pixel ratio as paintEvent(), so that the later repaint can use this
// picture. An empty widget has nothing to prepare.
void PaintedReportPiece::paintAhead() {
    if (!size().isEmpty())
        picture_.at(size(), devicePixelRatioF());
}

void PaintedReportPiece::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture_.at(size(), devicePixelRatioF()));
}

void PaintedReportPiece::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // These changes can alter colours, glyphs or mirroring while the size stays the same, so the
    // picture has to be dropped explicitly.
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::LayoutDirectionChange:
    case QEvent::StyleChange:
        refresh();
        break;
    default:
        break;
    }
}

void paintGradientText(QPainter &painter, const QRectF &box, int flags, const QString &text,
                       const QGradient &gradient) {
    if (text.isEmpty())
        return;
    // The world transform leaves out the device pixel ratio, so a high-density screen alone does
    // not lead into this branch.
    if (painter.worldTransform().type() > QTransform::TxTranslate) {
        // A scaled or turned painter would copy the layer through a resampling; it keeps the pen.
        painter.save();
        painter.setPen(QPen(QBrush(gradient), 1));
        painter.drawText(box, flags, text);
        painter.restore();
        return;
    }
    // The layer covers whole device pixels, so that its copy lands on them exactly at any scale factor.
    const QTransform toDevice = painter.deviceTransform();
    // The box is joined with the text's own bounds so that overhanging text fits, then rounded
    // outwards. With an untranslated painter at ratio 1.5, a span from 5 to 25 maps to 7.5 to 37.5
    // and becomes 7 to 38, which is 31 pixels.
    const QRect pixels = toDevice.mapRect(box.united(painter.boundingRect(box, flags, text))).toAlignedRect();
    if (pixels.isEmpty())
        return;
    const qreal ratio = painter.device()->devicePixelRatioF();
    // Mapping the rounded corner back gives the logical position that falls on a whole device
    // pixel; in the example, 7 / 1.5, about 4.67.
    const QPointF origin = toDevice.inverted().map(QPointF(pixels.topLeft()));
    const QRectF area(origin, QSizeF(pixels.size()) / ratio);
    QImage layer(pixels.size(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    QPainter glyphs(&layer);
    glyphs.setRenderHints(painter.renderHints());
    glyphs.setLayoutDirection(painter.layoutDirection());
    glyphs.setFont(painter.font());
    // With this shift the layer shares the painter's coordinates, so box and gradient apply
    // unchanged.
    glyphs.translate(-origin);
    glyphs.setPen(Qt::black);
    glyphs.drawText(box, flags, text);
    // SourceIn keeps the gradient only where glyphs already cover the layer, in proportion to
    // their alpha. Black therefore serves as a mask and never shows, but it must be opaque.
    glyphs.setCompositionMode(QPainter::CompositionMode_SourceIn);
    glyphs.fillRect(area, gradient);
    glyphs.end();
    painter.drawImage(origin, layer);
}

void paintReportFrame(QPainter &painter, const QWidget *widget, qreal radius, const QColor &fill,
                      const QColor &border) {
    auto frame = [radius, fill, border](QPainter &on, QSize size) {
        on.setRenderHint(QPainter::Antialiasing);
        on.setPen(QPen(border, 1));
        on.setBrush(fill);
        // The half-pixel inset centres the one-pixel border on pixel centres, keeping its straight
        // edges sharp and inside the size.
        on.drawRoundedRect(QRectF(0, 0, size.width(), size.height()).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    };
    // Corners as drawn, one pixel of edge and middle between them: a straight run is the same at every point.
    const int corner = qCeil(radius) + 1;
    // A radius of 12 gives corners of 13 and a piece 27 pixels square.
    const QSize piece(2 * corner + 1, 2 * corner + 1);
    // Below that size the corner tiles would no longer fit side by side, so the frame is drawn
    // directly.
    if (widget->width() < piece.width() || widget->height() < piece.height()) {
        frame(painter, widget->size());
        return;
    }
    // The key names everything the frame lambda captures; another captured value would have to
    // join it, or different frames would share one picture. HexArgb includes alpha, so fills
    // differing only in opacity stay apart.
    const QString key = QStringLiteral("reportFrame/%1/%2/%3")
                            .arg(radius)
                            .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb));
    qDrawBorderPixmap(&painter, widget->rect(), QMargins(corner, corner, corner, corner),
                      sharedPicture(key, piece, widget->devicePixelRatioF(), frame));
}
