/*
 * Supplies the small building blocks of the call pages: theme colours, icon tiles, pills, text
 * labels, info items, panels and two kinds of button. Widths for table cells are measured with the
 * same font sizes and weights that the labels use, so the two have to change together. Tiles,
 * panels and idle square buttons are drawn into pixmaps kept in function-level caches, whose keys
 * name what changes the picture; a new input to the drawing has to join its key. These caches hold
 * pixmaps without a lock and belong to the GUI thread.
 */
#include "Features/crm_features/shared/presentation/call_page_parts.h"

#include "core/theme/active_theme.h"
#include "core/widgets/line_icon.h"
#include "core/widgets/symbol_icon.h"

#include <QApplication>

#include <QCache>
#include <QHBoxLayout>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace call_page {

// A snapshot of the context's theme: the colours do not follow a later theme change, so of() has
// to be called again then. Card, surface and border are translucent and let the ground show
// through.
Palette Palette::of(const QWidget *context) {
    Palette palette;
    palette.dark = ActiveTheme::of(context).isDark();
    const bool dark = palette.dark;
    palette.textPrimary = dark ? QColor(Qt::white) : QColor(0x0F, 0x17, 0x2A);
    palette.textSecondary = dark ? QColor(0x94, 0xA3, 0xB8) : QColor(0x64, 0x74, 0x8B);
    palette.cardBg = dark ? tint(QColor(0x1E, 0x29, 0x3B), 0.8) : tint(QColor(Qt::white), 0.95);
    palette.surfaceBg = dark ? tint(QColor(0x0F, 0x17, 0x2A), 0.6) : tint(QColor(0xF8, 0xFA, 0xFC), 0.6);
    palette.border = dark ? tint(QColor(Qt::white), 0.08) : tint(QColor(0x0F, 0x17, 0x2A), 0.08);
    return palette;
}

// Sets the alpha and does not multiply it: a half-transparent colour tinted with 0.15 ends at
// 0.15, not 0.075.
QColor tint(const QColor &color, qreal opacity) {
    QColor tinted = color;
    tinted.setAlphaF(float(opacity));
    return tinted;
}

QLabel *tile(const char *outline, const QColor &color, int side, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setFixedSize(side, side);
    const qreal dpr = parent ? parent->devicePixelRatioF() : 1.0;
    // Rows come and go while the list scrolls: each picture is drawn once.
    static QHash<QString, QPixmap> drawn;
    // The outline counts by its address, not its text, so it should be a constant that stays in
    // place. The pixel ratio is included because a picture drawn for one screen would look blurred
    // on another.
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(quintptr(outline)).arg(color.rgba()).arg(side).arg(dpr);
    auto found = drawn.constFind(key);
    if (found == drawn.constEnd()) {
        QPixmap picture(QSize(side, side) * dpr);
        picture.setDevicePixelRatio(dpr);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint(color, 0.15));
        painter.drawRoundedRect(QRectF(0, 0, side, side), side * 0.28, side * 0.28);
        // The icon takes the middle half: a side of 40 gives an inset of 10 and a 20x20 icon.
        const qreal inset = side * 0.25;
        line_icon::paint(painter, QRectF(inset, inset, side - 2 * inset, side - 2 * inset), outline, color, 1.9);
        // The painter has to finish before the pixmap is copied into the hash.
        painter.end();
        found = drawn.insert(key, picture);
    }
    label->setPixmap(*found);
    return label;
}

// Measures with the application's font, so no label has to exist yet. The weights match those that
// text() and PillLabel set.
int textWidth(const QString &text, int pixelSize, bool bold) {
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    return QFontMetrics(font).horizontalAdvance(text) + 4; // as ElidedLabel::sizeHint, and a little over
}

// Measured on a sample, not on the row's own number, so the cells of a column come out equally
// wide. The 8 is the gap between tile and number.
int numberCellWidth(int tileSide) { return tileSide + 8 + textWidth(QStringLiteral("+000000000000"), 13, true); }

int dateTimeCellWidth() { return textWidth(QStringLiteral("May 00, 0000 - 00:00 PM"), 12); }

// The 16 is the 8 px margin on both sides of a plain pill. A checked pill has 24 + 8 = 32 and is
// not covered by this.
int pillWidth(const QString &text) { return textWidth(text, 12, true) + 16; }

