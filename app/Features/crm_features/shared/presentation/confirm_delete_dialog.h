#pragma once

#include "core/utils/completer.h"
#include "core/widgets/overlay_layer.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QPushButton;

// A modal question over the window: a title, a text, "Cancel" and "Delete". Cancel answers false, Delete
// true; a click beside the card or Escape gives no answer.
class ConfirmDeleteDialog : public OverlayLayer {
    Q_OBJECT
public:
    ConfirmDeleteDialog(QWidget *host, const QString &title, const QString &text);

    // Shows the dialog over context's window and completes with the answer.
    static QCoro::Task<std::optional<bool>> ask(QWidget *context, QString title, QString text);

    Completer<std::optional<bool>> answered() const { return answered_; }
    QPushButton *cancelButton() const { return cancel_; }
    QPushButton *deleteButton() const { return delete_; }
    void answer(std::optional<bool> answer);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void hostResized() override;

private:
    QWidget *card_;
    QPushButton *cancel_;
    QPushButton *delete_;
    Completer<std::optional<bool>> answered_;
};
