/*
 * Builds a call-list page from a look and a CallListModel and keeps it in step with that model.
 * start() makes the widgets once; after that each summaryChanged runs render(), which reads one
 * Summary and shows either a state view or the rows. Input takes the opposite way: the search,
 * date, refresh, retry and scroll handlers call the model, and its next signal brings the result
 * back here. The table header and the rows share one TableColumns, so newly made rows queue
 * followColumns() to pass on wider columns, while placeHeader() keeps the header strip over the
 * rows.
 */
#include "Features/crm_features/shared/presentation/call_list_page.h"

#include "Features/agent_status/presentation/busy_spinner.h"
#include "Features/agent_status/presentation/phone_panel_outlines.h"
#include "Features/crm_features/shared/presentation/call_list_state_views.h"
#include "Features/crm_features/shared/presentation/call_page_parts.h"
#include "Features/crm_features/shared/presentation/crm_section_parts.h"
#include "Features/crm_features/shared/presentation/date_range_filter.h"
#include "Features/crm_features/shared/presentation/list_filler.h"
#include "Features/crm_features/shared/presentation/table_columns.h"
#include "core/theme/active_theme.h"
#include "core/utils/bidi_text.h"
#include "core/utils/run_detached.h"
#include "core/widgets/header_line_layout.h"
#include "core/widgets/line_icon.h"
#include "core/widgets/plain_text.h"
#include "core/widgets/wrap_layout.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace call_list_page_detail {

// These outlines are bare SVG shapes with no colour of their own: the colour is given where they
// are used, which lets followTheme() draw the same shape again in another ink.
const char *const calendarOutline =
    R"(<rect x="4" y="5.5" width="16" height="14" rx="2"/><path d="M4 10h16M8.5 3.5v4M15.5 3.5v4"/>)";
const char *const gridOutline =
    R"(<rect x="4" y="4" width="7" height="7" rx="1.5"/><rect x="13" y="4" width="7" height="7" rx="1.5"/><rect x="4" y="13" width="7" height="7" rx="1.5"/><rect x="13" y="13" width="7" height="7" rx="1.5"/>)";
const char *const tableOutline = R"(<path d="M4 6h16M4 12h16M4 18h16"/>)";
const char *const listOutline = R"(<path d="M5 6.5h14M5 12h14M5 17.5h9"/>)";

// A statistics chip: the icon in its colour beside the value above the label, on a tint of the colour. Made
// once with the page; each new list state sets its value.
class StatChip : public call_page::Panel {
public:
    StatChip(const char *outline, const QString &label, const QColor &color, const call_page::Palette &palette,
             QWidget *parent)
        : call_page::Panel(call_page::tint(color, 0.1), call_page::tint(color, 0.25), 12, parent) {
        // The label is part of the object name, so the chips of one header can be told apart by
        // name.
        setObjectName(QStringLiteral("statChip:") + label);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 8, 14, 8);
        row->setSpacing(10);
        row->addWidget(call_page::tile(outline, color, 30, this));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        // Starts out empty; renderStats() fills it before it shows the chip.
        value_ = call_page::text(QString(), palette.textPrimary, 15, this, true);
        value_->setObjectName(QStringLiteral("statValue"));
        texts->addWidget(value_);
        caption_ = call_page::text(label, palette.textSecondary, 11, this);
        caption_->setObjectName(QStringLiteral("statCaption"));
        texts->addWidget(caption_);
        row->addLayout(texts);
    }
    QString value() const { return value_->fullText(); }
    void setValue(const QString &value) { value_->setFullText(value); }
    // The texts take the theme's colours; the tint is the chip's own colour in either theme.
    void restyle(const call_page::Palette &palette) {
        call_page::recolor(value_, palette.textPrimary);
        call_page::recolor(caption_, palette.textSecondary);
    }

private:
    ElidedLabel *value_;
    ElidedLabel *caption_;
};

// A button whose label gives way with an ellipsis when the toolbar is short of room (a date range is long);
// the whole label is its tooltip then, and "fullText" always.
class ElidingButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    // The whole text is kept in full_ and the button's own text holds only what fits. The property
    // lets dateButtonText() read the label back uncut. updateGeometry() is needed because
    // sizeHint() depends on full_, which can change while the text shown stays the same.
    void setFullText(const QString &text) {
        if (text == full_)
            return;
        full_ = text;
        setProperty("fullText", text);
        fit();
        updateGeometry();
    }
    // Measured from the whole label, not from the cut one, so a button that was once squeezed asks
    // for its full width again. With 40 px of chrome and a 120 px label it asks for 162 px, which
    // leaves fit() 122 px of room: the label shows whole.
    QSize sizeHint() const override {
        return {chrome() + fontMetrics().horizontalAdvance(full_) + 2, QPushButton::sizeHint().height()};
    }
    // The smaller of two widths: four digits with an ellipsis, or the whole label when that is
    // shorter still. A short label therefore never claims more room than it fills.
    QSize minimumSizeHint() const override {
        return {chrome() + std::min(fontMetrics().horizontalAdvance(full_),
                                    fontMetrics().horizontalAdvance(QStringLiteral("0000\u2026"))),
                QPushButton::minimumSizeHint().height()};
    }