namespace {

// A label on a rounded tint of its colour.
class PillLabel : public ElidedLabel {
public:
    // The 24 px margin of a checked pill is 8 px of edge, the 12 px mark and a 4 px gap. In a
    // right-to-left layout it moves to the right side.
    PillLabel(const QString &text, const QColor &color, QWidget *parent, bool checked = false)
        : ElidedLabel(text, parent), color_(color), checked_(checked) {
        // A check mark, drawn at the start, takes its room from the margin on that side.
        setContentsMargins(checked && !isRightToLeft() ? 24 : 8, 3, checked && isRightToLeft() ? 24 : 8, 3);
        if (checked)
            setProperty("symbolIcon", QString::fromLatin1(symbol_icon::name(SymbolIcon::check)));
        QFont font = this->font();
        font.setPixelSize(12);
        font.setWeight(QFont::DemiBold);
        setFont(font);
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, color);
        setPalette(palette);
    }

protected:
    // Painted here: the application's style sheet would otherwise give the text its own colour.
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint(color_, 0.1));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        painter.setPen(color_);
        painter.setFont(font());
        // Without the margins, so centred text keeps clear of the check mark.
        const QRect box = contentsRect();
        painter.drawText(box, Qt::AlignCenter, text()); // already cut to the box
        if (checked_) {
            const int side = 12;
            // Mirrored with the layout: in a 100 px wide pill the mark starts at 8, or at 100 - 8
            // - 12 = 80 from right to left.
            const int x = isRightToLeft() ? width() - 8 - side : 8;
            painter.drawPixmap(x, (height() - side) / 2,
                               symbol_icon::pixmap(SymbolIcon::check, side, color_, devicePixelRatioF(), 2.2));
        }
    }

private:
    QColor color_;
    bool checked_ = false;
};

} // namespace

QLabel *pill(const QString &text, const QColor &color, QWidget *parent, const char *) {
    auto *label = new PillLabel(text, color, parent);
    // The pill may shrink below its text, which is then elided, but does not grow past it. The
    // minimum of 24 leaves 8 px for text between the margins.
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    label->setMinimumWidth(24);
    return label;
}

QLabel *checkedPill(const QString &text, const QColor &color, QWidget *parent) {
    auto *label = new PillLabel(text, color, parent, true);
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // 32 px of margins plus the same 8 px for text as in pill().
    label->setMinimumWidth(40);
    return label;
}

