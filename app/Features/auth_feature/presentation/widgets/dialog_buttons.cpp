/*
 * Builds push buttons that share a font, a minimum height and a pointing-hand cursor, and differ
 * only in their style sheets. The colours are written into the style sheet when the button is
 * made, so a later theme change does not reach it. The parent passed in owns the button.
 */
#include "Features/auth_feature/presentation/widgets/dialog_buttons.h"

#include "Features/auth_feature/presentation/widgets/sign_in_look.h"

namespace dialog_buttons {

QPushButton *filled(const QString &text, const QColor &color, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(signin::typeface(14, QFont::DemiBold));
    button->setMinimumHeight(42);
    // Hover and focus shades derive from the one colour given: darker(110) divides its brightness
    // by 1.1 and lighter(140) multiplies it by 1.4. name() writes #rrggbb, so any transparency in
    // the colour is lost.
    button->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: %1; color: white; border: none; border-radius: 10px; padding: 0 20px; }"
            "QPushButton:hover { background: %2; }"
            "QPushButton:focus { border: 2px solid %3; }")
            .arg(color.name(), color.darker(110).name(), color.lighter(140).name()));
    return button;
}

QPushButton *quiet(const QString &text, bool dark, bool outlined, QWidget *parent) {
    auto *button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(signin::typeface(14, QFont::DemiBold));
    button->setMinimumHeight(42);
    const QString textColor = dark ? QStringLiteral("rgba(255,255,255,0.8)") : QStringLiteral("#374151");
    const QString border =
        outlined ? (dark ? QStringLiteral("1px solid rgba(255,255,255,0.2)") : QStringLiteral("1px solid #D1D5DB"))
                 : QStringLiteral("none");
    const QString hover = dark ? QStringLiteral("rgba(255,255,255,0.06)") : QStringLiteral("#F3F4F6");
    // Focus shares the hover background, which keeps keyboard focus visible on a button without an
    // outline.
    button->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: transparent; color: %1; border: %2; border-radius: 10px; padding: 0 20px; }"
            "QPushButton:hover, QPushButton:focus { background: %3; }")
            .arg(textColor, border, hover));
    return button;
}

} // namespace dialog_buttons
