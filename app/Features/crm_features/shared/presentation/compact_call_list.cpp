/*
 * Lays out a call list screen with an app bar, a search field and a stack that shows either one
 * state view or the scrolling rows. Taps and typing go to the CallListModel, and its signals bring
 * the result back: row signals change the row widgets, summary signals run render(). The rows are
 * widgets in one vertical layout in model order, followed by an optional footer and a closing
 * stretch, and the index arithmetic relies on that order. A theme change is caught up with lazily:
 * a counter stamps each row when it is made, and rows with an older stamp are made again when they
 * come into view. The export button follows the same model summary by itself.
 */
#include "Features/crm_features/shared/presentation/compact_call_list.h"

#include "Features/agent_status/presentation/phone_panel_outlines.h"
#include "Features/crm_features/shared/logic/call_workbooks.h"
#include "Features/crm_features/shared/presentation/call_list_state_views.h"
#include "Features/crm_features/shared/presentation/call_page_parts.h"
#include "Features/crm_features/shared/presentation/confirm_delete_dialog.h"
#include "Features/crm_features/shared/presentation/creative_date_range_picker.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/shared/presentation/list_filler.h"
#include "core/services/excel_export_service.h"
#include "core/theme/active_theme.h"
#include "core/utils/clock.h"
#include "core/utils/run_detached.h"
#include "core/widgets/line_icon.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace compact_list_detail {

const char *const filterOutline = R"(<path d="M4 5.5h16l-6.2 7.3v5.2l-3.6 1.8v-7z"/>)";

// The colours are baked into the returned text, so catchUpWithTheme() has to set a new sheet after
// a theme change.
QString searchStyle(const ThemeData &theme) {
    const bool dark = theme.isDark();
    return QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3;"
                          " border-radius: 12px; padding: 0 8px; font-size: 14px; }"
                          "QLineEdit:focus { border-color: %4; }")
        .arg(dark ? QStringLiteral("#2A2A2A") : QStringLiteral("#F3F4F6"), theme.textColor().name(),
             dark ? QStringLiteral("#3A3A3A") : QStringLiteral("#E5E7EB"), theme.primaryColor.name());
}

} // namespace compact_list_detail

using namespace compact_list_detail;

// The button keeps no export state of its own beyond the last status it reacted to. The call to
// follow() at the end brings it in line with a model that already holds calls.
CallExportButton::CallExportButton(CallListModel *model, QString dialogTitle, QString question, QWidget *parent)
    : QAbstractButton(parent), model_(model), dialogTitle_(std::move(dialogTitle)), question_(std::move(question)) {
    setObjectName(QStringLiteral("excelExportButton"));
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Export to Excel"));
    connect(this, &QAbstractButton::clicked, this, [this] { runDetached(runExport()); });
    connect(model_, &CallListModel::summaryChanged, this, [this] { follow(); });
    follow();
}

// Asks first and exports on a yes. The button may be deleted while the dialog is open, so the
// QPointer is checked before a member is touched again.
QCoro::Task<void> CallExportButton::runExport() {
    QPointer<CallExportButton> self(this);
    ConfirmDeleteDialog::Labels labels{QStringLiteral("Cancel"), QStringLiteral("Export"), false, {}};
    QCoro::Task<std::optional<bool>> asking =
        ConfirmDeleteDialog::ask(this, dialogTitle_, question_, std::move(labels));
    const std::optional<bool> answer = co_await std::move(asking);
    // The answer has three states: true for Export, false for Cancel, and empty. Comparing the
    // optional with true makes both false and empty stop here.
    if (!self || answer != true)
        co_return;
    QCoro::Task<void> exporting = model_->exportToExcel();
    co_await std::move(exporting);
}

