#pragma once

#include <QCoroTask>
#include <QWidget>

class MessageBarArea;
struct MessageBarRequest;
struct SipPermissionResult;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// A card for typing a SIP account by hand, storing it and registering or unregistering it through the
// mobile SIP service. The password is kept in the credential store only.
class ManualSipEntryWidget : public QWidget {
    Q_OBJECT
public:
    explicit ManualSipEntryWidget(QWidget *parent = nullptr);

    QLineEdit *registerUriField() const { return registerUri_; }
    QLineEdit *socketUrlField() const { return socketUrl_; }
    QLineEdit *extensionField() const { return extension_; }
    QLineEdit *passwordField() const { return password_; }
    QComboBox *transportChoice() const { return transport_; }
    QPushButton *registerButton() const { return register_; }
    QLabel *statusLine() const { return status_; }
    QLabel *fieldError() const { return fieldError_; }
    MessageBarArea *messageBars() const { return bars_; }
    bool isBusy() const { return busy_; }

    QCoro::Task<void> registerAccount();
    QCoro::Task<void> unregisterAccount();
    void loadSavedValues();

    // The host part kept as "pbxUrl": after "sip:" and the last "@", before "/" and ";", port kept.
    static QString extractHost(const QString &registerUri);
    // The bar for a permission answer that stops the registration: its words, and the sign of a
    // refusal or of a failure drawn from the SVG icons.
    static MessageBarRequest permissionBar(const SipPermissionResult &permission);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<void> persistValues();
    void setBusy(bool busy);
    void showStatus();
    void showBar(const QString &text, const QColor &color);

    QLineEdit *registerUri_;
    QLineEdit *socketUrl_;
    QLineEdit *extension_;
    QLineEdit *password_;
    QComboBox *transport_;
    QPushButton *load_;
    QPushButton *register_;
    QPushButton *unregister_;
    QLabel *status_;
    QLabel *fieldError_;
    MessageBarArea *bars_;
    bool busy_ = false;
};
