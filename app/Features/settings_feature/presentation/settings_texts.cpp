/*
 * Picks the wording for the language of the widget; both texts are converted before one is chosen.
 */
#include "Features/settings_feature/presentation/settings_texts.h"

#include "core/localization/l10n.h"

namespace settings_texts {

QString pick(const QWidget *context, Bilingual text) {
    return L10n::text(context, QString::fromUtf16(text.english), QString::fromUtf16(text.arabic));
}

} // namespace settings_texts
