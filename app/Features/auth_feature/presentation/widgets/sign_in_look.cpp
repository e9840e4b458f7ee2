/*
 * Shared pieces for the sign-in widgets: colours, fonts, alignment, labels, dividers and the
 * choice of language. TextLanguage objects form a chain through outer_, and the newest one decides
 * what isEnglish and text return. typeface reads it too, so fonts as well as texts have to be made
 * while the right TextLanguage is alive.
 */
#include "Features/auth_feature/presentation/widgets/sign_in_look.h"

#include "core/localization/l10n.h"
#include "core/theme/t_helper_functions.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

namespace signin {

// t is not clamped. Alpha going from 0.2 to 0.6 at t = 0.25 gives 0.3.
QColor mix(const QColor &a, const QColor &b, double t) {
    auto channel = [t](float from, float to) { return from + (to - from) * float(t); };
    return QColor::fromRgbF(channel(a.redF(), b.redF()), channel(a.greenF(), b.greenF()), channel(a.blueF(), b.blueF()),
                            channel(a.alphaF(), b.alphaF()));
}

// Red, green and blue are written as 0 to 255 but alpha as 0 to 1: opaque brand green becomes
// rgba(95, 177, 65, 1).
QString css(const QColor &color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF());
}

QFont typeface(qreal pixelSize, QFont::Weight weight, qreal letterSpacing) {
    QFont f = QApplication::font();
    // Qt rejects a pixel size of zero or less, so 1 is the floor; 13.5 rounds to 14.
    f.setPixelSize(qMax(1, qRound(pixelSize)));
    f.setWeight(weight);
    // Spacing letters apart breaks the joining of Arabic script.
    if (letterSpacing != 0 && isEnglish())
        f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

// Without AlignAbsolute, Qt would swap left and right in a right-to-left layout and undo the
// choice made here.
Qt::Alignment startAlignment(bool rtl, Qt::Alignment vertical) {
    return (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute | vertical;
}

void alignToStart(QLabel *label, Qt::Alignment vertical) {
    // Latin text keeps to the start edge of a right-to-left screen too.
    label->setAlignment(startAlignment(QGuiApplication::layoutDirection() == Qt::RightToLeft, vertical));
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

QWidget *labelledDivider(QLabel *label, const QColor &lineColor, QWidget *parent) {
    auto *divider = new QWidget(parent);
    auto *row = new QHBoxLayout(divider);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    const QString line = QStringLiteral("background: %1;").arg(css(lineColor));
    auto hairline = [&] {
        auto *rule = new QWidget(divider);
        rule->setFixedHeight(1);
        rule->setAttribute(Qt::WA_StyledBackground);
        rule->setStyleSheet(line);
        return rule;
    };
    row->addWidget(hairline(), 1);
    row->addWidget(label);
    row->addWidget(hairline(), 1);
    return divider;
}

bool isDarkMode(const QWidget *widget) { return THelperFunctions::isDarkMode(widget); }

namespace {
// Shared without a lock, so TextLanguage objects belong on the GUI thread.
const TextLanguage *innermost = nullptr;
} // namespace

TextLanguage::TextLanguage(const QWidget *context) : outer_(innermost), english_(L10n::isEnglish(context)) {
    innermost = this;
}

// Restores the right language only when objects end in the reverse order of their creation, as
// local variables do.
TextLanguage::~TextLanguage() { innermost = outer_; }

bool isEnglish() { return innermost ? innermost->english_ : true; }

QString text(const char *english, const char *arabic) {
    return isEnglish() ? QString::fromUtf8(english) : QString::fromUtf8(arabic);
}

} // namespace signin