// Runs on each summary change, whether or not the export caused it. The enabled state and the
// repaint are refreshed each time, while the messages below appear once per change of status.
void CallExportButton::follow() {
    const CallListModel::Summary summary = model_->summary();
    setEnabled(summary.allCount > 0);
    update();
    // Progress steps arrive with the status still at exporting and end here; the update() above
    // has already asked for the arc to be redrawn.
    if (summary.exportStatus == shown_)
        return;
    // Stored before a message is shown or a reset is started, so a further call with the same
    // status returns at the check above.
    shown_ = summary.exportStatus;
    QPointer<CallExportButton> self(this);
    if (shown_ == ExportStatus::success && summary.exportedFile) {
        MessageBarRequest request;
        request.text = QStringLiteral("Excel file created successfully!");
        request.background = call_page::green;
        request.actionLabel = QStringLiteral("SHARE");
        // Longer than the status reset, so SHARE still works after it.
        request.duration = resetDelay + std::chrono::milliseconds(2000);
        // A copy for the action to hold, because SHARE can be tapped after the reset, when the
        // summary need not name the file any more.
        const QString file = *summary.exportedFile;
        request.action = [file] { ExcelExportService::shareExcelFile(file, call_workbooks::shareText(file)); };
        crm_page::showRequest(this, request);
        timers::singleShot(this, resetDelay, [this, self] {
            if (self)
                model_->resetExportStatus();
        });
    } else if (shown_ == ExportStatus::error) {
        MessageBarRequest request;
        request.text =
            QStringLiteral("Export failed: ") + summary.exportErrorMessage.value_or(QStringLiteral("Unknown error"));
        request.background = call_page::red;
        crm_page::showRequest(this, request);
        // Later: the reset emits while this status change is still being told.
        QMetaObject::invokeMethod(
            this,
            [this, self] {
                if (self)
                    model_->resetExportStatus();
            },
            Qt::QueuedConnection);
    }
}

void CallExportButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ThemeData &theme = ActiveTheme::of(this);
    const QColor color =
        isEnabled() ? theme.primaryColor : (theme.isDark() ? QColor(0x5A, 0x5A, 0x5A) : QColor(0xC7, 0xCD, 0xD4));
    // Centres a 22 pixel square: in a button 36 wide the icon starts at (36 - 22) / 2 = 7.
    const QRectF icon(QPointF((width() - 22) / 2.0, (height() - 22) / 2.0), QSizeF(22, 22));
    if (underMouse() && isEnabled()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(call_page::tint(color, 0.1));
        painter.drawRoundedRect(rect(), 8, 8);
    }
    line_icon::paint(painter, icon, phone_outline::download, color, 1.8);
    const CallListModel::Summary summary = model_->summary();
    if (summary.exportStatus == ExportStatus::exporting) {
        // The share of rows written so far, round the icon.
        painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap));
        painter.setBrush(Qt::NoBrush);
        // Qt counts arc angles in sixteenths of a degree, and a negative span runs clockwise. A
        // progress of 0.25 gives -1440, a quarter turn. The floor of 0.05 gives -288, or 18
        // degrees, so an export that has just begun already shows a mark.
        const int span = int(-360 * 16 * std::max(0.05, summary.exportProgress));
        // The start angle of 90 degrees is twelve o'clock. Widening the icon by 4 on each side
        // puts the arc on a 30 pixel square around it.
        painter.drawArc(icon.adjusted(-4, -4, 4, 4), 90 * 16, span);
    }
}

