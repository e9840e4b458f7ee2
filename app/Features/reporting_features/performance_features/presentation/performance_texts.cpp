/*
 * Looks a text up in the language table found from a widget, with a built-in English text to fall
 * back on.
 */
#include "Features/reporting_features/performance_features/presentation/performance_texts.h"

#include "core/localization/localizations_scope.h"

QString performanceText(const QWidget *context, const char *key, const char *english) {
    const LocalizationsScope *scope = LocalizationsScope::of(context);
    const QString name = QString::fromLatin1(key);
    if (scope && scope->table()) {
        const QString text = scope->table()->translate(name);
        // Getting the key itself back counts as no entry.
        if (text != name)
            return text;
    }
    return QString::fromUtf8(english);
}
