#pragma once

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class QWidget;

// The recording saves a call-list page runs: one per recording id at a time, each shown busy on its own
// buttons, with the outcome in a toast.
class RecordingSaves : public QObject {
    Q_OBJECT
public:
    explicit RecordingSaves(QWidget *page);

    bool isSaving(const QString &id) const { return saving_.contains(id); }
    // Fetches url, asks where to save it under suggestedName and writes it there. Nothing when url is empty or
    // id is already saving.
    QCoro::Task<void> save(QString url, QString id, QString suggestedName);

Q_SIGNALS:
    void changed();

private:
    QWidget *page_;
    QSet<QString> saving_;
};
