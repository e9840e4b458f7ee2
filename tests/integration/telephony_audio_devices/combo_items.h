#pragma once

#include <QComboBox>
#include <QStringList>

// The texts a device list offers, in order; none for no list.
inline QStringList comboItemTexts(const QComboBox *box) {
    QStringList texts;
    for (int i = 0; box && i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}
