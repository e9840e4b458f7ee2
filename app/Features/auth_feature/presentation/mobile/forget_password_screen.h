#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

// The page of "/forgetPassword": an e-mail address for a password recovery. Sends nothing (no recovery
// request exists); "Submit" opens the code page on top.
class ForgetPasswordScreen : public QWidget {
public:
    explicit ForgetPasswordScreen(QWidget *parent = nullptr);

    QLineEdit *emailField() const { return email_; }
    QPushButton *submitButton() const { return submit_; }

private:
    QLineEdit *email_;
    QPushButton *submit_;
};
