/*
 * Names the line icons and declares the two functions that draw one at a chosen size and colour,
 * as a bare pixmap or as a QIcon for buttons and actions.
 */
#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// Line icons of the CRM screens (lists, forms, their buttons).
enum class CrmIcon {
    person,
    phone,
    mail,
    work,
    place,
    classification,
    assistant,
    generic,
    region,
    status,
    source,
    language,
    notes,
    calendar,
    owner,
    edit,
    trash,
    plus,
    table,
    grid,
    search,
    close,
    refresh,
    back,
    check,
    alert,
    chevronDown,
    contacts,
    save,
    personAdd
};

QPixmap crmIcon(CrmIcon icon, int size, const QColor &color, qreal devicePixelRatio = 1.0, qreal strokeWidth = 1.8);
QIcon crmIconSet(CrmIcon icon, int size, const QColor &color, qreal devicePixelRatio = 1.0);