protected:
    // The cut depends on the width, so it is made again at each size; widening the button brings
    // hidden letters back.
    void resizeEvent(QResizeEvent *event) override {
        QPushButton::resizeEvent(event);
        fit();
    }
    void changeEvent(QEvent *event) override {
        QPushButton::changeEvent(event);
        // Both events can change the letter widths or the padding, so a cut made for the old
        // measures no longer holds. The style sheet set in renderDateButton() arrives here as a
        // StyleChange.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
            fit();
    }

private:
    // Icon, padding and border: what the button takes beside its text.
    int chrome() const { return QPushButton::sizeHint().width() - fontMetrics().horizontalAdvance(text()); }
    // The room for text is the button's width less its chrome, and chrome() takes the present text
    // out of the size hint, so the result does not depend on how much is cut now. Until the button
    // has been given a size its width means nothing, and QWIDGETSIZE_MAX lets the whole label
    // through.
    void fit() {
        const int room = testAttribute(Qt::WA_Resized) ? width() - chrome() : QWIDGETSIZE_MAX;
        const QString shown = fontMetrics().elidedText(full_, Qt::ElideRight, room);
        if (shown != text())
            setText(shown);
        // An empty tooltip removes an earlier one, so a label that fits again does not keep
        // repeating itself on hover.
        setPlainToolTip(this, shown == full_ ? QString() : full_);
    }

    QString full_;
};

// Border and background are written with their alpha, so a translucent palette colour stays
// translucent in the style sheet; the text colour is written without it.
QString searchStyle(const call_page::Palette &palette) {
    return QStringLiteral("QLineEdit{border:1px solid %1;border-radius:10px;padding:0 8px;background:%2;color:%3;}")
        .arg(palette.border.name(QColor::HexArgb), palette.surfaceBg.name(QColor::HexArgb), palette.textPrimary.name());
}

// A missing date leaves its side of the arrow empty: a start of "A" without an end reads "A → ".
QString rangeText(const CallListModel::Summary &summary) {
    // One left-to-right value: on a right-to-left page the two dates would swap sides under an arrow that
    // still points right, from the last day to the first.
    return ltrIsolated(summary.startDate.value_or(QString()) + QStringLiteral(" → ") +
                       summary.endDate.value_or(QString()));
}

} // namespace call_list_page_detail

using namespace call_list_page_detail;

// The page becomes the model's parent and so destroys it along with itself. No widgets are made
// here: start() has to run before setViewMode() or dateButtonText(), which use them unchecked.
CallListPage::CallListPage(CallListPageLook look, CallListModel *model, bool embedded, QWidget *parent)
    : QWidget(parent), look_(std::move(look)), model_(model), embedded_(embedded) {
    setObjectName(look_.objectName);
    model_->setParent(this);
}

