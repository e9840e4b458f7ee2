#pragma once

#include "Features/crm_features/shared/presentation/call_list_model.h"
#include "Features/crm_features/shared/presentation/call_rows_view.h"
#include "Features/crm_features/shared/presentation/table_column_rule.h"

#include <QColor>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <memory>
#include <set>

namespace call_list_page_detail {
class StatChip;
}
namespace call_page {
class Panel;
}
class QAction;
class QLabel;
class QLineEdit;
class QHBoxLayout;
class QStackedLayout;
class TableLineLayout;

// What one desktop call-list page is over the shared frame.
struct CallListPageLook {
    // A column's width follows what it holds, by the rule of every table: a number, a time, a duration, a
    // status or a queue shows whole, free text gives way down to some ten letters, and below that the table
    // scrolls sideways. buttons: as wide as a row's buttons.
    struct Column {
        QString title;
        table_column_rule::Holds holds = table_column_rule::Holds::freeText;
        bool centered = false;
        bool buttons = false;
        int lead = 0; // what stands before the text in every cell: a tile and its gap, a pill's padding
    };
    QString objectName;
    QString title;
    QString subtitle;
    const char *icon = nullptr;
    QColor accent;
    QColor tintDark;
    QColor tintLight;
    bool dateChip = true;
    QString secondLabel;
    QColor secondColor;
    QString searchHint;
    bool filteredLabel = false; // the active date button reads "Filtered" instead of the range
    QString dialogTitle;
    bool dialogInitialDates = true;
    QList<Column> columns;
    bool upperCaseHeaders = false;
    std::function<int(int width)> gridColumns;
    std::function<double(int columns)> cardRatio;
    int tableRowHeight = 64;
};

// The frame of the three desktop call-list pages: header with mini statistics (none when embedded), toolbar
// (search, date filter, table/cards switch, refresh), and the content by the list's status: its state views,
// or the rows as a table or a grid of cards, with the next page loaded within 200 px of the end and while the
// rows leave nothing to scroll. A failed next page shows its error with Retry in place of the loading footer.
// A page gives its look and builds its own rows and cards.
class CallListPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int loadMoreDistance = 200;
    static constexpr int fadeInMs = 600;

    bool embedded() const { return embedded_; }
    // The page's title ("Missed Calls"), shown in its header.
    const QString &pageTitle() const { return look_.title; }
    CallListModel *listModel() const { return model_; }
    CallRowsView *rowsView() const { return rows_; }
    QLineEdit *searchField() const { return search_; }
    QAbstractButton *dateButton() const { return dateButton_; }
    QAbstractButton *dateClearButton() const { return dateClear_; }
    QAbstractButton *refreshButton() const { return refresh_; }
    QAbstractButton *tableButton() const { return tableToggle_; }
    QAbstractButton *cardsButton() const { return cardsToggle_; }
    QWidget *header() const { return header_; }
    QWidget *stateView() const { return stateView_; }
    // "Total" and the second count of the header; empty while hidden.
    QStringList statValues() const;
    QString dateButtonText() const;
    void setViewMode(CallRowsView::Mode mode);

protected:
    CallListPage(CallListPageLook look, CallListModel *model, bool embedded, QWidget *parent);
    // Builds the frame; called by the page at the end of its constructor.
    void start();

    virtual QWidget *tableRow(int row, QWidget *parent) = 0;
    virtual QWidget *card(int row, QWidget *parent) = 0;
    virtual int tableRowHeight(int) const { return look_.tableRowHeight; }
    virtual QWidget *loadingView(QWidget *parent) = 0;
    virtual QWidget *errorView(const QString &message, std::function<void()> retry, QWidget *parent) = 0;
    virtual QWidget *emptyView(bool isSearchResult, const QString &query, std::function<void()> clear,
                               QWidget *parent) = 0;
    virtual void showDateDialog();

    const CallListPageLook &look() const { return look_; }
    // A row of cells in the table's columns, as the header strip lays them out.
    TableLineLayout *columnsLayout(QWidget *row) const;
    void addCell(TableLineLayout *columns, int column, QWidget *cell) const;
    bool eventFilter(QObject *watched, QEvent *event) override;

    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildToolbar();
    QWidget *buildTableHeader();
    void render();
    void renderStats(const CallListModel::Summary &summary);
    void renderDateButton(const CallListModel::Summary &summary);
    // Gives what the page made in the colours of the theme then those of the theme now.
    void followTheme();
    void onScroll();
    // The header strip over the rows, as wide as they are and moved sideways with them.
    void placeHeader();
    // A row made shows a wider value than the columns knew: the rows in view and the header take the new widths.
    void followColumns();

    CallListPageLook look_;
    QPixmap background_;
    bool backgroundDark_ = false;
    CallListModel *model_;
    bool embedded_;
    bool faded_ = false;
    CallListStatus shownStatus_ = CallListStatus::initial;
    bool shownEmpty_ = false;

    QWidget *column_ = nullptr;
    QWidget *header_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *subtitle_ = nullptr;
    call_page::Panel *toolbar_ = nullptr;
    QAction *searchIcon_ = nullptr;
    call_list_page_detail::StatChip *dateChip_ = nullptr;
    call_list_page_detail::StatChip *totalChip_ = nullptr;
    call_list_page_detail::StatChip *secondChip_ = nullptr;
    QLineEdit *search_ = nullptr;
    QPushButton *dateButton_ = nullptr;
    QToolButton *dateClear_ = nullptr;
    QToolButton *tableToggle_ = nullptr;
    QToolButton *cardsToggle_ = nullptr;
    QToolButton *refresh_ = nullptr;
    QWidget *refreshSpinner_ = nullptr;
    QStackedLayout *content_ = nullptr;
    QWidget *stateHolder_ = nullptr;
    QWidget *stateView_ = nullptr;
    QWidget *tableHeader_ = nullptr;
    QWidget *headerClip_ = nullptr;
    CallRowsView *rows_ = nullptr;
    std::shared_ptr<TableColumns> columns_;
    QList<int> columnWidths_; // as the rows in view were laid out
    bool followQueued_ = false;
};
