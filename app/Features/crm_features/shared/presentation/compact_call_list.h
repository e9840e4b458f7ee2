#pragma once

#include "Features/crm_features/shared/presentation/call_list_model.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QWidget>

#include <chrono>
#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

// The spreadsheet export control of a compact call list: enabled while rows are loaded; a press asks first,
// then exports; the outcome shows in a floating bar (success with SHARE) and the status returns to initial 5 s
// after a success, at once after an error.
class CallExportButton : public QAbstractButton {
public:
    static constexpr std::chrono::milliseconds resetDelay{5000};

    CallExportButton(CallListModel *model, QString dialogTitle, QString question, QWidget *parent);
    QSize sizeHint() const override { return {46, 34}; }

    // The confirmation, then the export.
    QCoro::Task<void> runExport();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void follow();

    CallListModel *model_;
    QString dialogTitle_;
    QString question_;
    ExportStatus shown_ = ExportStatus::initial;
};

// What one compact call list is over the shared frame.
struct CompactCallListLook {
    QString objectName;
    QString title;
    QString pickerTitle;
    QString searchHint;
    QString exportTitle;
    QString exportQuestion;
    std::function<QWidget *(QWidget *parent)> loadingView;
    std::function<QWidget *(const QString &message, std::function<void()> retry, QWidget *parent)> errorView;
    std::function<QWidget *(bool isSearchResult, const QString &query, std::function<void()> clear, QWidget *parent)>
        emptyView;
    std::function<QWidget *(int row, QWidget *parent)> row;
};

// The phone-layout frame of a call list: an app bar (export, title, date filter with its dot, refresh), the
// search field (hidden while page 1 loads or failed) and the list area: a state view, or the rows with one
// extra progress row while a further page loads, or that page's failure with Retry in its place. Dragging
// moves the list, with the mouse too.
class CompactCallListScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int loadMoreDistance = 200;

    // With pagesOnScroll the screen asks for the next page itself; otherwise its creator attaches paging.
    CompactCallListScreen(CompactCallListLook look, CallListModel *model, bool pagesOnScroll, QWidget *parent);

    CallListModel *listModel() const { return model_; }
    CallExportButton *exportButton() const { return export_; }
    QAbstractButton *filterButton() const { return filter_; }
    bool showsFilterDot() const;
    QAbstractButton *refreshButton() const { return refresh_; }
    QLineEdit *searchField() const { return search_; }
    bool searchShown() const;
    QWidget *stateView() const { return stateView_; }
    QScrollArea *rowsArea() const { return rowsArea_; }
    int rowWidgetCount() const;
    QWidget *rowWidget(int row) const;
    bool showsLoadingMore() const { return footerKind_ == Footer::loading; }
    // The failure of a next page with its Retry, shown after the rows; none otherwise.
    QWidget *loadMoreFailedView() const { return footerKind_ == Footer::failed ? footer_ : nullptr; }
    QLabel *titleLabel() const { return title_; }

    // The next page once the scroll position is within loadMoreDistance of the end, and while the rows leave
    // nothing to scroll.
    void attachPaging();
    // Without a date filter the picker; with one the question whether to clear or modify it.
    QCoro::Task<void> openDateFilter();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Footer { none, loading, failed };

    QWidget *buildAppBar();
    QWidget *buildSearch();
    void render();
    void followTheme();
    void catchUpWithTheme();
    // Makes again the rows in view that an earlier theme made; whether it made any.
    bool restyleRowsInView(bool whilePlacing = false);
    QWidget *makeRow(int row, QWidget *holder);
    void rebuildRows();
    void appendRows(int first, int last);
    void replaceRows(int first, int last);
    void setFooter(Footer footer);
    bool rowsFit() const;
    QCoro::Task<void> openPicker(std::optional<QString> start, std::optional<QString> end);

    CompactCallListLook look_;
    CallListModel *model_;
    CallExportButton *export_ = nullptr;
    QLabel *title_ = nullptr;
    QAbstractButton *filter_ = nullptr;
    QAbstractButton *refresh_ = nullptr;
    QWidget *searchArea_ = nullptr;
    QLineEdit *search_ = nullptr;
    QAction *searchIcon_ = nullptr;
    QAction *clearIcon_ = nullptr;
    QStackedLayout *content_ = nullptr;
    QWidget *stateHolder_ = nullptr;
    QWidget *stateView_ = nullptr;
    QScrollArea *rowsArea_ = nullptr;
    QVBoxLayout *rows_ = nullptr;
    QWidget *footer_ = nullptr;
    Footer footerKind_ = Footer::none;
    CallListStatus shownStatus_ = CallListStatus::initial;
    bool shownEmpty_ = false;
    bool pagingAttached_ = false;
    // Theme changes so far: each row carries the count it was made at. A change remakes the rows in view at once and
    // the others as they come into view; a hidden list waits until it shows.
    int themeChanges_ = 0;
    bool themeBehind_ = false;     // the theme changed while the list was hidden
    bool rowsBehindTheme_ = false; // some row may still be in the colours of an earlier theme
    bool placing_ = false;         // the list is given back its place after a change of theme
};
