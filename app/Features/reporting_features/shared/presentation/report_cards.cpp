/*
 * Draws two kinds of key-figure tile by hand and builds a section card and an empty-section
 * placeholder from ordinary labels. A tile keeps its content as a plain value: setContent() stores
 * it and calls refresh(), and paintPicture() later copies the costly background from
 * sharedPicture() and draws the texts over it. Text positions are fixed offsets passed through
 * cardLine(), which mirrors them for right-to-left layouts. The section card works the other way
 * round: its colours are baked into the labels' style sheets, so restyle() has to run again when
 * the palette changes, while its frame reads the palette at paint time.
 */
#include "Features/reporting_features/shared/presentation/report_cards.h"

#include "core/widgets/line_icon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <algorithm>

namespace {

// The accent with its HSL lightness moved by delta, kept within 0..1.
QColor shadeOfAccent(const QColor &accent, qreal delta) {
    // A grey has no hue and reports -1, which fromHslF() accepts, so a grey accent stays grey.
    const QColor hsl = accent.toHsl();
    // Without the clamp a light accent could leave the range, such as 0.97 + 0.06 = 1.03, and
    // fromHslF() would return an invalid colour. The alpha is carried over unchanged.
    return QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(),
                            std::clamp(float(hsl.lightnessF() + delta), 0.0f, 1.0f), hsl.alphaF());
}

// A start-aligned text box of the given height at top, mirrored in a right-to-left piece.
QRectF cardLine(const QWidget *widget, qreal left, qreal top, qreal width, qreal height) {
    // In a widget 300 px wide, a box at 18 that is 36 wide moves to 300 - 18 - 36 = 246, which
    // leaves the same 18 px at the right edge. The mirror uses the widget's own width, so the
    // picture being painted must be as wide as the widget.
    if (widget->layoutDirection() == Qt::RightToLeft)
        return QRectF(widget->width() - left - width, top, width, height);
    return QRectF(left, top, width, height);
}

} // namespace

KpiCard::KpiCard(QWidget *parent) : PaintedReportPiece(parent) {
    // The height is fixed because paintPicture() places its lines at fixed offsets; the last one
    // ends at 108 + 16 = 124. A change of height needs new offsets too.
    setMinimumHeight(132);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(132);
}

void KpiCard::setContent(const Content &content) {
    // The comparison covers the whole content, but the icon is compared by address: the same icon
    // data at another address counts as a change and costs a repaint.
    if (content == content_)
        return;
    content_ = content;
    refresh();
}