// Call it once, after construction: it installs the page's layout and makes the connections. Its
// order matters, as render() at the end touches the toolbar, the state holder and the rows, which
// must all exist by then.
void CallListPage::start() {
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    column_ = new QWidget(this);
    outer->addWidget(column_);
    auto *layout = new QVBoxLayout(column_);
    layout->setContentsMargins(embedded_ ? 16 : 24, embedded_ ? 12 : 20, embedded_ ? 16 : 24, 12);
    layout->setSpacing(16);
    // An embedded list gets no title and no statistics, and the header_ tests in followTheme(),
    // statValues() and renderStats() rest on that.
    if (!embedded_) {
        header_ = buildHeader();
        layout->addWidget(header_);
    }
    layout->addWidget(buildToolbar());

    auto *content = new QWidget(column_);
    content_ = new QStackedLayout(content);
    stateHolder_ = new QWidget(content);
    (new QVBoxLayout(stateHolder_))->setContentsMargins(0, 0, 0, 0);
    // The order of adding sets the indexes render() switches between: 0 is the state holder, 1 is
    // the pane with the rows.
    content_->addWidget(stateHolder_);
    auto *rowsPane = new QWidget(content);
    auto *rowsColumn = new QVBoxLayout(rowsPane);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(8);
    QList<TableColumns::Column> sizing;
    // The column rules are measured in a 12 px version of the page's font, whatever size the page
    // itself uses.
    QFont cellFont = font();
    cellFont.setPixelSize(12);
    const QFontMetrics metrics(cellFont);
    for (const CallListPageLook::Column &column : look_.columns)
        sizing << (column.buttons ? table_column_rule::actions()
                                  : table_column_rule::sizing(column.holds, metrics, column.lead));
    // Shared by pointer with each line built through columnsLayout(), the header included, so a
    // column widened by one row is widened for all of them.
    columns_ = std::make_shared<TableColumns>(sizing, 12);
    // The header strip is a child of this fixed-height widget but not in a layout: placeHeader()
    // sets its geometry by hand. It can thus be wider than the pane and slide sideways, with the
    // overhang cut off at the edges of this widget.
    headerClip_ = new QWidget(rowsPane);
    headerClip_->setObjectName(QStringLiteral("tableHeaderClip"));
    headerClip_->setFixedHeight(40);
    headerClip_->installEventFilter(this);
    tableHeader_ = buildTableHeader();
    // buildTableHeader() makes the strip under column_; it moves here so that its coordinates
    // count from the clip and it is cut by it.
    tableHeader_->setParent(headerClip_);
    rowsColumn->addWidget(headerClip_);
    CallRowsView::Factories factories;
    factories.tableRow = [this](int row, QWidget *parent) {
        QWidget *made = tableRow(row, parent);
        // Its cells told the columns their widths; a wider value widens its column for every row, once the rows
        // in view are all made.
        if (!followQueued_) {
            // The flag stays up until followColumns() runs, so thirty rows made in one pass queue
            // one measurement and not thirty.
            followQueued_ = true;
            QMetaObject::invokeMethod(this, &CallListPage::followColumns, Qt::QueuedConnection);
        }
        return made;
    };
    factories.tableRowHeight = [this](int row) { return tableRowHeight(row); };
    factories.card = [this](int row, QWidget *parent) { return card(row, parent); };
    factories.gridColumns = look_.gridColumns;
    factories.cardRatio = look_.cardRatio;
    // In card mode the footer stands on a panel in the cards' colours, in the table on a bare
    // widget. The failed footer carries the message and a retry that asks the model for the next
    // page again; any other value gets the spinner.
    factories.footer = [this](CallRowsView::Footer footer, bool card, QWidget *parent) -> QWidget * {
        auto *holder = card ? static_cast<QWidget *>(new call_page::Panel(
                                  call_page::Palette::of(this).cardBg, call_page::Palette::of(this).border, 16, parent))
                            : new QWidget(parent);
        auto *box = new QHBoxLayout(holder);
        if (footer == CallRowsView::Footer::failed) {
            holder->setObjectName(QStringLiteral("loadMoreFailedItem"));
            const QString message = model_->summary().loadMoreError.value_or(QStringLiteral("Unknown error occurred"));
            box->addWidget(new call_list_views::LoadMoreFailedView(
                message, [this] { model_->loadMore(); }, holder));
        } else {
            holder->setObjectName(QStringLiteral("loadingMore"));
            box->addWidget(new BusySpinner(24, look_.accent, holder), 0, Qt::AlignCenter);
        }
        return holder;
    };
    // The least width of the columns plus the line's side margins, which columnsLayout() sets to
    // 16 px each: columns that need 700 px make a table of 732 px.
    factories.tableWidth = [this] {
        const QMargins margins = tableHeader_->layout()->contentsMargins();
        return columns_->leastRoom() + margins.left() + margins.right();
    };
    rows_ = new CallRowsView(std::move(factories), rowsPane);
    // Connected before the model is set, so that a placement caused by setModel() already moves
    // the header strip.
    connect(rows_, &CallRowsView::contentPlaced, this, &CallListPage::placeHeader);
    rows_->setModel(model_);
    rowsColumn->addWidget(rows_, 1);
    content_->addWidget(rowsPane);
    layout->addWidget(content, 1);

    connect(rows_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { onScroll(); });
    connect(model_, &CallListModel::summaryChanged, this, [this] { render(); });
    // The desktop's light/dark switch reaches an open page too.
    connect(&ActiveTheme::instance(), &ActiveTheme::changed, this, &CallListPage::followTheme);
    // The model may have held rows and a status since its construction, and no signal will come
    // for those, so the first render is made by hand.
    render();
    ListFiller::forCallList(model_, rows_, this);
}

// Lines that should stand in the same columns have to come from here: they share columns_ and the
// same side margins. followColumns() takes these margins off again when it works out the widths.
TableLineLayout *CallListPage::columnsLayout(QWidget *row) const {
    auto *columns = new TableLineLayout(columns_, row);
    columns->setContentsMargins(16, 0, 16, 0);
    return columns;
}

// Wraps the cell in a holder that fills the column, so the cell keeps its own width inside it:
// stretches on both sides centre it, a trailing one alone keeps it at the start. The holder is
// made under the cell's present parent, so create the cell with the line's widget as its parent.
void CallListPage::addCell(TableLineLayout *columns, int column, QWidget *cell) const {
    auto *holder = new QWidget(cell->parentWidget());
    auto *box = new QHBoxLayout(holder);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    if (look_.columns.value(column).centered)
        box->addStretch();
    cell->setParent(holder);
    box->addWidget(cell);
    box->addStretch();
    // Lets a holder be matched to its column later without counting children.
    holder->setProperty("column", column);
    columns->addCell(holder, column);
}

// Gives the strip the same left edge and width as the rows' content, in the clip's coordinates.
// With the viewport 10 px into the pane, the clip at 0 and contentX() at -40, the strip starts at
// -30: its first 30 px are cut off.
void CallListPage::placeHeader() {
    // Both stand in the rows' pane: where the view's inside starts, from the strip's holder.
    const int x =
        rows_->viewport()->mapTo(headerClip_->parentWidget(), QPoint(0, 0)).x() - headerClip_->x() + rows_->contentX();
    tableHeader_->setGeometry(x, 0, rows_->contentWidth(), headerClip_->height());
}

