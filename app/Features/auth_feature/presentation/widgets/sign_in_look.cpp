#include "Features/auth_feature/presentation/widgets/sign_in_look.h"

#include "core/localization/l10n.h"
#include "core/utils/theme/t_helper_functions.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

namespace signin {

QColor mix(const QColor &a, const QColor &b, double t) {
    auto channel = [t](float from, float to) { return from + (to - from) * float(t); };
    return QColor::fromRgbF(channel(a.redF(), b.redF()), channel(a.greenF(), b.greenF()), channel(a.blueF(), b.blueF()),
                            channel(a.alphaF(), b.alphaF()));
}

QString css(const QColor &color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alphaF());
}

QFont typeface(qreal pixelSize, QFont::Weight weight, qreal letterSpacing) {
    QFont f = QApplication::font();
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setWeight(weight);
    // Spacing letters apart breaks the joining of Arabic script.
    if (letterSpacing != 0 && isEnglish())
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

void alignToStart(QLabel *label, Qt::Alignment vertical) {
    // Latin text keeps to the start edge of a right-to-left screen too.
    const bool rtl = QGuiApplication::layoutDirection() == Qt::RightToLeft;
    label->setAlignment((rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | vertical);
}

QLabel *plainLabel(const QString &text, const QFont &font, const QColor &color, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(css(color)));
    alignToStart(label);
    return label;
}

bool isDarkMode(const QWidget *widget) { return THelperFunctions::isDarkMode(widget); }

namespace {
const TextLanguage *innermost = nullptr;
} // namespace

TextLanguage::TextLanguage(const QWidget *context) : outer_(innermost), english_(L10n::isEnglish(context)) { innermost = this; }

TextLanguage::~TextLanguage() { innermost = outer_; }

bool isEnglish() { return innermost ? innermost->english_ : true; }

QString text(const char *english, const char *arabic) {
    return isEnglish() ? QString::fromUtf8(english) : QString::fromUtf8(arabic);
}

} // namespace signin