void KpiCard::paintPicture(QPainter &painter, QSize size) {
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // visualAlignment() swaps left for right in a right-to-left layout and marks the result as
    // absolute, so QPainter does not swap it back.
    const Qt::Alignment start = QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter);
    const QRectF iconBox = cardLine(this, 18, 16, 36, 36);
    // The gradient, the icon box and the icon follow the colours and the icon only: painted once and copied, so
    // new figures cost their texts. Large antialiased fills are what a repaint costs (Qt hands each to its
    // thread pool).
    const QString key = QStringLiteral("kpiCard/%1/%2/%3/%4")
                            .arg(content_.from.name(QColor::HexArgb), content_.to.name(QColor::HexArgb))
                            .arg(reinterpret_cast<quintptr>(content_.icon))
                            .arg(rtl);
    // The key has to name whatever the lambda reads besides the size and pixel ratio passed next
    // to it. The direction is part of it because the icon box changes sides. A new input that is
    // left out of the key would let cards that differ in it share one picture.
    painter.drawPixmap(0, 0,
                       sharedPicture(key, size, painter.device()->devicePixelRatioF(), [&](QPainter &layer, QSize) {
                           layer.setRenderHint(QPainter::Antialiasing);
                           const QRectF box(0, 0, size.width(), size.height());
                           QLinearGradient fill(box.topLeft(), box.bottomRight());
                           fill.setColorAt(0, content_.from);
                           fill.setColorAt(1, content_.to);
                           layer.setPen(Qt::NoPen);
                           layer.setBrush(fill);
                           layer.drawRoundedRect(box, 16, 16);
                           // Translucent white instead of a fixed colour, so the box is a lighter
                           // tint of whichever gradient lies under it.
                           layer.setBrush(QColor(255, 255, 255, 56));
                           layer.drawRoundedRect(iconBox, 10, 10);
                           // A null icon leaves the box empty. The 8 px inset gives an icon of 36
                           // - 16 = 20 px.
                           if (content_.icon)
                               line_icon::paint(layer, iconBox.adjusted(8, 8, -8, -8), content_.icon, Qt::white, 2);
                       }));
    painter.setPen(Qt::NoPen);
    if (!content_.trend.isEmpty()) {
        const QFont pillFont = reportFont(this, 11, true);
        // The 34 px are 8 before the arrow, 14 for the arrow, 4 after it, 6 at the far end and 2
        // to spare, so rounding does not crowd the text. A text of 30 px gives a pill of 64.
        const qreal width = QFontMetricsF(pillFont).horizontalAdvance(content_.trend) + 34;
        // The pill hangs from the end edge, opposite the icon box, and grows towards the middle as
        // its text gets longer.
        const QRectF pill(rtl ? 16 : size.width() - 16 - width, 20, width, 24);
        painter.setBrush(QColor(255, 255, 255, 56));
        painter.drawRoundedRect(pill, 12, 12);
        const QRectF arrow(rtl ? pill.right() - 22 : pill.left() + 8, pill.top() + 5, 14, 14);
        line_icon::paint(painter, arrow, content_.trendRising ? report_icon::trendUp : report_icon::trendDown,
                         Qt::white, 2.2);
        painter.setFont(pillFont);
        painter.setPen(Qt::white);
        painter.drawText(rtl ? pill.adjusted(6, 0, -26, 0) : pill.adjusted(26, 0, -6, 0), Qt::AlignCenter,
                         content_.trend);
    }
    // Leaves 18 px at both sides, matching the left offset of the three lines below.
    const qreal inner = size.width() - 36;
    const QFont valueFont = reportFont(this, 26, true);
    painter.setFont(valueFont);
    painter.setPen(Qt::white);
    // The three text boxes follow on without gaps: 58 + 32 = 90, 90 + 18 = 108. The text is cut
    // with the metrics of the font set on the painter; other metrics would cut it at the wrong
    // place.
    painter.drawText(cardLine(this, 18, 58, inner, 32), start,
                     QFontMetricsF(valueFont).elidedText(content_.value, Qt::ElideRight, inner));
    const QFont titleFont = reportFont(this, 13, true);
    painter.setFont(titleFont);
    painter.setPen(QColor(255, 255, 255, 235));
    painter.drawText(cardLine(this, 18, 90, inner, 18), start,
                     QFontMetricsF(titleFont).elidedText(content_.title, Qt::ElideRight, inner));
    const QFont captionFont = reportFont(this, 11, false);
    painter.setFont(captionFont);
    painter.setPen(QColor(255, 255, 255, 190));
    painter.drawText(cardLine(this, 18, 108, inner, 16), start,
                     QFontMetricsF(captionFont).elidedText(content_.caption, Qt::ElideRight, inner));
}

CreativeIndicatorTile::CreativeIndicatorTile(QWidget *parent, int width) : PaintedReportPiece(parent) {
    // The caption box in paintPicture() ends at 80 + 20 = 100, which leaves 12 px of the fixed
    // height below it.
    setFixedSize(width, 112);
}

void CreativeIndicatorTile::setContent(const Content &content) {
    if (content == content_)
        return;
    content_ = content;
    refresh();
}

