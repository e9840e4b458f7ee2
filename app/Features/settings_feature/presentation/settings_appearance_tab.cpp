/*
 * Builds the appearance page from two cards, one with the theme switch and one with a button for
 * each of two languages. Its texts, colours and selection are read while the page is built and
 * nothing here refreshes them later, so a change shows once the page is built again. The click
 * handlers write nothing to the view: they look for ThemeCubit or LocaleCubit above it and pass
 * the wish on. Where no such cubit is found, the click has no effect.
 */
#include "Features/settings_feature/presentation/compact_settings_view.h"
#include "Features/settings_feature/presentation/settings_parts.h"
#include "Features/settings_feature/presentation/settings_tabs.h"
#include "Features/settings_feature/presentation/settings_texts.h"
#include "core/locale/locale_cubit.h"
#include "core/localization/l10n.h"
#include "core/theme/theme_cubit.h"
#include "core/utils/run_detached.h"
#include "core/widgets/find_above.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace settings_texts;

namespace {

// The cubit's code wins when one is found above the view; otherwise the answer comes from L10n and
// can only be "en" or "ar". A cubit holding some third code would leave both cards unselected, as
// the cards compare this value with their own code.
QString activeLanguage(const CompactSettingsView &view) {
    if (const LocaleCubit *locale = findAbove<LocaleCubit>(&view))
        return locale->state().locale.languageCode;
    return L10n::isEnglish(&view) ? QStringLiteral("en") : QStringLiteral("ar");
}

// Any code other than "en" gets the Arabic texts, so a third language needs its own branch here.
// The text has three lines, and a fourth when selected: "EN", the language's name in the current
// language, "English", then the selected mark.
QPushButton *languageCard(CompactSettingsView &view, const QString &code, const SettingsLook &look) {
    const bool english = code == QLatin1String("en");
    const bool selected = activeLanguage(view) == code;
    // The language's code in letters stands where a flag would: flags are emoji, which a plain desktop
    // has no font for.
    QString text = (english ? QStringLiteral("EN") : QStringLiteral("AR")) + QLatin1Char('\n') +
                   pick(&view, english ? settings_texts::english : arabic) + QLatin1Char('\n') +
                   (english ? QStringLiteral("English") : QStringLiteral("العربية"));
    if (selected)
        text += QLatin1Char('\n') + pick(&view, settings_texts::selected);
    auto *card = new QPushButton(text);
    if (selected) {
        card->setIcon(symbol_icon::icon(SymbolIcon::check, look.accent, card, 18));
        card->setProperty("symbolIcon", QString::fromLatin1(symbol_icon::name(SymbolIcon::check)));
    }
    card->setObjectName(QStringLiteral("languageCard:") + code);
    card->setCursor(Qt::PointingHandCursor);
    card->setMinimumHeight(110);
    // Tint and border are written as HexArgb because name() alone drops the alpha. The values go
    // in through one arg() call, so a value holding a percent sign could not be taken for a later
    // placeholder.
    card->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: %3px solid %4; "
                                       "border-radius: 14px; font-size: 14px; font-weight: %5; padding: 8px; }"
                                       "QPushButton:hover { border-color: %6; }"
                                       "QPushButton:pressed { padding: 10px; }")
                            .arg(selected ? look.accentTint.name(QColor::HexArgb) : look.card.name(),
                                 selected ? look.accent.name() : look.text.name(), selected ? "2" : "1",
                                 selected ? look.accent.name() : look.border.name(QColor::HexArgb),
                                 selected ? "700" : "500", look.accent.name()));
    // The view is the connection's context object, so the handler ends with the view and its
    // captured reference cannot outlive it.
    QObject::connect(card, &QPushButton::clicked, &view, [&view, code] {
        LocaleCubit *locale = findAbove<LocaleCubit>(&view);
        // The language is read again at the click; the selection worked out above belongs to the
        // moment the card was built.
        if (!locale || activeLanguage(view) == code)
            return;
        runDetached(locale->changeLanguage(code));
    });
    return card;
}

} // namespace

namespace settings_tabs {

QWidget *appearance(CompactSettingsView &view) {
    const SettingsLook look = SettingsLook::of(view.isDark());
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(20, 8, 20, 24);
    column->setSpacing(12);
    column->addWidget(settings_parts::sectionTitle(pick(&view, tabAppearance), SymbolIcon::palette, look));
    column->addWidget(settings_parts::note(pick(&view, appearanceIntro), look));

    auto *themeRow = new QWidget;
    auto *themeLine = new QHBoxLayout(themeRow);
    themeLine->setContentsMargins(0, 6, 0, 0);
    auto *modeText = new QLabel(pick(&view, view.isDark() ? darkMode : lightMode));
    modeText->setObjectName(QStringLiteral("themeModeText"));
    modeText->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;").arg(look.text.name()));
    themeLine->addWidget(modeText, 1);
    auto *themeSwitch = new SettingsSwitch(view.isDark(), look.accent);
    themeSwitch->setObjectName(QStringLiteral("themeSwitch"));
    // clicked, unlike toggled, does not fire when code sets the checked state, so only a press
    // reaches the cubit. Its argument is the state after the press.
    QObject::connect(themeSwitch, &QAbstractButton::clicked, &view, [&view](bool dark) {
        if (ThemeCubit *theme = findAbove<ThemeCubit>(&view))
            theme->toggleTheme(dark);
    });
    themeLine->addWidget(themeSwitch);
    column->addWidget(settings_parts::infoCard(pick(&view, themeMode), pick(&view, themeModeSubtitle),
                                               view.isDark() ? SymbolIcon::moon : SymbolIcon::sun, look, {themeRow}));

    auto *languages = new QWidget;
    auto *languageColumn = new QVBoxLayout(languages);
    languageColumn->setContentsMargins(0, 6, 0, 0);
    auto *cards = new QHBoxLayout;
    cards->addWidget(languageCard(view, QStringLiteral("en"), look), 1);
    cards->addWidget(languageCard(view, QStringLiteral("ar"), look), 1);
    languageColumn->addLayout(cards);
    QWidget *now = settings_parts::iconNote(SymbolIcon::info, pick(&view, languageNow), look, QColor(0xB4, 0x53, 0x09),
                                            QStringLiteral("languageNow"));
    // Makes the widget paint the background from its style sheet. The selector there names one
    // object, so labels inside the row do not take the tint as well.
    now->setAttribute(Qt::WA_StyledBackground);
    now->setContentsMargins(8, 8, 8, 8);
    now->setStyleSheet(QStringLiteral("QWidget#languageNowRow { background: #33F59E0B; border-radius: 8px; }"));
    languageColumn->addWidget(now);
    column->addWidget(settings_parts::infoCard(pick(&view, language), pick(&view, selectLanguage), SymbolIcon::globe,
                                               look, {languages}));
    column->addStretch(1);
    return page;
}

} // namespace settings_tabs
