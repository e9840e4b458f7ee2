#pragma once

#include "core/services/unsaved_writes.h"

#include <QList>
#include <QWidget>

class QLabel;

// Names, on the sign-in screen, the agent's writes a sign-out left unsaved: each record with the server's refusal,
// or that no answer came before the sign-out. Shown only while there are any.
class UnsavedWritesNotice : public QWidget {
    Q_OBJECT
public:
    UnsavedWritesNotice(bool dark, QWidget *parent = nullptr);

    void setWrites(const QList<UnsavedWrite> &writes);
    // The lines as shown, one a write.
    QStringList lines() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool dark_;
    QLabel *heading_;
    QLabel *list_;
    QString noAnswer_; // in the language the notice was built in
    QList<UnsavedWrite> writes_;
};