void CreativeIndicatorTile::paintPicture(QPainter &painter, QSize size) {
    // Read at each painting, so after a theme change a repaint is enough and no colour has to be
    // stored.
    const ReportPalette palette = ReportPalette::current();
    const Qt::Alignment start = QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter);
    // The wash, the badge and the icon follow the accent, the icon and the theme only: painted once and copied
    // (see KpiCard).
    const QString key = QStringLiteral("indicatorTile/%1/%2/%3/%4")
                            .arg(content_.accent.name(QColor::HexArgb))
                            .arg(reinterpret_cast<quintptr>(content_.icon))
                            .arg(palette.dark)
                            .arg(layoutDirection() == Qt::RightToLeft);
    // The dark flag stands for the theme in the key because it is the one palette value the lambda
    // uses. Drawing with another palette colour in there would need that colour in the key as
    // well.
    painter.drawPixmap(0, 0,
                       sharedPicture(key, size, painter.device()->devicePixelRatioF(), [&](QPainter &layer, QSize) {
                           layer.setRenderHint(QPainter::Antialiasing);
                           // A 1 px pen is centred on its path, so the half-pixel inset puts the
                           // border on whole pixels and inside the picture; at 0 half of it would
                           // be cut off.
                           const QRectF box = QRectF(0, 0, size.width(), size.height()).adjusted(0.5, 0.5, -0.5, -0.5);
                           layer.setPen(QPen(reportAlpha(content_.accent, 0.35), 1));
                           layer.setBrush(reportAlpha(content_.accent, palette.dark ? 0.14 : 0.07));
                           layer.drawRoundedRect(box, 14, 14);
                           const QRectF badge = cardLine(this, 14, 14, 26, 26);
                           QLinearGradient badgeFill(badge.topLeft(), badge.bottomRight());
                           // An accent of lightness 0.50 runs from 0.56 at the top left to 0.42 at
                           // the bottom right.
                           badgeFill.setColorAt(0, shadeOfAccent(content_.accent, 0.06));
                           badgeFill.setColorAt(1, shadeOfAccent(content_.accent, -0.08));
                           // The border pen is still set from the wash and would outline the
                           // badge.
                           layer.setPen(Qt::NoPen);
                           layer.setBrush(badgeFill);
                           layer.drawRoundedRect(badge, 8, 8);
                           if (content_.icon)
                               line_icon::paint(layer, badge.adjusted(6, 6, -6, -6), content_.icon, Qt::white, 2.2);
                       }));
    // For the default width this is 188 - 28 = 160. The label starts at 14 + 26 + 8 = 48 and gets
    // 160 - 34 = 126, so it ends at 174, 14 px from the edge.
    const qreal inner = size.width() - 28;
    const QFont labelFont = reportFont(this, 10, true);
    painter.setFont(labelFont);
    painter.setPen(palette.textSecondary);
    // The capitals are made before the text is measured, as they are usually wider than the label
    // given and would otherwise overrun the box.
    painter.drawText(cardLine(this, 48, 14, inner - 34, 26), start,
                     QFontMetricsF(labelFont).elidedText(content_.label.toUpper(), Qt::ElideRight, inner - 34));
    const QFont valueFont = reportFont(this, 22, true);
    const QRectF valueBox = cardLine(this, 14, 46, inner, 30);
    QLinearGradient valueFill(valueBox.topLeft(), valueBox.topRight());
    valueFill.setColorAt(0, palette.textPrimary);
    // The accent is lightened on the dark theme and darkened on the light one, which keeps the far
    // end of the value apart from the background.
    valueFill.setColorAt(1, shadeOfAccent(content_.accent, palette.dark ? 0.06 : -0.08));
    painter.setFont(valueFont);
    paintGradientText(painter, valueBox, start,
                      QFontMetricsF(valueFont).elidedText(content_.value, Qt::ElideRight, inner), valueFill);
    // The dot's centre, 87 + 3 = 90, is also the middle of the caption box, which runs from 80 to
    // 100.
    const QRectF dot = cardLine(this, 14, 87, 6, 6);
    painter.setPen(Qt::NoPen);
    painter.setBrush(content_.accent);
    painter.drawEllipse(dot);
    const QFont captionFont = reportFont(this, 11, false);
    painter.setFont(captionFont);
    painter.setPen(palette.textSecondary);
    painter.drawText(cardLine(this, 26, 80, inner - 12, 20), start,
                     QFontMetricsF(captionFont).elidedText(content_.caption, Qt::ElideRight, inner - 12));
}