ElidedLabel *text(const QString &text, const QColor &color, int pixelSize, QWidget *parent, bool bold) {
    auto *label = new ElidedLabel(text, parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(bold ? QFont::DemiBold : QFont::Normal);
    label->setFont(font);
    recolor(label, color);
    return label;
}

// HexArgb keeps the alpha, as in #ff94a3b8; the default format would drop it. The call replaces
// the label's whole style sheet, so other rules set on it are lost.
void recolor(QLabel *label, const QColor &color) {
    // The application's style sheet outranks a palette.
    label->setStyleSheet(QStringLiteral("color:%1;").arg(color.name(QColor::HexArgb)));
}

// The transparent border makes Panel draw no outline. The value label can be found by its caption,
// as "info:" + caption.
QWidget *infoItem(const char *outline, const QColor &accent, const QString &caption, const QString &value,
                  QWidget *parent) {
    const Palette palette = Palette::of(parent);
    auto *item = new Panel(palette.surfaceBg, QColor(Qt::transparent), 10, parent);
    auto *row = new QHBoxLayout(item);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(8);
    row->addWidget(tile(outline, accent, 22, item));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(text(caption, palette.textSecondary, 10, item));
    QLabel *valueLabel = text(value, palette.textPrimary, 12, item, true);
    valueLabel->setObjectName(QStringLiteral("info:") + caption);
    texts->addWidget(valueLabel);
    row->addLayout(texts, 1);
    return item;
}

Panel::Panel(QColor fill, QColor border, int radius, QWidget *parent)
    : QWidget(parent), fill_(std::move(fill)), border_(std::move(border)), radius_(radius) {}

void Panel::paintEvent(QPaintEvent *) {
    // The rows of a list share their size and colours, and an antialiased outline as wide as a row costs more
    // than the rest of the row: each such picture is drawn once and copied.
    const qreal dpr = devicePixelRatioF();
    // In device pixels, so the picture is sharp at the current ratio; an empty size has nothing to
    // draw.
    const QSize pixels = size() * dpr;
    if (pixels.isEmpty())
        return;
    static QCache<QString, QPixmap> drawn(16 * 1024); // KiB
    const QString key = QStringLiteral("%1x%2|%3|%4|%5|%6")
                            .arg(pixels.width())
                            .arg(pixels.height())
                            .arg(fill_.rgba())
                            .arg(border_.rgba())
                            .arg(radius_)
                            .arg(dpr);
    QPixmap picture;
    // Copied out, as the cached object belongs to the cache; the copy shares its pixels.
    if (const QPixmap *found = drawn.object(key)) {
        picture = *found;
    } else {
        picture = QPixmap(pixels);
        picture.setDevicePixelRatio(dpr);
        picture.fill(Qt::transparent);
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(border_.alpha() ? QPen(border_, 1) : Qt::NoPen);
        painter.setBrush(fill_);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
        painter.end();
        // The cost is the picture's size in KiB at 4 bytes a pixel, plus 1 so that tiny ones still
        // count: 800x60 gives 187 + 1 = 188. The cache owns the new pixmap and may delete it at
        // once if it is too large, so the local picture is what gets drawn.
        drawn.insert(key, new QPixmap(picture), int(qint64(pixels.width()) * pixels.height() * 4 / 1024) + 1);
    }
    QPainter(this).drawPixmap(0, 0, picture);
}

namespace {

// Qt counts arcs in sixteenths of a degree, with negative spans clockwise: this one runs from 12
// o'clock round to 9 and leaves the upper left quarter open. It stands still, as the angles are
// fixed.
void paintSpinner(QPainter &painter, const QRectF &box, const QColor &color) {
    painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawArc(box, 90 * 16, -270 * 16);
}

} // namespace

SquareButton::SquareButton(const char *outline, const QColor &color, const QString &tooltip, int side, QWidget *parent)
    : QAbstractButton(parent), outline_(outline), color_(color), side_(side), idleTooltip_(tooltip) {
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(side, side);
}

// Changes the look and the tooltip only; the button stays enabled and still emits clicks.
void SquareButton::setBusy(bool busy, const QString &busyTooltip) {
    busy_ = busy;
    setToolTip(busy ? busyTooltip : idleTooltip_);
    update();
}

void SquareButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // With a side of 32 the inset is 8.96, which leaves about 14 px for the icon or the spinner.
    const qreal inset = side_ * 0.28;
    const QRectF box = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    const bool hovered = underMouse();
    if (!busy_) {
        // Every row shows the same few buttons: each face is drawn once.
        const qreal dpr = devicePixelRatioF();
        static QHash<QString, QPixmap> faces;
        // Hover is part of the key because it changes the fill from 0.12 to 0.2.
        const QString key = QStringLiteral("%1|%2|%3x%4|%5|%6")
                                .arg(quintptr(outline_))
                                .arg(color_.rgba())
                                .arg(width())
                                .arg(height())
                                .arg(hovered)
                                .arg(dpr);
        auto found = faces.constFind(key);
        if (found == faces.constEnd()) {
            QPixmap face(size() * dpr);
            face.setDevicePixelRatio(dpr);
            face.fill(Qt::transparent);
            QPainter facePainter(&face);
            facePainter.setRenderHint(QPainter::Antialiasing);
            facePainter.setPen(Qt::NoPen);
            facePainter.setBrush(tint(color_, hovered ? 0.2 : 0.12));
            facePainter.drawRoundedRect(QRectF(rect()), 8, 8);
            line_icon::paint(facePainter, box, outline_, color_, 1.9);
            facePainter.end();
            found = faces.insert(key, face);
        }
        painter.drawPixmap(0, 0, *found);
        return;
    }
    // The busy face is drawn directly at each paint and does not enter the cache.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint(color_, hovered ? 0.2 : 0.12));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    paintSpinner(painter, box, color_);
}

ActionButton::ActionButton(const char *outline, const QString &label, const QColor &color, bool primary,
                           QWidget *parent)
    : QAbstractButton(parent), outline_(outline), color_(color), primary_(primary), idleLabel_(label) {
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    QFont font = this->font();
    font.setPixelSize(12);
    font.setWeight(QFont::DemiBold);
    setFont(font);
}

void ActionButton::setBusy(bool busy, const QString &busyLabel) {
    busy_ = busy;
    setText(busy ? busyLabel : idleLabel_);
    // The busy label may be longer or shorter, and sizeHint() depends on it, so the layout has to
    // ask again.
    updateGeometry();
    update();
}

// The extra width mirrors paintEvent(): 16 + 14 icon + 6 gap + 16 = 52 for a primary button, 12 +
// 14 + 6 + 12 = 44 otherwise. Changing an offset there means changing it here.
QSize ActionButton::sizeHint() const { return {fontMetrics().horizontalAdvance(text()) + (primary_ ? 52 : 44), 32}; }

void ActionButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A primary button is filled solid with white ink and looks the same under the mouse; the
    // other form deepens its tint.
    painter.setBrush(primary_ ? color_ : tint(color_, underMouse() ? 0.2 : 0.12));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    const QColor ink = primary_ ? QColor(Qt::white) : color_;
    const QRectF icon(primary_ ? 16 : 12, (height() - 14) / 2.0, 14, 14);
    if (busy_)
        paintSpinner(painter, icon, ink);
    else
        line_icon::paint(painter, icon, outline_, ink, 1.9);
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(QRectF(icon.right() + 6, 0, width() - icon.right() - 6, height()),
                     Qt::AlignVCenter | Qt::AlignLeft, text());
}

} // namespace call_page