// Works out the widths for the present content, for example from 832 - 16 - 16 = 800 px, and lays
// the table out again only if they differ from the last ones.
void CallListPage::followColumns() {
    // Lowered first, so rows made during relayout() can queue another round; the comparison below
    // ends these rounds once the widths settle.
    followQueued_ = false;
    const QMargins margins = tableHeader_->layout()->contentsMargins();
    const QList<int> widths = columns_->widths(rows_->contentWidth() - margins.left() - margins.right());
    if (widths == columnWidths_)
        return;
    columnWidths_ = widths;
    // The strip's own size may be unchanged while its columns are not, so its layout has to be
    // told to drop what it worked out before.
    tableHeader_->layout()->invalidate();
    rows_->relayout();
}

namespace {

// The title and subtitle read in English in both languages, and a plain label keeps English to the left: in
// Arabic, with the line wider than the text (the statistics gone beneath), the title would leave its tile on
// the right. They start where the page's lines start, beside the tile.
void keepToPageStart(QLabel *label) {
    // AlignAbsolute stops Qt from mirroring left and right by itself, so the side is chosen here
    // from the label's direction. That choice goes stale when the direction changes, and
    // eventFilter() then calls this again.
    label->setAlignment(Qt::AlignAbsolute | Qt::AlignVCenter |
                        (label->isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
}

} // namespace

bool CallListPage::eventFilter(QObject *watched, QEvent *event) {
    // The filter is installed before rows_ exists, and placeHeader() reads rows_, so a resize that
    // comes earlier is passed over; contentPlaced places the strip later.
    if (watched == headerClip_ && event->type() == QEvent::Resize && rows_)
        placeHeader();
    if ((watched == title_ || watched == subtitle_) && event->type() == QEvent::LayoutDirectionChange)
        keepToPageStart(static_cast<QLabel *>(watched));
    // Both cases only watch: the event still goes on to the widget it was meant for.
    return QWidget::eventFilter(watched, event);
}

// Makes the icon tile, the two titles and the three chips, and starts the tile's opening
// animation. The chips carry no values yet; those come with the first render().
QWidget *CallListPage::buildHeader() {
    const call_page::Palette palette = call_page::Palette::of(this);
    auto *header = new QWidget(column_);
    header->setObjectName(QStringLiteral("callPageHeader"));
    // The statistics sit at the end of the title's line while the title shows whole there, else on a line of
    // their own beneath it, where they wrap when even that line is short.
    auto *line = new HeaderLineLayout(14, 12, header);
    auto *titleBlock = new QWidget(header);
    titleBlock->setObjectName(QStringLiteral("headerLead"));
    auto *row = new QHBoxLayout(titleBlock);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    QLabel *tile = call_page::tile(look_.icon, look_.accent, 52, titleBlock);
    tile->setObjectName(QStringLiteral("pageTile"));
    row->addWidget(tile);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = call_page::text(look_.title, palette.textPrimary, 24, titleBlock, true);
    title_->setObjectName(QStringLiteral("pageTitle"));
    texts->addWidget(title_);
    subtitle_ = call_page::text(look_.subtitle, palette.textSecondary, 13, titleBlock);
    subtitle_->setObjectName(QStringLiteral("pageSubtitle"));
    texts->addWidget(subtitle_);
    for (QLabel *label : {title_, subtitle_}) {
        keepToPageStart(label);
        label->installEventFilter(this);
    }
    row->addLayout(texts, 1);
    line->addWidget(titleBlock);
    auto *statsHolder = new QWidget(header);
    statsHolder->setObjectName(QStringLiteral("miniStats"));
    auto *stats = new WrapLayout(10, 8, statsHolder, WrapLayout::RowAlignment::start);
    dateChip_ = new StatChip(calendarOutline, QStringLiteral("Date Filter"), call_page::violet, palette, statsHolder);
    totalChip_ = new StatChip(listOutline, QStringLiteral("Total"), look_.accent, palette, statsHolder);
    secondChip_ = new StatChip(phone_outline::headphones, look_.secondLabel, look_.secondColor, palette, statsHolder);
    for (StatChip *chip : {dateChip_, totalChip_, secondChip_}) {
        // Hidden explicitly, as a child would otherwise appear together with the page, still
        // without a value. renderStats() decides when each one shows.
        chip->hide();
        stats->addWidget(chip);
    }
    line->addWidget(statsHolder);
    // The tile grows from nothing over 800 ms.
    auto *grow = new QVariantAnimation(tile);
    grow->setDuration(800);
    grow->setStartValue(0.0);
    grow->setEndValue(1.0);
    grow->setEasingCurve(QEasingCurve::OutBack);
    // Each frame is scaled from this first picture and not from the frame before, so the icon does
    // not blur step by step and the last frame, at scale 1, is the picture itself.
    const QPixmap full = tile->pixmap();
    connect(grow, &QVariantAnimation::valueChanged, tile, [tile, full](const QVariant &value) {
        // The floor of 0.01 keeps the first frame from scaling by zero, a transform that cannot be
        // inverted. OutBack runs a little past 1 before it settles, and what then reaches beyond
        // the frame is cut off.
        const qreal scale = std::max(0.01, value.toDouble());
        QPixmap frame(full.size());
        frame.setDevicePixelRatio(full.devicePixelRatio());
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        // The painter works in logical units because the frame has a device pixel ratio: a 104 px
        // picture at ratio 2 is 52 units wide, and its centre lies at 26. Moving there, scaling
        // and moving back makes the icon grow from its middle.
        const QSizeF size = QSizeF(full.size()) / full.devicePixelRatio();
        painter.translate(size.width() / 2, size.height() / 2);
        painter.scale(scale, scale);
        painter.translate(-size.width() / 2, -size.height() / 2);
        painter.drawPixmap(0, 0, full);
        // The painter has to let go of the frame before the label takes it.
        painter.end();
        tile->setPixmap(frame);
    });
    grow->start(QAbstractAnimation::DeleteWhenStopped);
    return header;
}

// Builds the search field, the date filter, the two view toggles and the refresh button, and wires
// each to the model or the page. Colours that depend on the theme are set here for the present
// one; followTheme() has to renew the same ones, so a new themed control needs a line there too.
QWidget *CallListPage::buildToolbar() {
    const call_page::Palette palette = call_page::Palette::of(this);
    auto *bar = new call_page::Panel(palette.cardBg, palette.border, 14, column_);
    toolbar_ = bar;
    bar->setObjectName(QStringLiteral("callPageToolbar"));
    // The controls stand beside the search field while it keeps its room there, else on a line beneath it.
    auto *line = new HeaderLineLayout(10, 8, bar);
    line->setContentsMargins(12, 10, 12, 10);

    search_ = new QLineEdit(bar);
    search_->setObjectName(QStringLiteral("callSearch"));
    search_->setPlaceholderText(look_.searchHint);
    // The action is kept so that followTheme() can give it an icon in the new theme's colour.
    searchIcon_ = search_->addAction(line_icon::icon(line_icon::searchOutline, palette.textSecondary, this),
                                     QLineEdit::LeadingPosition);
    search_->setClearButtonEnabled(true);
    search_->setMinimumHeight(38);
    search_->setStyleSheet(searchStyle(palette));
    // textEdited comes from the user's typing and not from setText(), so filling the field from
    // code starts no search. Deleting the last letter is a reset, not a search for nothing.
    connect(search_, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (text.isEmpty())
            model_->resetSearch();
        else
            model_->search(text);
    });
    // The line edit's own clear button empties the field without an edit: treat it as the reset.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString &text) {
        // Without the searchText test, emptying the field would ask for a reset even when the
        // model has no search to undo.
        if (text.isEmpty() && !model_->summary().searchText.isEmpty())
            model_->resetSearch();
    });
    // Room for a few typed words and the whole hint, whatever the window.
    crm_section::keepSearchWidth(search_);
    line->addWidget(search_);

    auto *controls = new QWidget(bar);
    controls->setObjectName(QStringLiteral("toolbarControls"));
    auto *row = new WrapLayout(10, 8, controls, WrapLayout::RowAlignment::start);
    // The button and its clear cross share one widget, so the wrapping row moves them to the next
    // line together.
    auto *date = new QWidget(controls);
    auto *dateRow = new QHBoxLayout(date);
    dateRow->setContentsMargins(0, 0, 0, 0);
    dateRow->setSpacing(0);
    // renderDateButton() casts this pointer back with a static_cast, so the object made here has
    // to be an ElidingButton.
    dateButton_ = new ElidingButton(date);
    dateButton_->setObjectName(QStringLiteral("dateFilterButton"));
    dateButton_->setCursor(Qt::PointingHandCursor);
    dateButton_->setMinimumHeight(38);
    connect(dateButton_, &QPushButton::clicked, this, [this] { showDateDialog(); });
    dateRow->addWidget(dateButton_);
    dateClear_ = new QToolButton(date);
    dateClear_->setObjectName(QStringLiteral("dateFilterClear"));
    dateClear_->setToolTip(QStringLiteral("Clear"));
    dateClear_->setAutoRaise(true);
    dateClear_->setIcon(line_icon::icon(phone_outline::close, look_.accent, this, 14));
    connect(dateClear_, &QToolButton::clicked, this, [this] { model_->clearDateFilter(); });
    dateRow->addWidget(dateClear_);
    row->addWidget(date);

    // Captures by reference, which holds because it is called only within this method.
    auto toggle = [&](const char *outline, const QString &name, const QString &tip) {
        auto *button = new QToolButton(controls);
        button->setObjectName(name);
        button->setToolTip(tip);
        button->setCheckable(true);
        button->setAutoRaise(true);
        button->setFixedSize(38, 38);
        button->setIcon(line_icon::icon(outline, palette.textSecondary, this));
        button->setStyleSheet(QStringLiteral("QToolButton{border-radius:8px;}QToolButton:checked{background:%1;}")
                                  .arg(call_page::tint(look_.accent, 0.18).name(QColor::HexArgb)));
        row->addWidget(button);
        return button;
    };
    cardsToggle_ = toggle(gridOutline, QStringLiteral("cardsToggle"), QStringLiteral("Cards"));
    tableToggle_ = toggle(tableOutline, QStringLiteral("tableToggle"), QStringLiteral("Table"));
    // start() does not call setViewMode(), so the first checked toggle is set by hand, to go with
    // the table header that is visible from the beginning.
    tableToggle_->setChecked(true);
    connect(cardsToggle_, &QToolButton::clicked, this, [this] { setViewMode(CallRowsView::Mode::cards); });
    connect(tableToggle_, &QToolButton::clicked, this, [this] { setViewMode(CallRowsView::Mode::table); });

    refresh_ = new QToolButton(controls);
    refresh_->setObjectName(QStringLiteral("refreshButton"));
    refresh_->setToolTip(QStringLiteral("Refresh"));
    refresh_->setFixedSize(38, 38);
    refresh_->setIcon(line_icon::icon(phone_outline::refresh, Qt::white, this));
    refresh_->setStyleSheet(
        QStringLiteral("QToolButton{background:%1;border-radius:10px;border:none;}").arg(look_.accent.name()));
    // The status is read at the click, so a second click during a load does not start another
    // reload.
    connect(refresh_, &QToolButton::clicked, this, [this] {
        if (model_->summary().status != CallListStatus::loading)
            model_->reload();
    });
    refreshSpinner_ = new BusySpinner(16, Qt::white, refresh_);
    // Centres the 16 px spinner in the 38 px button: (38 - 16) / 2 = 11. It is a child of the
    // button, which is why render() takes the icon away while the spinner shows.
    refreshSpinner_->move(11, 11);
    refreshSpinner_->hide();
    row->addWidget(refresh_);
    line->addWidget(controls);
    return bar;
}

