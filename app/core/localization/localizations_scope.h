#pragma once

#include "core/locale/app_locale.h"
#include "core/localization/app_localizations.h"
#include "core/localization/generated/app_localizations.h"

#include <QObject>

#include <memory>

class QWidget;

// Provides the active locale's translations to a widget tree: owned by the root view, found by the
// views inside it (and by the other views of the same window, such as dialogs).
class LocalizationsScope : public QObject {
    Q_OBJECT
public:
    explicit LocalizationsScope(QObject *parent = nullptr);
    ~LocalizationsScope() override;

    // The scope serving context: the nearest one above it, else one elsewhere in its window.
    static LocalizationsScope *of(const QWidget *context);

    // Loads both translation objects anew when the locale changes; announces changed.
    void setLocale(const AppLocale &resolved);

    const AppLocale &locale() const { return locale_; }
    bool isRightToLeft() const;
    const AppLocalizations *generated() const { return generated_.get(); }
    const assets::AppLocalizations *table() const { return table_.get(); }

Q_SIGNALS:
    void changed();

private:
    AppLocale locale_;
    std::unique_ptr<AppLocalizations> generated_;
    std::unique_ptr<assets::AppLocalizations> table_;
};
