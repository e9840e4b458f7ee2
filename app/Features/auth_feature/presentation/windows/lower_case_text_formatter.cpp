/*
 * Rewrites the given text in place and accepts whatever results, including empty text.
 */
#include "Features/auth_feature/presentation/windows/lower_case_text_formatter.h"

QValidator::State LowerCaseTextFormatter::validate(QString &input, int &) const {
    input = input.toLower();
    return Acceptable;
}