// Uses columnsLayout() and addCell() with the column's index, so a row built with the same two
// calls has its values under the titles. Its colours come from the look's accent alone, which is
// why followTheme() leaves the strip as it is.
QWidget *CallListPage::buildTableHeader() {
    auto *strip =
        new call_page::Panel(call_page::tint(look_.accent, 0.08), call_page::tint(look_.accent, 0.2), 12, column_);
    strip->setObjectName(QStringLiteral("tableHeader"));
    TableLineLayout *columns = columnsLayout(strip);
    for (int column = 0; column < look_.columns.size(); ++column) {
        const QString title =
            look_.upperCaseHeaders ? look_.columns.at(column).title.toUpper() : look_.columns.at(column).title;
        QLabel *label = call_page::text(title, look_.accent, 12, strip, true);
        label->setObjectName(QStringLiteral("headerCell"));
        addCell(columns, column, label);
    }
    return strip;
}

// Recolours in place what lives as long as the page, and has the rest made anew. No list is loaded
// again and the typed search stays.
void CallListPage::followTheme() {
    const call_page::Palette palette = call_page::Palette::of(this);
    if (header_) {
        call_page::recolor(title_, palette.textPrimary);
        call_page::recolor(subtitle_, palette.textSecondary);
        for (StatChip *chip : {dateChip_, totalChip_, secondChip_})
            chip->restyle(palette);
    }
    toolbar_->setFill(palette.cardBg);
    toolbar_->setBorder(palette.border);
    search_->setStyleSheet(searchStyle(palette));
    searchIcon_->setIcon(line_icon::icon(line_icon::searchOutline, palette.textSecondary, this));
    cardsToggle_->setIcon(line_icon::icon(gridOutline, palette.textSecondary, this));
    tableToggle_->setIcon(line_icon::icon(tableOutline, palette.textSecondary, this));
    renderDateButton(model_->summary());
    // The rows, cards and state views are made in the colours of their day: those in view are made again.
    delete stateView_;
    // With no state view left, render() builds one even though the status has not changed;
    // otherwise the old colours would stay.
    stateView_ = nullptr;
    render();
    rows_->refresh();
    update(); // the background
}