ReportSectionCard::ReportSectionCard(const char *icon, const QString &title, const QString &subtitle,
                                     const QColor &accent, QWidget *parent)
    : QWidget(parent), icon_(icon), accent_(accent), iconTile_(new QLabel(this)), title_(new QLabel(title, this)),
      subtitle_(new QLabel(subtitle, this)), content_(new QVBoxLayout) {
    // A label guesses the format by default, so a title that looks like markup would be rendered
    // as such.
    title_->setTextFormat(Qt::PlainText);
    subtitle_->setTextFormat(Qt::PlainText);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 20);
    column->setSpacing(16);
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    iconTile_->setFixedSize(36, 36);
    iconTile_->setAlignment(Qt::AlignCenter);
    header->addWidget(iconTile_, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(title_);
    titles->addWidget(subtitle_);
    header->addLayout(titles, 1);
    column->addLayout(header);
    // A card without a title is a plain frame.
    for (QWidget *part :
         {static_cast<QWidget *>(iconTile_), static_cast<QWidget *>(title_), static_cast<QWidget *>(subtitle_)})
        part->setVisible(!title.isEmpty());
    // With the header hidden the gap below it goes too, and the content starts at the top margin.
    if (title.isEmpty())
        column->setSpacing(0);
    // content_ was created without a parent; this call hands it to the card's layout, which then
    // owns it. The stretch gives it the height the header does not need.
    column->addLayout(content_, 1);
    content_->setContentsMargins(0, 0, 0, 0);
    restyle();
}

// Changes the text alone. In a card built without a title the label stays hidden, whatever is set
// here.
void ReportSectionCard::setSubtitle(const QString &subtitle) { subtitle_->setText(subtitle); }
QString ReportSectionCard::subtitle() const { return subtitle_->text(); }

// The colours are written into style sheets and a pixmap, which do not follow the palette by
// themselves. The constructor calls this last, once the labels exist.
void ReportSectionCard::restyle() {
    const ReportPalette palette = ReportPalette::current();
    title_->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 15px; font-weight: 700; }").arg(palette.textPrimary.name()));
    subtitle_->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 12px; }").arg(palette.textSecondary.name()));
    // The name has to carry the alpha (#AARRGGBB); the short form would drop it and paint the tile
    // in the full accent.
    iconTile_->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 10px; }")
                                 .arg(reportAlpha(accent_, 0.15).name(QColor::HexArgb)));
    if (icon_)
        iconTile_->setPixmap(line_icon::pixmap(icon_, 20, accent_, devicePixelRatioF(), 2));
}

void ReportSectionCard::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    // The frame needs no work here, since paintEvent() reads the palette afresh.
    if (event->type() == QEvent::PaletteChange)
        restyle();
}

void ReportSectionCard::paintEvent(QPaintEvent *) {
    const ReportPalette palette = ReportPalette::current();
    QPainter painter(this);
    paintReportFrame(painter, this, 16, palette.cardBg, palette.border);
}

QWidget *reportPlaceholder(const QString &text, const char *icon, QWidget *parent) {
    const ReportPalette palette = ReportPalette::current();
    // The parent owns the box; with a null parent the caller does. The colours are read once while
    // it is built.
    auto *box = new QWidget(parent);
    box->setObjectName(QStringLiteral("reportPlaceholder"));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(8, 24, 8, 24);
    column->setSpacing(10);
    // Without an icon the text stands alone, with no empty space kept above it.
    if (icon) {
        auto *picture = new QLabel(box);
        picture->setAlignment(Qt::AlignCenter);
        picture->setPixmap(
            line_icon::pixmap(icon, 44, reportAlpha(palette.textSecondary, 0.4), box->devicePixelRatioF(), 1.6));
        column->addWidget(picture);
    }
    auto *label = new QLabel(text, box);
    label->setObjectName(QStringLiteral("reportPlaceholderText"));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    // A long text wraps within the section instead of forcing it wider.
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 13px; }").arg(palette.textSecondary.name()));
    column->addWidget(label);
    return box;
}