// The order matters: the bar and the search field come first because render() uses their widgets,
// and the signals are connected before the first rebuildRows() and render(), which take over what
// the model already holds.
CompactCallListScreen::CompactCallListScreen(CompactCallListLook look, CallListModel *model, bool pagesOnScroll,
                                             QWidget *parent)
    : QWidget(parent), look_(std::move(look)), model_(model) {
    setObjectName(look_.objectName);
    // The screen takes ownership: as a child object the model is deleted along with it.
    model_->setParent(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildAppBar());
    column->addWidget(buildSearch());

    content_ = new QStackedLayout;
    stateHolder_ = new QWidget(this);
    auto *stateLayout = new QVBoxLayout(stateHolder_);
    stateLayout->setContentsMargins(16, 16, 16, 16);
    rowsArea_ = new QScrollArea(this);
    rowsArea_->setObjectName(QStringLiteral("compactRows"));
    rowsArea_->setFrameShape(QFrame::NoFrame);
    rowsArea_->setWidgetResizable(true);
    rowsArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rowsArea_->viewport()->setAutoFillBackground(false);
    auto *rowsHolder = new QWidget;
    rowsHolder->setAutoFillBackground(false);
    rows_ = new QVBoxLayout(rowsHolder);
    rows_->setContentsMargins(10, 6, 10, 12);
    rows_->setSpacing(0);
    // This stretch keeps a short list packed at the top and stays the last item. Insertions go in
    // at count() - 1, just before it, and rowWidgetCount() subtracts it.
    rows_->addStretch(1);
    rowsArea_->setWidget(rowsHolder);
    rowsArea_->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    // A drag moves the list, with the mouse too.
    QScroller::grabGesture(rowsArea_->viewport(), QScroller::LeftMouseButtonGesture);
    content_->addWidget(stateHolder_);
    content_->addWidget(rowsArea_);
    column->addLayout(content_, 1);

    connect(model_, &QAbstractItemModel::modelReset, this, [this] { rebuildRows(); });
    connect(model_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { appendRows(first, last); });
    // A row changed in place (marked done while a next page loads) is shown as it is now.
    connect(model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &first, const QModelIndex &last) { replaceRows(first.row(), last.row()); });
    connect(model_, &CallListModel::summaryChanged, this, [this] { render(); });
    if (pagesOnScroll)
        attachPaging();
    // Rows first, then render(): rebuilding drops the footer, and render() puts back the one that
    // fits the status.
    rebuildRows();
    render();
    // The desktop's light/dark switch reaches an open list too.
    connect(&ActiveTheme::instance(), &ActiveTheme::changed, this, &CompactCallListScreen::followTheme);
    // Rows made in an earlier theme are made again as they come into view.
    connect(rowsArea_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { restyleRowsInView(); });
    // Watches the viewport for size changes, since a taller view can uncover rows of an earlier
    // theme without a scroll step.
    rowsArea_->viewport()->installEventFilter(this);
}

// Catches up with a theme change that came while the list was hidden. The rows are checked once
// more from the event queue, because their geometry may not be settled yet at this point.
void CompactCallListScreen::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (themeBehind_)
        catchUpWithTheme();
    // Once the rows are laid out at the size shown with.
    QPointer<CompactCallListScreen> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                self->restyleRowsInView();
        },
        Qt::QueuedConnection);
}