// The toggles are in no exclusive group: a click on the one already checked unchecks it, and
// setting both here checks it again. The header strip belongs to the table and goes away with it.
void CallListPage::setViewMode(CallRowsView::Mode mode) {
    rows_->setMode(mode);
    tableToggle_->setChecked(mode == CallRowsView::Mode::table);
    cardsToggle_->setChecked(mode == CallRowsView::Mode::cards);
    headerClip_->setVisible(mode == CallRowsView::Mode::table);
}

// The values of the chips now showing, in the order date range, total, second count; empty for an
// embedded page. isVisibleTo() asks relative to the header, so the answer holds even while the
// page itself is not on screen.
QStringList CallListPage::statValues() const {
    QStringList values;
    if (!header_)
        return values;
    for (const StatChip *chip : {dateChip_, totalChip_, secondChip_})
        if (chip->isVisibleTo(header_))
            values << chip->value();
    return values;
}

// Reads the property and not the button's text, which may be cut short by an ellipsis.
QString CallListPage::dateButtonText() const { return dateButton_->property("fullText").toString(); }

// Brings the whole page in line with one Summary taken at the start, so its parts cannot show
// different states. It runs on each summaryChanged, also for an export step, and therefore touches
// only what differs from what is shown.
void CallListPage::render() {
    const CallListModel::Summary summary = model_->summary();
    renderStats(summary);
    renderDateButton(summary);
    const bool loading = summary.status == CallListStatus::loading;
    // True just when the spinner is out of step: hidden during a load, or shown without one.
    // isHidden() reads the widget's own flag, so this also works before the page is on screen,
    // where isVisible() would be false either way.
    if (refreshSpinner_->isHidden() == loading) {
        refreshSpinner_->setVisible(loading);
        refresh_->setIcon(loading ? QIcon() : line_icon::icon(phone_outline::refresh, Qt::white, this));
    }

    // Taken from the rows as well as from the status, so a success that brought no rows shows the
    // empty view and not a bare table.
    const bool empty = model_->rowCount() == 0;
    const bool showsState = summary.status == CallListStatus::loading || summary.status == CallListStatus::error ||
                            summary.status == CallListStatus::empty || empty;
    // An error view is rebuilt on each render, because its message can change while the status
    // stays the same. The others stay up while both status and emptiness are as last shown, so a
    // loading view is not restarted by each signal.
    if (showsState) {
        // A state view is rebuilt only when what it shows changes.
        if (!stateView_ || shownStatus_ != summary.status || shownEmpty_ != empty ||
            summary.status == CallListStatus::error) {
            delete stateView_;
            if (summary.status == CallListStatus::loading) {
                stateView_ = loadingView(stateHolder_);
            } else if (summary.status == CallListStatus::error) {
                stateView_ = errorView(
                    summary.errorMessage.value_or(QStringLiteral("Unknown error occurred")),
                    [this] { model_->reload(); }, stateHolder_);
            } else {
                // The rows shown are the rows loaded: an empty result always reads as "no calls".
                stateView_ = emptyView(
                    false, summary.searchText, [this] { model_->resetSearch(); }, stateHolder_);
            }
            stateHolder_->layout()->addWidget(stateView_);
        }
        content_->setCurrentIndex(0);
    } else {
        // Dropped once the rows show, so the next loading, error or empty state starts with a new
        // view.
        delete stateView_;
        stateView_ = nullptr;
        content_->setCurrentIndex(1);
        // loadingMore is tested first: during a retry the error of the failed page may still be
        // set, and the spinner has to win over it.
        rows_->setFooter(summary.status == CallListStatus::loadingMore ? CallRowsView::Footer::loading
                         : summary.loadMoreError                       ? CallRowsView::Footer::failed
                                                                       : CallRowsView::Footer::none);
    }
    // Stored only after the comparison above, which needs the values of the render before.
    shownStatus_ = summary.status;
    shownEmpty_ = empty;
}

