/*
 * Turns one ThemeData into the two things Qt widgets take their look from: a style sheet text and
 * a QPalette. build joins the text of seven section functions, which fill numbered QString
 * templates with the help of fontRule, cssColor and wash. Rules match widgets by class or by the
 * properties surface, textRole, variant and error, so a widget takes part by carrying the right
 * property value. Nothing is stored or applied here: after a theme change both build and palette
 * have to be called again. Tooltip colours are chosen in both and must be changed together.
 */
#include "core/theme/theme_style_sheet.h"

#include "core/theme/c_colors.h"
#include "core/theme/theme_style.h"

#include <QStringList>

namespace ThemeStyleSheet {

namespace {

QString fontRule(const QString &family, const TextStyle &style) {
    // Each arg call fills the lowest-numbered marker still left, so the calls must stay in marker
    // order. The result is a list of declarations without braces, for callers to put inside a rule
    // of their own.
    return QStringLiteral("font-family: \"%1\"; font-size: %2px; font-weight: %3; color: %4;")
        .arg(family)
        .arg(style.size)
        .arg(style.weight)
        .arg(cssColor(style.color));
}

QColor containerColor(const ThemeData &theme) { return theme.isDark() ? CColors::darkContainer : CColors::textWhite; }

// A light wash of the text colour: hover and pressed states of frameless components.
QColor wash(const ThemeData &theme, qreal opacity) { return CColors::withOpacity(theme.textColor(), opacity); }

QString surfaces(const ThemeData &t) {
    const BottomSheetThemeData &sheet = t.bottomSheetTheme;
    // An arg call with several strings fills that many markers at once: the first takes %1 to %3,
    // the radius %4, the last call %5 and %6. A marker added in the middle shifts the numbers
    // after it.
    return QStringLiteral("QDialog, QMainWindow, *[surface=\"page\"] { background-color: %1; }\n"
                          "*[surface=\"appBar\"] { background-color: %2; }\n"
                          "*[surface=\"bottomSheet\"] { background-color: %3; border-radius: %4px; }\n"
                          "*[surface=\"container\"] { background-color: %5; border-radius: 12px; }\n"
                          "*[textRole=\"appBarTitle\"] { %6 }\n")
        .arg(cssColor(t.scaffoldBackgroundColor), cssColor(t.appBarTheme.background), cssColor(sheet.background))
        .arg(sheet.borderRadius)
        .arg(cssColor(containerColor(t)), fontRule(t.fontFamily, t.appBarTheme.titleStyle));
}

QString textRoles(const ThemeData &t) {
    QString sheet;
    for (TextRole role : allTextRoles) {
        sheet += QStringLiteral("*[textRole=\"%1\"] { %2 }\n")
                     .arg(QLatin1String(textRoleName(role)), fontRule(t.fontFamily, t.textTheme.style(role)));
    }
    return sheet;
}

QString textFields(const ThemeData &t) {
    const InputDecorationThemeData &f = t.inputDecorationTheme;
    // each cuts this list at a comma and one space, so a new class must be added with exactly that
    // separator.
    const QString fields = QStringLiteral("QLineEdit, QTextEdit, QPlainTextEdit, QComboBox, QAbstractSpinBox");
    // A suffix written after the whole list would bind to its last selector only, so it goes on
    // every class: ":focus" gives "QLineEdit:focus, QTextEdit:focus" and so on.
    auto each = [&](const QString &suffix) {
        QStringList selectors;
        for (const QString &field : fields.split(QStringLiteral(", ")))
            selectors << field + suffix;
        return selectors.join(QStringLiteral(", "));
    };
    // Rule order decides ties: the focus and error rules weigh the same, so the later error colour
    // wins, and the rule with both conditions then thickens the border. With border widths 1 and
    // 2, its padding drops from 10 and 12 to 9 and 11, so border plus padding stays at 11 and 13.
    // Markers that occur twice, such as %2 and %14, are filled in both places by one argument.
    return QStringLiteral(
               "%1 { background-color: transparent; color: %2; border: %3px solid %4; border-radius: %5px;"
               " padding: 10px 12px; font-size: %6px; selection-background-color: %7; selection-color: %8; }\n"
               "%9 { border-color: %10; }\n"
               "%11 { color: %12; }\n"
               "%13 { border-color: %14; }\n"
               "%15 { border: %16px solid %14; padding: %17px %18px; }\n"
               "QComboBox::drop-down { border: none; width: 28px; }\n"
               "QComboBox QAbstractItemView { background-color: %19; color: %2; border: 1px solid %4;"
               " selection-background-color: %7; selection-color: %8; outline: none; }\n")
        .arg(fields, cssColor(t.textColor()))
        .arg(f.borderWidth)
        .arg(cssColor(f.enabledBorderColor))
        .arg(f.borderRadius)
        .arg(f.hintStyle.size)
        .arg(cssColor(t.colorScheme.primary), cssColor(t.colorScheme.onPrimary), each(QStringLiteral(":focus")),
             cssColor(f.focusedBorderColor), each(QStringLiteral(":disabled")), cssColor(CColors::grey),
             each(QStringLiteral("[error=\"true\"]")), cssColor(f.errorBorderColor),
             each(QStringLiteral("[error=\"true\"]:focus")))
        .arg(f.focusedErrorBorderWidth)
        // One pixel more border, one less padding: the text does not move when the border thickens.
        .arg(10 - (f.focusedErrorBorderWidth - f.borderWidth))
        .arg(12 - (f.focusedErrorBorderWidth - f.borderWidth))
        .arg(cssColor(t.scaffoldBackgroundColor));
}

QString elevatedButtons(const ThemeData &t) {
    const ElevatedButtonThemeData &b = t.elevatedButtonTheme;
    // The label rule in %8 brings its own colour, so "color: %2" stands after it and wins as the
    // later declaration. Pressed follows hover because a pressed button is normally hovered too,
    // and among rules of equal weight the last wins; disabled comes last for the same reason.
    // lighter(108) and darker(110) scale the HSV value: 200 becomes 216 on hover and 181 when
    // pressed.
    return QStringLiteral(
               "QPushButton[variant=\"elevated\"] { background-color: %1; color: %2; border: %3px solid %4;"
               " border-radius: %5px; padding: %6px %7px; min-width: 64px; %8 color: %2; }\n"
               "QPushButton[variant=\"elevated\"]:hover { background-color: %9; border-color: %9; }\n"
               "QPushButton[variant=\"elevated\"]:pressed { background-color: %10; border-color: %10; }\n"
               "QPushButton[variant=\"elevated\"]:disabled { background-color: %11; border-color: %11; color: %12; }\n")
        .arg(cssColor(b.background), cssColor(b.foreground))
        .arg(b.borderWidth)
        .arg(cssColor(b.borderColor))
        .arg(b.borderRadius)
        .arg(b.paddingVertical)
        .arg(b.paddingHorizontal)
        .arg(fontRule(t.fontFamily, b.labelStyle), cssColor(b.background.lighter(108)),
             cssColor(b.background.darker(110)), cssColor(b.disabledBackground), cssColor(b.disabledForeground));
}

QString outlinedButtons(const ThemeData &t) {
    const OutlinedButtonThemeData &b = t.outlinedButtonTheme;
    // The transparent fill lets the parent show through, and pressing doubles the hover wash from
    // 0.06 to 0.12. Again the colour after the label rule overrides the one inside it. Disabling
    // changes the text only; the border keeps its colour.
    return QStringLiteral("QPushButton[variant=\"outlined\"] { background-color: transparent; border: %1px solid %2;"
                          " border-radius: %3px; padding: %4px %5px; %6 color: %7; }\n"
                          "QPushButton[variant=\"outlined\"]:hover { background-color: %8; }\n"
                          "QPushButton[variant=\"outlined\"]:pressed { background-color: %9; }\n"
                          "QPushButton[variant=\"outlined\"]:disabled { color: %10; }\n")
        .arg(b.borderWidth)
        .arg(cssColor(b.borderColor))
        .arg(b.borderRadius)
        .arg(b.paddingVertical)
        .arg(b.paddingHorizontal)
        .arg(fontRule(t.fontFamily, b.labelStyle), cssColor(b.foreground), cssColor(wash(t, 0.06)),
             cssColor(wash(t, 0.12)), cssColor(CColors::grey));
}

QString textButtonsAndChips(const ThemeData &t) {
    const ChipThemeData &c = t.chipTheme;
    // Checked follows hover so that a selected chip keeps its fill under the pointer, and disabled
    // follows both so that its fill wins. The chip's outline comes from outlinedButtonTheme, so a
    // new border colour there changes chips too.
    return QStringLiteral(
               "QPushButton[variant=\"text\"], QToolButton[variant=\"text\"] { background-color: transparent;"
               " border: none; border-radius: 8px; padding: 8px 12px; font-family: \"%1\"; font-size: 14px;"
               " font-weight: 600; color: %2; }\n"
               "QPushButton[variant=\"text\"]:hover, QToolButton[variant=\"text\"]:hover { background-color: %3; }\n"
               "QPushButton[variant=\"text\"]:disabled, QToolButton[variant=\"text\"]:disabled { color: %4; }\n"
               "QPushButton[variant=\"chip\"] { background-color: transparent; border: 1px solid %5;"
               " border-radius: 8px; padding: %6px; font-family: \"%1\"; font-size: 12px; font-weight: 500;"
               " color: %7; }\n"
               "QPushButton[variant=\"chip\"]:hover { background-color: %8; }\n"
               "QPushButton[variant=\"chip\"]:checked { background-color: %9; border-color: %9; color: %10; }\n"
               "QPushButton[variant=\"chip\"]:disabled { background-color: %11; border-color: %11; }\n")
        .arg(t.fontFamily, cssColor(t.colorScheme.primary), cssColor(CColors::withOpacity(t.colorScheme.primary, 0.1)),
             cssColor(CColors::grey), cssColor(t.outlinedButtonTheme.borderColor))
        .arg(c.padding)
        .arg(cssColor(c.labelColor), cssColor(wash(t, 0.06)), cssColor(c.selectedColor), cssColor(c.checkmarkColor),
             cssColor(c.disabledColor));
}

QString commonControls(const ThemeData &t) {
    // The dark value equals raised in palette; the light one is white where palette uses
    // textWhite.
    const QColor menuBackground = t.isDark() ? QColor(0x2E, 0x2E, 0x2E) : CColors::white;
    // Tooltips are inverted: a light box in the dark theme, a dark box in the light one.
    // Zero-sized add-line and sub-line take away the scroll bar's arrow buttons, and transparent
    // add-page and sub-page leave only the handle to be seen.
    return QStringLiteral(
               "QCheckBox, QRadioButton { color: %1; spacing: 8px; }\n"
               "QCheckBox:disabled, QRadioButton:disabled { color: %2; }\n"
               "QToolTip { background-color: %3; color: %4; border: none; padding: 6px 8px; border-radius: 6px; }\n"
               "QMenu { background-color: %5; color: %1; border: 1px solid %6; padding: 6px 0px; }\n"
               "QMenu::item { padding: 8px 24px; }\n"
               "QMenu::item:selected { background-color: %7; color: %8; }\n"
               "QMenu::item:disabled { color: %2; }\n"
               "QMenu::separator { height: 1px; background: %6; margin: 6px 0px; }\n"
               "QScrollBar:vertical { background: transparent; width: 8px; margin: 0px; }\n"
               "QScrollBar:horizontal { background: transparent; height: 8px; margin: 0px; }\n"
               "QScrollBar::handle { background: %9; border-radius: 4px; }\n"
               "QScrollBar::handle:vertical { min-height: 24px; }\n"
               "QScrollBar::handle:horizontal { min-width: 24px; }\n"
               "QScrollBar::handle:hover { background: %10; }\n"
               "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; }\n"
               "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }\n")
        .arg(cssColor(t.textColor()), cssColor(CColors::grey),
             cssColor(t.isDark() ? CColors::textWhite : CColors::dark),
             cssColor(t.isDark() ? CColors::dark : CColors::white), cssColor(menuBackground),
             cssColor(t.colorScheme.outline), cssColor(t.colorScheme.primary), cssColor(t.colorScheme.onPrimary),
             cssColor(wash(t, 0.25)))
        .arg(cssColor(wash(t, 0.4)));
}

} // namespace

QString cssColor(const QColor &color) {
    // HexRgb leaves alpha out, so it serves opaque colours only: pure red gives "#ff0000".
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    // Alpha stays on QColor's scale of 0 to 255: black at alpha 128 gives "rgba(0, 0, 0, 128)".
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QString build(const ThemeData &theme) {
    // The sections are joined without a separator, so each rule has to end with its own newline.
    return surfaces(theme) + textRoles(theme) + textFields(theme) + elevatedButtons(theme) + outlinedButtons(theme) +
           textButtonsAndChips(theme) + commonControls(theme);
}

QPalette palette(const ThemeData &t) {
    const QColor background = t.scaffoldBackgroundColor;
    const QColor text = t.textColor();
    const QColor raised = t.isDark() ? QColor(0x2E, 0x2E, 0x2E) : CColors::textWhite;
    QPalette p;
    // setColor without a group writes the active, inactive and disabled groups alike, so the
    // Disabled colours at the end must come after these calls or they would be overwritten.
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, background);
    p.setColor(QPalette::AlternateBase, raised);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, background);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, CColors::white);
    p.setColor(QPalette::Highlight, t.colorScheme.primary);
    p.setColor(QPalette::HighlightedText, t.colorScheme.onPrimary);
    p.setColor(QPalette::Link, t.colorScheme.primary);
    p.setColor(QPalette::LinkVisited, t.colorScheme.primary.darker(120));
    // The style sheet takes only the size from hintStyle; its colour is passed on here.
    p.setColor(QPalette::PlaceholderText, t.inputDecorationTheme.hintStyle.color);
    p.setColor(QPalette::ToolTipBase, t.isDark() ? CColors::textWhite : CColors::dark);
    p.setColor(QPalette::ToolTipText, t.isDark() ? CColors::dark : CColors::white);
    // In the dark theme 0x2E, which is 46, becomes 55 here.
    p.setColor(QPalette::Light, raised.lighter(120));
    p.setColor(QPalette::Midlight, raised);
    p.setColor(QPalette::Mid, t.colorScheme.outline);
    p.setColor(QPalette::Dark, CColors::grey);
    p.setColor(QPalette::Shadow, CColors::black);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, CColors::grey);
    p.setColor(QPalette::Disabled, QPalette::Highlight, t.disabledColor);
    return p;
}

} // namespace ThemeStyleSheet