// The check is queued so that the layout can finish with the new size first. The event itself is
// passed on, so the viewport still handles its resize.
bool CompactCallListScreen::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize && watched == rowsArea_->viewport() && rowsBehindTheme_) {
        QPointer<CompactCallListScreen> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    self->restyleRowsInView();
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

QWidget *CompactCallListScreen::buildAppBar() {
    const ThemeData &theme = ActiveTheme::of(this);
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("compactAppBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 6, 8, 6);
    row->setSpacing(4);
    export_ = new CallExportButton(model_, look_.exportTitle, look_.exportQuestion, bar);
    title_ = call_page::text(look_.title, theme.textColor(), 18, bar, true);
    title_->setObjectName(QStringLiteral("compactTitle"));
    auto *filter =
        new call_page::SquareButton(filterOutline, theme.primaryColor, QStringLiteral("Filter by date"), 36, bar);
    filter->setObjectName(QStringLiteral("filterByDate"));
    // The dot is a child of the filter button and is not kept in a member. render() and
    // showsFilterDot() find it by its object name, so the name must stay the same in all three
    // places.
    auto *dot = new QWidget(filter);
    dot->setObjectName(QStringLiteral("filterDot"));
    dot->setFixedSize(8, 8);
    dot->move(26, 4);
    dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 4px;").arg(theme.primaryColor.name()));
    dot->hide();
    filter_ = filter;
    auto *refresh =
        new call_page::SquareButton(phone_outline::refresh, theme.primaryColor, QStringLiteral("Refresh"), 36, bar);
    refresh->setObjectName(QStringLiteral("refresh"));
    refresh_ = refresh;
    connect(filter_, &QAbstractButton::clicked, this, [this] { runDetached(openDateFilter()); });
    connect(refresh_, &QAbstractButton::clicked, this, [this] { model_->reload(); });
    row->addWidget(export_);
    row->addWidget(title_, 1);
    row->addWidget(filter_);
    row->addWidget(refresh_);
    return bar;
}

QWidget *CompactCallListScreen::buildSearch() {
    const ThemeData &theme = ActiveTheme::of(this);
    searchArea_ = new QWidget(this);
    auto *row = new QHBoxLayout(searchArea_);
    row->setContentsMargins(14, 4, 14, 8);
    search_ = new QLineEdit(searchArea_);
    search_->setObjectName(QStringLiteral("compactSearch"));
    search_->setPlaceholderText(look_.searchHint);
    search_->setMinimumHeight(44);
    searchIcon_ = search_->addAction(line_icon::icon(line_icon::searchOutline, theme.textColor(), this),
                                     QLineEdit::LeadingPosition);
    QAction *clear =
        search_->addAction(line_icon::icon(phone_outline::close, theme.textColor(), this), QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("clearSearch"));
    clear->setToolTip(QStringLiteral("Clear"));
    clearIcon_ = clear;
    search_->setStyleSheet(searchStyle(theme));
    // textEdited reports typing but not changes made by code, so clearing the field from code
    // starts no search through this connection.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString &text) { model_->search(text); });
    // Because clear() emits no textEdited, the model has to be told separately; without
    // resetSearch() the field would be empty while the old search still applied.
    connect(clear, &QAction::triggered, this, [this] {
        search_->clear();
        model_->resetSearch();
    });
    row->addWidget(search_);
    return searchArea_;
}

// isHidden() tells whether the dot itself was hidden. isVisible() would also be false whenever the
// screen around it is not shown.
bool CompactCallListScreen::showsFilterDot() const {
    const QWidget *dot = filter_->findChild<QWidget *>(QStringLiteral("filterDot"));
    return dot && !dot->isHidden();
}

bool CompactCallListScreen::searchShown() const { return !searchArea_->isHidden(); }

// The layout also holds the stretch and perhaps a footer: 20 rows with a footer make 22 items, and
// 22 - 1 - 1 gives 20.
int CompactCallListScreen::rowWidgetCount() const { return rows_->count() - 1 - (footer_ ? 1 : 0); }

// Gives null for a row outside the range, so the footer cannot be returned as a row.
QWidget *CompactCallListScreen::rowWidget(int row) const {
    QLayoutItem *item = row >= 0 && row < rowWidgetCount() ? rows_->itemAt(row) : nullptr;
    return item ? item->widget() : nullptr;
}

// Asks for the next page as the scroll position nears the end. The flag keeps a second call from
// connecting the handler twice, which would ask twice per step.
void CompactCallListScreen::attachPaging() {
    if (pagingAttached_)
        return;
    pagingAttached_ = true;
    QScrollBar *bar = rowsArea_->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        // A failed next page is asked for again by its Retry, not by every scroll step at the end.
        const CallListModel::Summary summary = model_->summary();
        // A page already on its way is not asked for again, although many scroll steps can fall
        // within the distance.
        if (summary.status == CallListStatus::loadingMore || summary.loadMoreError)
            return;
        // A maximum of 0 means there is nothing to scroll; without that test such a list would
        // count as being at its end.
        if (bar->maximum() > 0 && value >= bar->maximum() - loadMoreDistance)
            model_->loadMore();
    });
    // A list that fits its view has no scroll range, so the handler above cannot ask for more.
    // That case goes to ListFiller, with rowsFit() as the test.
    ListFiller::forCallList(model_, rowsArea_, this, [this] { return rowsFit(); });
}

// The rows' layout as it stands, before the scroll area has caught up with it: the height the rows need
// within the view's height.
bool CompactCallListScreen::rowsFit() const {
    QWidget *holder = rowsArea_->widget();
    const int width = rowsArea_->viewport()->width();
    // Wrapped text can need more height at the real width than the minimum hint says, so the
    // larger value counts. With a hint of 480, 560 at this width and a view of 520, the rows do
    // not fit.
    int needed = holder->minimumSizeHint().height();
    if (holder->hasHeightForWidth())
        needed = std::max(needed, holder->heightForWidth(width));
    return needed <= rowsArea_->viewport()->height();
}

