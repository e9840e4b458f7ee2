#pragma once

#include "core/utils/completer.h"
#include <QCoroTask>
#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QPushButton;

// A modal question over the window, a card on its shared modal barrier: a title, a text, "Cancel" and "Delete"
// (or other words). Cancel answers false, Delete true; a click beside the card or Escape gives no answer.
class ConfirmDeleteDialog : public QDialog {
    Q_OBJECT
public:
    struct Labels {
        QString cancel = QStringLiteral("Cancel");
        QString confirm = QStringLiteral("Delete");
        bool confirmIsDestructive = true;
        // Runs on confirm; the dialog stays open until it ends.
        std::function<QCoro::Task<void>()> whileConfirming;
    };

    ConfirmDeleteDialog(QWidget *host, const QString &title, const QString &text);
    ConfirmDeleteDialog(QWidget *host, const QString &title, const QString &text, Labels labels);

    // Shows the dialog over context's window and completes with the answer.
    static QCoro::Task<std::optional<bool>> ask(QWidget *context, QString title, QString text);
    static QCoro::Task<std::optional<bool>> ask(QWidget *context, QString title, QString text, Labels labels);
    // The open dialog over context's window, if any.
    static ConfirmDeleteDialog *openOver(const QWidget *context);

    Completer<std::optional<bool>> answered() const { return answered_; }
    QPushButton *cancelButton() const { return cancel_; }
    QPushButton *deleteButton() const { return delete_; }
    void answer(std::optional<bool> answer);
    QCoro::Task<void> confirm();

private:
    QPushButton *cancel_;
    QPushButton *delete_;
    Completer<std::optional<bool>> answered_;
    std::optional<bool> answer_; // what the card closes with; none while closed any other way
    bool closing_ = false;
    std::function<QCoro::Task<void>()> whileConfirming_;
};
