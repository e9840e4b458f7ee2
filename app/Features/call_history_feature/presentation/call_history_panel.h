#pragma once

#include "Features/call_history_feature/data/models/call_history_item.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class CallHistoryRepository;
class CubitBase;
class QAbstractButton;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class HistoryMiniIconButton;
class HistoryFilterChip;

// The agent's recent calls in a narrow column beside the dial panel: the process's call-history
// cache filtered by direction, with day separators, and per row call back, copy and listen.
class CallHistoryPanel : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The host's call-back; by default the number goes to the dial pad.
        std::function<void(const QString &)> onCall;
        // Whether numbers may be shown; by default the stored "showCid".
        std::optional<bool> showCid;
    };

    explicit CallHistoryPanel(QWidget *parent = nullptr);
    CallHistoryPanel(Options options, QWidget *parent = nullptr);

    const QString &selectedFilter() const { return selectedFilter_; }
    const QList<CallHistoryItem> &calls() const { return calls_; }
    bool showCid() const { return showCid_; }
    // Which face shows: "loading", "error", "empty" or "list".
    QString face() const;
    QString countText() const;

    void selectFilter(const QString &filter);
    // Drops every row and loads the server's list again.
    void refresh();

protected:
    void showEvent(QShowEvent *) override;
    void changeEvent(QEvent *event) override;

private:
    void followCache();
    void followLanguage();
    void render();
    void rebuildRows();
    QStringList userPermissions() const;
    void listen(const CallHistoryItem &item, const QString &address);

    Options options_;
    bool showCid_;
    QString selectedFilter_ = QStringLiteral("all");
    QList<CallHistoryItem> calls_;
    CallHistoryRepository *repository_;
    QPointer<CubitBase> permissionHolder_;

    QLabel *title_ = nullptr;
    QLabel *count_ = nullptr;
    HistoryMiniIconButton *refreshButton_ = nullptr;
    QList<HistoryFilterChip *> chips_;
    QStackedLayout *faces_ = nullptr;
    QLabel *loadingText_ = nullptr;
    QLabel *errorText_ = nullptr;
    QAbstractButton *errorRetry_ = nullptr;
    QLabel *emptyTitle_ = nullptr;
    QLabel *emptyHint_ = nullptr;
    QScrollArea *scroll_ = nullptr;
    QWidget *rowsHost_ = nullptr;
    QVBoxLayout *rows_ = nullptr;
    // The permissions the rows were last built for.
    QStringList rowsPermissions_;
};