// Brings the widgets around the rows in line with the summary and chooses the stack's page. It
// runs on each summary change, so the parts that are costly to make are kept when nothing about
// them changed.
void CompactCallListScreen::render() {
    const CallListModel::Summary summary = model_->summary();
    filter_->findChild<QWidget *>(QStringLiteral("filterDot"))->setVisible(summary.hasDateFilter);
    // The cast holds because buildAppBar() stores a SquareButton in refresh_; another kind of
    // button there would break it.
    auto *refresh = static_cast<call_page::SquareButton *>(refresh_);
    refresh->setBusy(summary.status == CallListStatus::loading, QStringLiteral("Refresh"));
    refresh->setEnabled(summary.status != CallListStatus::loading);
    // The field stays for an empty result, so a search that matches nothing can still be changed.
    searchArea_->setVisible(summary.status != CallListStatus::loading && summary.status != CallListStatus::error);
    // A page being loaded wins over an error left from the attempt before, so a retry shows the
    // ring in place of the failure.
    setFooter(summary.status == CallListStatus::loadingMore ? Footer::loading
              : summary.loadMoreError                       ? Footer::failed
                                                            : Footer::none);

    const bool hasRows = model_->rowCount() > 0;
    // A loaded status alone is not enough: when a search leaves no rows, the empty view is shown
    // instead of a blank list.
    const bool showRows = summary.status != CallListStatus::loading && summary.status != CallListStatus::error &&
                          summary.status != CallListStatus::empty && hasRows;
    if (showRows) {
        content_->setCurrentWidget(rowsArea_);
        shownStatus_ = summary.status;
        return;
    }
    // The state view is rebuilt only when what it shows changes.
    const bool emptyNow = !hasRows;
    // An error is left out of this shortcut, because its message can change while the status stays
    // the same.
    if (stateView_ && shownStatus_ == summary.status && shownEmpty_ == emptyNow &&
        summary.status != CallListStatus::error)
        return;
    shownStatus_ = summary.status;
    shownEmpty_ = emptyNow;
    delete stateView_;
    if (summary.status == CallListStatus::loading)
        stateView_ = look_.loadingView(stateHolder_);
    else if (summary.status == CallListStatus::error)
        stateView_ = look_.errorView(
            summary.errorMessage.value_or(QStringLiteral("Unknown error occurred")), [this] { model_->reload(); },
            stateHolder_);
    else
        stateView_ = look_.emptyView(
            summary.allCount > 0 && !hasRows, summary.searchText,
            [this] {
                search_->clear();
                model_->resetSearch();
            },
            stateHolder_);
    stateHolder_->layout()->addWidget(stateView_);
    content_->setCurrentWidget(stateHolder_);
}

// Raising the counter makes the stamp of each existing row out of date at once, without touching
// the rows.
void CompactCallListScreen::followTheme() {
    ++themeChanges_;
    rowsBehindTheme_ = rowWidgetCount() > 0;
    // A list out of sight (another tab's, one under a page) changes nothing until it shows.
    if (!isVisible()) {
        themeBehind_ = true;
        return;
    }
    catchUpWithTheme();
}

// Recolours the parts that last and makes the others again. It must run while the list is visible,
// since restyleRowsInView() does nothing otherwise.
void CompactCallListScreen::catchUpWithTheme() {
    themeBehind_ = false;
    const ThemeData &theme = ActiveTheme::of(this);
    call_page::recolor(title_, theme.textColor());
    search_->setStyleSheet(searchStyle(theme));
    searchIcon_->setIcon(line_icon::icon(line_icon::searchOutline, theme.textColor(), this));
    clearIcon_->setIcon(line_icon::icon(phone_outline::close, theme.textColor(), this));
    // The state view, the footer and the rows in view are made in the colours of their day: they are made again, and
    // the list stays where the agent had scrolled to.
    QScrollBar *bar = rowsArea_->verticalScrollBar();
    const int scrolled = bar->value();
    // setFooter() ignores a kind that is already shown, so the footer is taken away first;
    // render() then makes it in the new colours.
    setFooter(Footer::none);
    delete stateView_;
    // Besides avoiding a dangling pointer, the null gets past the shortcut in render(), which
    // would otherwise keep the old view.
    stateView_ = nullptr;
    render();
    // A widget added to a visible parent's layout is otherwise shown on a later turn of the event
    // loop, and until then its height would be missing from the scroll range.
    if (footer_)
        footer_->show();
    // Rows made again may come into view as the place is given back: the range is measured once they are all in.
    placing_ = true;
    // New rows may differ in height and bring others into view, so the pass repeats until it
    // remakes nothing. It comes to an end because a remade row carries the current stamp and is
    // skipped next time.
    for (bool remade = true; remade;) {
        remade = restyleRowsInView(true);
        rowsArea_->widget()->layout()->activate();
        rowsArea_->setWidgetResizable(true); // called for its side effect: the scroll range is measured again
        // This can emit valueChanged, whose handler also restyles rows; placing_ turns that inner
        // call away so that this loop alone does the work.
        bar->setValue(scrolled);
    }
    placing_ = false;
    update();
}

