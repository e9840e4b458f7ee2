#pragma once

#include <QValidator>

// Turns every edit of a line edit, typed or pasted, into lower case; the cursor stays where it was.
class LowerCaseTextFormatter : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString &input, int &position) const override;
};
