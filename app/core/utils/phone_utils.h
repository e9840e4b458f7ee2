#pragma once

#include <QString>

// Brings phone numbers to one comparable national form (country code 20, national numbers
// starting with 0), as the CRM stores them.
namespace PhoneUtils {

QString stripCountryCode(const QString &number);
// stripCountryCode, then digits only.
QString normalizeForComparison(const QString &number);

} // namespace PhoneUtils