// The chips are away during a first load, a reload and an error, when there is no count to show;
// an empty result does show them, with a total of 0.
void CallListPage::renderStats(const CallListModel::Summary &summary) {
    if (!header_)
        return;
    // The chips stay; only a value that changed is measured and laid out again.
    const bool shown = summary.status != CallListStatus::loading && summary.status != CallListStatus::error;
    // Needs both a look that wants the chip and a filter that is set.
    const bool dateShown = shown && look_.dateChip && summary.hasDateFilter;
    if (dateShown)
        dateChip_->setValue(rangeText(summary));
    // The total counts the rows in the model so far, not the rows the server has: 20 after page 1
    // becomes 40 once a second page of 20 is in.
    if (shown) {
        totalChip_->setValue(QString::number(model_->rowCount()));
        secondChip_->setValue(QString::number(summary.secondCount));
    }
    dateChip_->setVisible(dateShown);
    totalChip_->setVisible(shown);
    secondChip_->setVisible(shown);
}

void CallListPage::renderDateButton(const CallListModel::Summary &summary) {
    const call_page::Palette palette = call_page::Palette::of(this);
    // A look with filteredLabel counts as filtered as soon as either date is set; the others go by
    // the model's own flag.
    const bool active = look_.filteredLabel ? (summary.startDate || summary.endDate) : summary.hasDateFilter;
    const QColor ink = active ? look_.accent : palette.textSecondary;
    // Three labels: "Date Filter" without a filter, "Filtered" where the look asks for the short
    // form, else the range itself, such as "A → B". The last can be long, which is what the
    // button's ellipsis is for.
    static_cast<ElidingButton *>(dateButton_)
        ->setFullText(!active               ? QStringLiteral("Date Filter")
                      : look_.filteredLabel ? QStringLiteral("Filtered")
                                            : rangeText(summary));
    const QString style =
        QStringLiteral("QPushButton{color:%1;background:%2;border:1px solid %3;border-radius:10px;padding:0 12px;}")
            .arg(ink.name(),
                 active ? call_page::tint(look_.accent, 0.1).name(QColor::HexArgb) : QStringLiteral("transparent"),
                 active ? call_page::tint(look_.accent, 0.3).name(QColor::HexArgb)
                        : palette.border.name(QColor::HexArgb));
    // A style sheet set again polishes the button again: only when the look changes (the list's states mostly
    // change its rows).
    if (dateButton_->styleSheet() != style) {
        // The icon is drawn in ink, and ink is part of the style text, so a change of ink always
        // shows up in the comparison and renews both.
        dateButton_->setIcon(line_icon::icon(calendarOutline, ink, this, 16));
        dateButton_->setStyleSheet(style);
    }
    dateClear_->setVisible(active);
}

