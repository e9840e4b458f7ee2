#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

// What the sign-in logic needs of the screen that started it: its dialogs and its navigation. The logic
// says what happened; the screen chooses the words in its own language. The screen counts as gone once
// the object is destroyed or isOnScreen answers false.
class SignInContext : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isOnScreen() const = 0;
    virtual void showErrorDialog(const QString &title, const QString &message) = 0;
    // Greets the agent who has just signed in (firstName may be empty). Completes when the greeting
    // closes: true when its Continue button closed it.
    virtual QCoro::Task<bool> welcome(QString firstName) = 0;
    // Replaces the current route.
    virtual void replaceRoute(const QString &route) = 0;
};
