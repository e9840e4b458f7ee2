#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// Colours, type and language of the sign-in screens, which draw in a palette of their own rather than
// the application theme.
namespace signin {

inline constexpr QRgb brandGreenRgb = 0x5FB141;
inline constexpr QRgb errorRedRgb = 0xEF4444;

inline QColor rgb(QRgb value) { return QColor::fromRgb(value); }
inline QColor brandGreen(double opacity = 1.0) {
    QColor c = rgb(brandGreenRgb);
    c.setAlphaF(float(opacity));
    return c;
}
inline QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(float(opacity));
    return color;
}
inline QColor white(double opacity = 1.0) { return withOpacity(Qt::white, opacity); }
inline QColor black(double opacity = 1.0) { return withOpacity(Qt::black, opacity); }
// Straight interpolation of the four channels, t from 0 (a) to 1 (b).
QColor mix(const QColor &a, const QColor &b, double t);

// The colour in style-sheet form, rgba(r, g, b, a).
QString css(const QColor &color);

// A font of the application's family at a logical pixel size, weight and letter spacing.
QFont typeface(qreal pixelSize, QFont::Weight weight = QFont::Normal, qreal letterSpacing = 0);

// The start edge of a reading direction as an absolute alignment, which a right-to-left painter or
// widget does not mirror back to the other edge.
Qt::Alignment startAlignment(bool rtl, Qt::Alignment vertical = Qt::AlignVCenter);
// Puts a label's text at the start edge of the screen's reading direction, whatever its script.
void alignToStart(QLabel *label, Qt::Alignment vertical = Qt::AlignVCenter);
// A label of plain text in font and colour, on no background, aligned to the start edge.
QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent);
// A row of the label between two hairlines of the colour that share the rest of the width.
QWidget *labelledDivider(QLabel *label, const QColor &lineColor, QWidget *parent);

// Whether the active theme is dark.
bool isDarkMode(const QWidget *widget);
// The UI language of the views being built: English or, for every other language, Arabic. A view
// takes it from the widget tree it will live in (L10n::of) while it builds its texts.
class TextLanguage {
public:
    explicit TextLanguage(const QWidget *context);
    ~TextLanguage();
    TextLanguage(const TextLanguage &) = delete;
    TextLanguage &operator=(const TextLanguage &) = delete;

private:
    const TextLanguage *outer_;
    bool english_;
    friend bool isEnglish();
};

// The language of the innermost TextLanguage being built under; English outside any.
bool isEnglish();
// The English or the Arabic literal, by that language.
QString text(const char *english, const char *arabic);

} // namespace signin
