#pragma once

#include <QWidget>

class QLabel;

// Says, on the sign-in screens, that the desktop has no credential store: passwords, remember-me
// and saved accounts last until the program closes. Shown only while the state says so.
class CredentialStoreNotice : public QWidget {
public:
    CredentialStoreNotice(bool dark, QWidget *parent = nullptr);

    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool dark_;
    QLabel *label_;
};
