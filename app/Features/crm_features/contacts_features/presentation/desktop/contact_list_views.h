#pragma once

#include "Features/crm_features/contacts_features/logic/contact_display.h"
#include "core/widgets/chip_strip.h"

#include <QColor>
#include <QWidget>

#include <functional>

class QHBoxLayout;

// What a contacts row or card offers, as the section answers it.
struct ContactRowActions {
    bool canEdit = false;
    bool canDelete = false;
    bool showPhones = false;
    // Whether a row offers Call; the contacts' own rule when unset.
    std::function<bool(const Contact &)> callable;
    std::function<void(const Contact &)> call;
    std::function<void(const Contact &)> edit;
    std::function<void(const Contact &)> remove;
    // The card's status badge, where a list names and colours its statuses differently; the contacts' own
    // rule when unset.
    std::function<QString(const Contact &)> statusText;
    std::function<QColor(const QString &)> statusColor;
};

// The contacts table: a header from the first row's columns, then one row per contact whose cells are looked
// up by the header's keys, a small spinner while a further page loads, or failed in its place (a failed next
// page with its Retry), when given.
class ContactTableView : public QWidget {
public:
    ContactTableView(const QList<Contact> &rows, const QList<CrmStatusFilter> &statuses,
                     const ContactRowActions &actions, bool loadingMore, QWidget *failed, QWidget *parent = nullptr);

    QStringList columnTitles() const { return titles_; }
    // What one row's cells before its actions say (without the marks that keep a number left to right).
    QStringList rowTexts(int row) const;
    QWidget *rowWidget(int row) const;

private:
    QStringList titles_;
    QList<QWidget *> rows_;
};

// The contacts grid: cards at most 320 px wide, as many per line as fit, 16 px apart, width to height 0.9.
class ContactGridView : public QWidget {
public:
    static constexpr int maxCardWidth = 320;
    static constexpr int gap = 16;

    ContactGridView(const QList<Contact> &rows, const QList<CrmStatusFilter> &statuses,
                    const ContactRowActions &actions, bool loadingMore, QWidget *failed, QWidget *parent = nullptr);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override { return {maxCardWidth, heightForWidth(maxCardWidth)}; }
    QWidget *card(int index) const { return cards_.value(index); }
    int cardCount() const { return int(cards_.size()); }
    int columnsFor(int width) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place(int width);

    QList<QWidget *> cards_;
    QWidget *footer_ = nullptr; // the spinner or the failed next page, in the cell after the cards
};

// One status chip per entry after "All"; they wrap under 3 statuses and scroll sideways from 3.
class ContactStatusChips : public QWidget {
    Q_OBJECT
public:
    ContactStatusChips(const QList<CrmStatusFilter> &statuses, const QList<int64_t> &selected,
                       QWidget *parent = nullptr);

    bool scrolls() const { return scroller_ != nullptr; }
    QScrollArea *scroller() const { return scroller_; }
    QStringList chipTexts() const;

Q_SIGNALS:
    void allPicked();
    void statusPicked(int64_t id);

private:
    ChipStrip *scroller_ = nullptr;
};
