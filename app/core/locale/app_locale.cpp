/*
 * Splits, joins and compares locale names. fromName and name convert between text and a language
 * and country pair, while matches compares two pairs in canonical form. That form swaps withdrawn
 * codes for their replacements through two lookup tables, so a setting stored with an old code
 * still finds its locale.
 */
#include "core/locale/app_locale.h"

#include <QHash>

namespace {

// Deprecated codes of the IANA language subtag registry that still turn up in stored settings.
const QHash<QString, QString> &replacedLanguages() {
    // Keys match by exact case: "iw" becomes "he", but "IW" is left alone. The lookup is not
    // repeated, so a replacement must not itself be a key. Two old codes may share one: "mst" and
    // "myt" both become "mry".
    static const QHash<QString, QString> table{
        {QStringLiteral("in"), QStringLiteral("id")},   {QStringLiteral("iw"), QStringLiteral("he")},
        {QStringLiteral("ji"), QStringLiteral("yi")},   {QStringLiteral("jw"), QStringLiteral("jv")},
        {QStringLiteral("mo"), QStringLiteral("ro")},   {QStringLiteral("aam"), QStringLiteral("aas")},
        {QStringLiteral("adp"), QStringLiteral("dz")},  {QStringLiteral("aue"), QStringLiteral("ktz")},
        {QStringLiteral("ayx"), QStringLiteral("nun")}, {QStringLiteral("bjd"), QStringLiteral("drl")},
        {QStringLiteral("ccq"), QStringLiteral("rki")}, {QStringLiteral("cjr"), QStringLiteral("mom")},
        {QStringLiteral("cka"), QStringLiteral("cmr")}, {QStringLiteral("cmk"), QStringLiteral("xch")},
        {QStringLiteral("drh"), QStringLiteral("khk")}, {QStringLiteral("drw"), QStringLiteral("prs")},
        {QStringLiteral("gav"), QStringLiteral("dev")}, {QStringLiteral("hrr"), QStringLiteral("jal")},
        {QStringLiteral("ibi"), QStringLiteral("opa")}, {QStringLiteral("kgh"), QStringLiteral("kml")},
        {QStringLiteral("lcq"), QStringLiteral("ppr")}, {QStringLiteral("mst"), QStringLiteral("mry")},
        {QStringLiteral("myt"), QStringLiteral("mry")}, {QStringLiteral("sca"), QStringLiteral("hle")},
        {QStringLiteral("tie"), QStringLiteral("ras")}, {QStringLiteral("tkk"), QStringLiteral("twm")},
        {QStringLiteral("tlw"), QStringLiteral("weo")}, {QStringLiteral("tnf"), QStringLiteral("prs")},
        {QStringLiteral("ybd"), QStringLiteral("rki")}, {QStringLiteral("yma"), QStringLiteral("lrr")},
    };
    return table;
}

const QHash<QString, QString> &replacedRegions() {
    static const QHash<QString, QString> table{
        {QStringLiteral("BU"), QStringLiteral("MM")}, {QStringLiteral("DD"), QStringLiteral("DE")},
        {QStringLiteral("FX"), QStringLiteral("FR")}, {QStringLiteral("TP"), QStringLiteral("TL")},
        {QStringLiteral("YD"), QStringLiteral("YE")}, {QStringLiteral("ZR"), QStringLiteral("CD")},
    };
    return table;
}

} // namespace

AppLocale AppLocale::fromName(const QString &name) {
    // Hyphen and underscore are treated alike, so " pt-BR " gives "pt" and "BR". Only the first
    // separator splits: "zh_Hant_TW" gives "zh" and "Hant_TW".
    QString normalized = name.trimmed();
    normalized.replace(QLatin1Char('-'), QLatin1Char('_'));
    const qsizetype split = normalized.indexOf(QLatin1Char('_'));
    if (split < 0)
        return {normalized, {}};
    return {normalized.left(split), normalized.mid(split + 1)};
}

QString AppLocale::name() const {
    // Without a country no underscore is added, so "en" survives a round trip through fromName.
    return countryCode.isEmpty() ? languageCode : languageCode + QLatin1Char('_') + countryCode;
}

AppLocale AppLocale::canonical() const {
    // Each code is its own default, so one missing from the table passes through unchanged:
    // "iw_IL" becomes "he_IL".
    return {replacedLanguages().value(languageCode, languageCode), replacedRegions().value(countryCode, countryCode)};
}

// Both sides are converted, so either may hold the old code: "in_ID" and "id_ID" match in both
// directions.
bool AppLocale::matches(const AppLocale &other) const { return canonical() == other.canonical(); }
