#pragma once

#include "Features/crm_features/call_logs_features/data/call_logs_response.h"

#include <QWidget>

#include <functional>

// What a call-log row or card offers, as the section answers it.
struct CallLogRowActions {
    bool canEdit = false;
    bool canDelete = false;
    bool showPhones = false;
    bool dark = false;
    std::function<void(const CallLog &)> call;
    std::function<void(const CallLog &)> edit;
    std::function<void(const CallLog &)> remove;
};

// The call-log table: the header from the first row's visible index fields ("Phone" for a first column
// without a label), each row with its own fields under them, the actions in a 140 px column.
class CallLogTableView : public QWidget {
public:
    CallLogTableView(const QList<CallLog> &rows, const CallLogRowActions &actions, bool loadingMore, QWidget *failed,
                     QWidget *parent = nullptr);

    QStringList columnTitles() const { return titles_; }
    // What one row's cells say (without the marks that keep a number left to right).
    QStringList rowTexts(int row) const;
    QWidget *rowWidget(int row) const { return rows_.value(row); }

private:
    QStringList titles_;
    QList<QWidget *> rows_;
};

// The call-log grid: cards at most 320 px wide, width to height 0.85.
class CallLogGridView : public QWidget {
public:
    static constexpr int maxCardWidth = 320;
    static constexpr int gap = 16;

    CallLogGridView(const QList<CallLog> &rows, const CallLogRowActions &actions, bool loadingMore, QWidget *failed,
                    QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {maxCardWidth, heightForWidth(maxCardWidth)}; }
    QWidget *card(int index) const { return cards_.value(index); }
    int cardCount() const { return int(cards_.size()); }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    int columnsFor(int width) const;

    QList<QWidget *> cards_;
    QWidget *footer_ = nullptr; // the spinner or the failed next page, in the cell after the cards
};