// Makes the outdated rows within the viewport again and returns whether there were any. While
// catchUpWithTheme() is placing the list, calls from elsewhere return at once.
bool CompactCallListScreen::restyleRowsInView(bool whilePlacing) {
    if (!rowsBehindTheme_ || !isVisible() || content_->currentWidget() != rowsArea_ || (placing_ && !whilePlacing))
        return false;
    QWidget *holder = rowsArea_->widget();
    const QWidget *viewport = rowsArea_->viewport();
    // The viewport expressed in the holder's coordinates, the same ones the rows' geometry uses.
    // Scrolled down by 300 with a view 500 high, it spans 300 to 800.
    const QRect inView(holder->mapFrom(viewport, QPoint(0, 0)), viewport->size());
    bool remade = false;
    bool behind = false;
    for (int row = 0; row < rowWidgetCount(); ++row) {
        QWidget *shown = rowWidget(row);
        if (shown->property("madeInTheme").toInt() == themeChanges_)
            continue;
        // An outdated row out of view is left as it is, but it keeps the flag up so that later
        // scrolling looks again.
        if (!shown->geometry().intersects(inView)) {
            behind = true;
            continue;
        }
        // The new row goes back in at the same index, so the layout keeps matching the model's row
        // numbers and the loop can go on counting.
        QLayoutItem *old = rows_->takeAt(row);
        delete old->widget();
        delete old;
        QWidget *made = makeRow(row, holder);
        rows_->insertWidget(row, made);
        // Shown and laid out now: until the loop's next turn the list would measure it empty and lose its place.
        made->show();
        remade = true;
    }
    // Once no outdated row is left, the flag falls and later scroll steps return at the first
    // check.
    rowsBehindTheme_ = behind;
    if (remade)
        holder->layout()->activate();
    return remade;
}

// Rows have to be made through here: without the stamp a row would be taken for one of an earlier
// theme once the counter has moved.
QWidget *CompactCallListScreen::makeRow(int row, QWidget *holder) {
    QWidget *made = look_.row(row, holder);
    made->setProperty("madeInTheme", themeChanges_);
    return made;
}

// Runs on a model reset. It leaves the list without a footer, which the next render() adds again
// if the status calls for one.
void CompactCallListScreen::rebuildRows() {
    rowsBehindTheme_ = false; // every row is made anew
    setFooter(Footer::none);
    // With the footer gone, the items ahead of the stretch are rows, so taking from the front
    // until one item is left spares just the stretch.
    while (rows_->count() > 1) {
        QLayoutItem *item = rows_->takeAt(0);
        delete item->widget();
        delete item;
    }
    if (model_->rowCount() > 0)
        appendRows(0, model_->rowCount() - 1);
}

// Expects the new rows at the model's end: first and last choose which rows are made, but the
// widgets are placed after those already there. An insertion in the middle would put the layout
// out of step with the model.
void CompactCallListScreen::appendRows(int first, int last) {
    // The footer stands between the rows and the stretch, so it is removed for the insertions and
    // made again below them. With 20 rows and no footer, count() is 21 and the next row goes in at
    // index 20.
    const Footer footer = footerKind_;
    setFooter(Footer::none);
    QWidget *holder = rowsArea_->widget();
    for (int row = first; row <= last; ++row)
        rows_->insertWidget(rows_->count() - 1, makeRow(row, holder));
    setFooter(footer);
}

