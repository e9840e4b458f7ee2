#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

// What the sign-in logic needs of the screen that started it: its dialogs and its navigation. The
// screen counts as gone once the object is destroyed or isOnScreen answers false.
class SignInContext : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isOnScreen() const = 0;
    virtual void showErrorDialog(const QString &title, const QString &message) = 0;
    // Completes when the dialog closes: true when its button closed it.
    virtual QCoro::Task<bool> showSuccessDialog(const QString &title, const QString &message,
                                                const QString &button) = 0;
    // Replaces the current route.
    virtual void replaceRoute(const QString &route) = 0;
};
