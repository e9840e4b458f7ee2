/*
 * Maps a Qt key code to its DTMF character, digits by their offset from Key_0: Key_7 gives 7.
 */
#include "Features/dial_features/dial_panel/presentation/dtmf_key_map.h"

#include <Qt>

std::optional<QChar> dtmfDigitForKey(int key) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return QChar(u'0' + (key - Qt::Key_0));
    if (key == Qt::Key_Asterisk)
        return QChar(u'*');
    if (key == Qt::Key_NumberSign)
        return QChar(u'#');
    return std::nullopt;
}
