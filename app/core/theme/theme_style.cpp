/*
 * Marks widgets with the dynamic properties that the style sheet selects on. The public setters
 * turn an enum into its name and pass it to setStyleProperty, which stores it and refreshes the
 * widget. The names must match the sheet's selectors exactly.
 */
#include "core/theme/theme_style.h"

#include <QAbstractButton>
#include <QStyle>
#include <QWidget>

namespace ThemeStyle {

namespace {

// Does nothing for a null widget or an unchanged value, which spares the cost of polishing again.
void setStyleProperty(QWidget *widget, const char *name, const QVariant &value) {
    if (!widget || widget->property(name) == value)
        return;
    widget->setProperty(name, value);
    // Dynamic properties are not watched by the style sheet engine.
    widget->style()->unpolish(widget);
    // Polishing again makes the style evaluate its rules against the new property value, so the
    // property must be set first.
    widget->style()->polish(widget);
    widget->update();
}

} // namespace

const char *buttonVariantName(ButtonVariant variant) {
    switch (variant) {
    case ButtonVariant::elevated:
        return "elevated";
    case ButtonVariant::outlined:
        return "outlined";
    case ButtonVariant::chip:
        return "chip";
    case ButtonVariant::text:
        return "text";
    }
    return "elevated";
}

const char *surfaceName(Surface surface) {
    switch (surface) {
    case Surface::page:
        return "page";
    case Surface::appBar:
        return "appBar";
    case Surface::bottomSheet:
        return "bottomSheet";
    case Surface::container:
        return "container";
    }
    return "page";
}

void setTextRole(QWidget *widget, TextRole role) {
    setStyleProperty(widget, textRoleProperty, QString::fromLatin1(textRoleName(role)));
}

// Shares the textRole property with setTextRole, so whichever is called last decides the look.
void setAppBarTitle(QWidget *widget) { setStyleProperty(widget, textRoleProperty, QStringLiteral("appBarTitle")); }

void setButtonVariant(QAbstractButton *button, ButtonVariant variant) {
    // Only a checkable button can reach the checked state in which a chip shows as selected.
    if (button && variant == ButtonVariant::chip)
        button->setCheckable(true);
    setStyleProperty(button, variantProperty, QString::fromLatin1(buttonVariantName(variant)));
}

void setSurface(QWidget *widget, Surface surface) {
    // A plain QWidget subclass paints no style sheet background without this attribute.
    if (widget)
        widget->setAttribute(Qt::WA_StyledBackground, true);
    setStyleProperty(widget, surfaceProperty, QString::fromLatin1(surfaceName(surface)));
}

void setFieldError(QWidget *field, bool inError) { setStyleProperty(field, errorProperty, inError); }

} // namespace ThemeStyle