void CompactCallListScreen::replaceRows(int first, int last) {
    QWidget *holder = rowsArea_->widget();
    // The second bound leaves out model rows that have no widget yet, and it keeps the footer and
    // the stretch from being replaced.
    for (int row = first; row <= last && row < rowWidgetCount(); ++row) {
        QLayoutItem *old = rows_->takeAt(row);
        delete old->widget();
        delete old;
        rows_->insertWidget(row, makeRow(row, holder));
    }
}

// footer_ and footerKind_ change together here, and rowWidgetCount() relies on footer_ being null
// when the layout holds no footer.
void CompactCallListScreen::setFooter(Footer footer) {
    if (footer == footerKind_)
        return;
    // Deleting the widget also takes its item out of the layout, so no takeAt() is needed.
    delete footer_;
    footer_ = nullptr;
    footerKind_ = footer;
    if (footer == Footer::none)
        return;
    QWidget *holder = rowsArea_->widget();
    if (footer == Footer::failed) {
        const QString message = model_->summary().loadMoreError.value_or(QStringLiteral("Unknown error occurred"));
        footer_ = new call_list_views::LoadMoreFailedView(
            message, [this] { model_->loadMore(); }, holder);
    } else {
        footer_ = new QWidget(holder);
        footer_->setObjectName(QStringLiteral("loadingMoreRow"));
        auto *line = new QHBoxLayout(footer_);
        line->addStretch(1);
        line->addWidget(new call_list_views::ProgressRing(footer_));
        line->addStretch(1);
    }
    rows_->insertWidget(rows_->count() - 1, footer_);
}

// Without a filter the picker opens at once. With one, a dialog offers to change or clear it, and
// the picker follows only if the answer is to change it.
QCoro::Task<void> CompactCallListScreen::openDateFilter() {
    const CallListModel::Summary summary = model_->summary();
    if (!summary.hasDateFilter) {
        QCoro::Task<void> picking = openPicker(std::nullopt, std::nullopt);
        co_await std::move(picking);
        co_return;
    }
    QPointer<CompactCallListScreen> self(this);
    ConfirmDeleteDialog::Labels labels{QStringLiteral("Modify Filter"), QStringLiteral("Clear Filter"), false, {}};
    // Clearing is done by the dialog's own confirm step. The dialog needs a task to await even if
    // the screen is gone, so a coroutine that ends at once is returned then.
    labels.whileConfirming = [self]() -> QCoro::Task<void> {
        if (!self)
            return []() -> QCoro::Task<void> { co_return; }();
        return self->model_->clearDateFilterAsync();
    };
    QCoro::Task<std::optional<bool>> asking = ConfirmDeleteDialog::ask(
        this, QStringLiteral("Date Filter"), QStringLiteral("What would you like to do with the current date filter?"),
        std::move(labels));
    const std::optional<bool> answer = co_await std::move(asking);
    // Modify Filter stands in the place of the cancel button and so answers false. True means the
    // filter was to be cleared, and an empty answer changes nothing; both stop here.
    if (!self || answer != false)
        co_return;
    // The summary is read again because the dates may have changed while the dialog was open.
    const CallListModel::Summary now = model_->summary();
    QCoro::Task<void> picking = openPicker(now.startDate, now.endDate);
    co_await std::move(picking);
}

// Empty dates open the picker without a range to start from. The chosen range goes to the model
// through a guarded callback, since the screen may be deleted before the picker calls it.
QCoro::Task<void> CompactCallListScreen::openPicker(std::optional<QString> start, std::optional<QString> end) {
    QPointer<CompactCallListScreen> self(this);
    DateRangeFilter::OnApply apply = [self](const QString &from, const QString &to) {
        if (self)
            self->model_->applyDateRange(from, to);
    };
    QCoro::Task<void> picking =
        CreativeDateRangePicker::show(this, std::move(apply), look_.pickerTitle, std::move(start), std::move(end));
    co_await std::move(picking);
}