// Returns at once; the dialog answers later through apply.
void CallListPage::showDateDialog() {
    const CallListModel::Summary summary = model_->summary();
    // By the time the dialog answers, the page may be gone and the model with it. The guarded
    // pointer is null then and the answer is dropped.
    QPointer<CallListModel> model(model_);
    auto apply = [model](const QString &start, const QString &end) {
        if (model)
            model->applyDateRange(start, end);
    };
    // Only a look with dialogInitialDates opens the dialog on the present range; otherwise it is
    // handed no dates.
    runDetached(DateRangeFilter::showDesktop(this, apply, look_.dialogTitle,
                                             look_.dialogInitialDates ? summary.startDate : std::nullopt,
                                             look_.dialogInitialDates ? summary.endDate : std::nullopt));
}

// Asks for the next page when the bar comes within loadMoreDistance of its end, which is before
// the user reaches the last row. Further steps do nothing while that page is loading.
void CallListPage::onScroll() {
    // A failed next page is asked for again by its Retry, not by every scroll step at the end.
    const CallListModel::Summary summary = model_->summary();
    if (summary.status == CallListStatus::loadingMore || summary.loadMoreError)
        return;
    QScrollBar *bar = rows_->verticalScrollBar();
    // The maximum() > 0 test is needed because a list too short to scroll has value 0 and maximum
    // 0, which would count as being at the end.
    if (bar->maximum() > 0 && bar->value() >= bar->maximum() - loadMoreDistance)
        model_->loadMore();
}

// An embedded list paints nothing, so what lies behind it shows through.
void CallListPage::paintEvent(QPaintEvent *event) {
    if (embedded_)
        return;
    // Drawn once per size and theme, opaque, so a scroll repaints it by copying.
    const call_page::Palette palette = call_page::Palette::of(this);
    const qreal dpr = devicePixelRatioF();
    // The picture is measured in device pixels: a page of 800 by 600 at a ratio of 1.5 keeps one
    // of 1200 by 900. A changed size, screen ratio or theme makes it anew.
    if (background_.size() != size() * dpr || backgroundDark_ != palette.dark) {
        background_ = QPixmap(size() * dpr);
        background_.setDevicePixelRatio(dpr);
        // The solid colour goes down first and the look's tint over it, strongest at the top and
        // fading to nothing at the bottom edge.
        background_.fill(ActiveTheme::of(this).scaffoldBackgroundColor);
        QPainter painter(&background_);
        QLinearGradient gradient(0, 0, 0, height());
        const QColor tint = palette.dark ? look_.tintDark : look_.tintLight;
        gradient.setColorAt(0, call_page::tint(tint, 0.55));
        gradient.setColorAt(1, call_page::tint(tint, 0.0));
        painter.fillRect(rect(), gradient);
        backgroundDark_ = palette.dark;
    }
    QPainter painter(this);
    // Copies just the exposed part. The target is in logical units and the source in device
    // pixels, hence the factor: at ratio 2, a 100 by 50 area at (10, 20) is read as 200 by 100
    // from (40, 20) with x and y doubled to (20, 40).
    painter.drawPixmap(event->rect(), background_,
                       QRectF(QPointF(event->rect().topLeft()) * dpr, QSizeF(event->rect().size()) * dpr));
}

// Fades the content in the first time the page is shown; faded_ keeps it from playing again when
// the page is hidden and comes back.
void CallListPage::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (faded_)
        return;
    faded_ = true;
    auto *effect = new QGraphicsOpacityEffect(column_);
    // Set before the effect is installed, so the first paint does not flash the full content ahead
    // of the fade.
    effect->setOpacity(0);
    column_->setGraphicsEffect(effect);
    auto *fade = new QVariantAnimation(column_);
    fade->setDuration(fadeInMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<QWidget> column(column_);
    // The effect is the connection's context, so the lambda is no longer called once the effect
    // has been deleted.
    connect(fade, &QVariantAnimation::valueChanged, effect,
            [effect](const QVariant &value) { effect->setOpacity(value.toDouble()); });
    // Taking the effect off deletes it, and the content is then painted directly again, with no
    // effect in between on each repaint.
    connect(fade, &QVariantAnimation::finished, column_, [column] {
        if (column)
            column->setGraphicsEffect(nullptr);
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}
