/*
 * Builds the shared parts of a list section, its header, search field, empty state and failure
 * row, and runs what happens around them. Results reach the section as content that placeContent
 * swaps into the scroll area, and nearListEnd tells from the scroll bar when a further page is
 * due. Pages opened in place share a stacked layout with the list. Questions about discarding
 * edits are coroutines, and since pages can vanish while one is open, they hold them by QPointer
 * and check again after the wait.
 */
#include "Features/crm_features/shared/presentation/crm_section_parts.h"

#include "Features/crm_features/shared/data/crm_repo_support.h"
#include "Features/crm_features/shared/presentation/call_list_state_views.h"
#include "Features/crm_features/shared/presentation/confirm_delete_dialog.h"
#include "Features/crm_features/shared/presentation/crm_buttons.h"
#include "Features/crm_features/shared/presentation/crm_list_parts.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/layout/presentation/workspace_look.h"
#include "core/services/dialpad_service.h"
#include "core/theme/active_theme.h"
#include "core/widgets/header_line_layout.h"
#include "core/widgets/side_panel_dialog.h"
#include "core/widgets/wrap_layout.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QVBoxLayout>

namespace crm_section {

namespace {

WorkspaceLook sectionLook() { return WorkspaceLook::of(ActiveTheme::of()); }

} // namespace

// The button comes back without icon or style; paintToggle gives it both and has to run once
// before it shows and again whenever the view changes.
QPushButton *viewToggle(CrmIcon icon, const QString &tip, QWidget *parent) {
    auto *button = new QPushButton(parent);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCheckable(true);
    button->setFixedSize(36, 32);
    button->setCursor(Qt::PointingHandCursor);
    // Kept on the button because paintToggle draws the icon anew in the colour of each state.
    button->setProperty("crmIcon", int(icon));
    return button;
}

void paintToggle(QPushButton *button, bool on, const QColor &accent) {
    const WorkspaceLook look = sectionLook();
    // A click flips a checkable button by itself. Setting the state from on puts it back in step,
    // so the button of the current view stays checked when clicked again.
    button->setChecked(on);
    // A button without the "crmIcon" property reads back 0, which is CrmIcon::person, so only
    // buttons from viewToggle belong here.
    button->setIcon(crmIconSet(CrmIcon(button->property("crmIcon").toInt()), 18,
                               on ? QColor(Qt::white) : look.mutedText, button->devicePixelRatioF()));
    button->setStyleSheet(
        on ? QStringLiteral("QPushButton { background: %1; border: none; border-radius: 8px; }").arg(accent.name())
           : QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 8px; }"
                            "QPushButton:hover { background: %1; }")
                 .arg(look.hover.name(QColor::HexArgb)));
}

// typed runs at every change of the text, by hand or by setText, also when the last letter is
// deleted. cleared runs only for the clear button. Both are kept by the field's connections, so
// whatever they capture must live as long as the field.
QLineEdit *searchField(const QString &objectName, const QString &placeholder, const QColor &focus,
                       std::function<void(const QString &)> typed, std::function<void()> cleared, QWidget *parent) {
    const WorkspaceLook look = sectionLook();
    auto *search = new QLineEdit(parent);
    search->setObjectName(objectName);
    search->setMinimumHeight(44);
    search->setPlaceholderText(placeholder);
    search->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                       " padding: 0 10px; } QLineEdit:focus { border: 1px solid %4; }")
            .arg(look.panel.name(QColor::HexArgb), look.text.name(), look.border.name(QColor::HexArgb), focus.name()));
    search->addAction(crmIconSet(CrmIcon::search, 18, look.mutedText, search->devicePixelRatioF()),
                      QLineEdit::LeadingPosition);
    QAction *clear = search->addAction(crmIconSet(CrmIcon::close, 16, look.mutedText, search->devicePixelRatioF()),
                                       QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("clearSearch"));
    clear->setVisible(false);
    QObject::connect(search, &QLineEdit::textChanged, search, [clear, typed](const QString &text) {
        clear->setVisible(!text.isEmpty());
        typed(text);
    });
    QObject::connect(clear, &QAction::triggered, search, [search, clear, cleared] {
        // Without this, emptying the field would run typed with an empty text as well as cleared.
        // It also silences the handler that hides the clear button, hence the explicit call below,
        // and it holds until cleared has returned.
        const QSignalBlocker quiet(search);
        search->clear();
        clear->setVisible(false);
        cleared();
    });
    return search;
}

// The view has no parent, so the caller has to place it somewhere that takes ownership, such as a
// scroll area. button may be null; otherwise it moves into the view and goes with it.
QWidget *emptyState(CrmIcon icon, const QString &title, const QString &hint, QWidget *button) {
    const WorkspaceLook look = sectionLook();
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("emptyState"));
    auto *column = new QVBoxLayout(view);
    column->addStretch(1);
    auto *picture = new QLabel(view);
    picture->setPixmap(crmIcon(icon, 64, look.mutedText, view->devicePixelRatioF()));
    column->addWidget(picture, 0, Qt::AlignHCenter);
    // Plain, so no caller can make a server text markup here.
    auto *heading = new QLabel(title, view);
    heading->setTextFormat(Qt::PlainText);
    heading->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 18px; font-weight: 600; }").arg(look.text.name()));
    column->addWidget(heading, 0, Qt::AlignHCenter);
    auto *line = new QLabel(hint, view);
    line->setTextFormat(Qt::PlainText);
    line->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 13px; }").arg(look.mutedText.name()));
    column->addWidget(line, 0, Qt::AlignHCenter);
    if (button) {
        button->setParent(view);
        column->addSpacing(8);
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return view;
}

// Swaps the content of scroll and, once the event loop runs again, restores the old position if
// keepPlace is set and then calls placed if there is one. placing is written again in that later
// step, so it must live at least as long as owner.
void placeContent(QScrollArea *scroll, QWidget *view, bool keepPlace, bool *placing, QWidget *owner,
                  std::function<void()> placed) {
    const int scrolled = scroll->verticalScrollBar()->value();
    // A table wider than the page keeps the columns the agent scrolled to as well.
    const int sideways = scroll->horizontalScrollBar()->value();
    // Replacing the content moves the scroll bar; that is no scrolling by the agent and loads nothing.
    *placing = true;
    // The scroll area deletes its previous widget here, so pointers into the old content are
    // invalid from now on.
    scroll->setWidget(view);
    *placing = false;
    if (!keepPlace && !placed)
        return;
    // owner guards the timer but not the scroll area, which may go first.
    QPointer<QScrollArea> area(scroll);
    // The scroll bars get the range of the new content only once it is laid out. Setting 900 now,
    // with a maximum still at 0, would end at 0. If owner is destroyed before the timer fires, the
    // call is dropped.
    QTimer::singleShot(0, owner, [area, placing, scrolled, sideways, keepPlace, placed = std::move(placed)] {
        if (!area)
            return;
        if (keepPlace) {
            *placing = true;
            // setValue keeps to the new range: a place at 900 in content that now scrolls to 600
            // ends at 600.
            area->verticalScrollBar()->setValue(scrolled);
            area->horizontalScrollBar()->setValue(sideways);
            *placing = false;
        }
        // Runs last, so it sees the final position with placing already false.
        if (placed)
            placed();
    });
}

// No value means nothing failed and gives null, so callers must check the result. An empty string
// is still a failure, one without a message, and gets the general text.
QWidget *loadMoreFailure(const std::optional<QString> &failure, std::function<void()> retry) {
    if (!failure)
        return nullptr;
    return new call_list_views::LoadMoreFailedView(
        failure->isEmpty() ? QStringLiteral("Unknown error occurred") : *failure, std::move(retry));
}

// Passes the request on and returns nothing, so the caller learns no outcome here.
void placeHiddenNumberCall(const QString &number, const QString &name) { dialpadService().requestCall(number, name); }

// Builds the header but connects no clicks, leaves the count empty and the toggles unpainted; the
// caller does these through the returned pointers, which the header's widget tree owns. Object
// names are put together from the arguments: prefix "leads" gives "leadsHeader", "leadsTitle" and
// "leadsCount", and addName "Lead" gives "addLeadButton".
Header buildHeader(QWidget *parent, CrmIcon icon, const QColor &accent, const QString &title, const QString &addText,
                   const QString &prefix, const QString &addName, const HeaderVariant &variant) {
    const WorkspaceLook look = sectionLook();
    Header parts;
    auto *header = new QWidget(parent);
    parts.widget = header;
    header->setObjectName(prefix + QStringLiteral("Header"));
    // The buttons stand beside the title while it shows whole there, else on a line of their own beneath it.
    auto *line = new HeaderLineLayout(14, 12, header);

    auto *lead = new QWidget(header);
    lead->setObjectName(QStringLiteral("headerLead"));
    auto *row = new QHBoxLayout(lead);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(crm_page::iconBadge(icon, accent, 48, lead));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    // Only the title gives way, with an ellipsis and its full text as tooltip: the count keeps its number.
    auto *heading = crm_list::elidedLabel(title, lead);
    heading->setObjectName(prefix + QStringLiteral("Title"));
    heading->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 22px; font-weight: 700; }").arg(look.text.name()));
    parts.count = new QLabel(lead);
    parts.count->setObjectName(prefix + QStringLiteral("Count"));
    parts.count->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 13px; }").arg(look.mutedText.name()));
    crm_page::alignToStart(heading);
    crm_page::alignToStart(parts.count);
    titles->addWidget(heading);
    titles->addWidget(parts.count);
    // The stretch gives the titles all the width the badge leaves.
    row->addLayout(titles, 1);
    line->addWidget(lead);

    auto *actions = new QWidget(header);
    actions->setObjectName(QStringLiteral("headerActions"));
    // On a line too short for all of them the buttons wrap, each whole.
    auto *buttons = new WrapLayout(14, 10, actions, WrapLayout::RowAlignment::start);
    auto *toggle = new QFrame(actions);
    toggle->setObjectName(QStringLiteral("viewToggle"));
    toggle->setStyleSheet(
        QStringLiteral("QFrame#viewToggle { background: %1; border: 1px solid %2; border-radius: 10px; }")
            .arg(look.panel.name(QColor::HexArgb), look.border.name(QColor::HexArgb)));
    auto *toggleRow = new QHBoxLayout(toggle);
    toggleRow->setContentsMargins(3, 3, 3, 3);
    toggleRow->setSpacing(2);
    parts.tableToggle = viewToggle(CrmIcon::table, QStringLiteral("Table view"), toggle);
    parts.gridToggle = viewToggle(CrmIcon::grid, variant.gridTip, toggle);
    parts.tableToggle->setObjectName(QStringLiteral("tableToggle"));
    parts.gridToggle->setObjectName(variant.gridName);
    toggleRow->addWidget(parts.tableToggle);
    toggleRow->addWidget(parts.gridToggle);
    buttons->addWidget(toggle);

    parts.refresh =
        new WindowsIconButton(CrmIcon::refresh, QStringLiteral("Refresh"), 40, variant.buttonAccent, actions);
    parts.refresh->setObjectName(QStringLiteral("refreshButton"));
    buttons->addWidget(parts.refresh);
    auto *add = new CrmFilledButton(CrmIcon::plus, addText, actions);
    if (variant.buttonAccent)
        add->setAccent(*variant.buttonAccent);
    add->setObjectName(variant.addObjectName.isEmpty() ? QStringLiteral("add") + addName + QStringLiteral("Button")
                                                       : variant.addObjectName);
    buttons->addWidget(add);
    parts.add = add;
    line->addWidget(actions);
    return parts;
}

// Stores on the field the width at which its placeholder shows whole, for HeaderLineLayout to
// read. The field is polished first because its style sheet can change the font and padding
// measured here. The value is a snapshot: a new placeholder, font or style, or an icon shown or
// hidden, calls for another run.
void keepSearchWidth(QLineEdit *field) {
    // Measured as the field lays out its text: each icon takes the small icon size, 6 px and a quarter of the icon
    // beside it, the text 2 px on either side; the style adds its frame, border and padding.
    field->ensurePolished();
    const int icon = field->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, field);
    int sides = 0;
    // With a small icon size of 16, each visible icon takes 16 + 6 + 4 = 26 px; hidden ones, like
    // the clear button of an empty field, take none.
    for (const QAction *action : field->actions())
        sides += action->isVisible() ? icon + 6 + icon / 4 : 0;
    const QMargins margins = field->textMargins();
    const QFontMetrics metrics = field->fontMetrics();
    QStyleOptionFrame option;
    option.initFrom(field);
    option.lineWidth =
        field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
    // A placeholder 200 px wide with one such icon and no text margins gives 200 + 26 + 4 + 1 =
    // 231 px, before the style adds its part.
    const QSize text(metrics.horizontalAdvance(field->placeholderText()) + sides + margins.left() + margins.right() +
                         2 * 2 + 1,
                     metrics.height());
    const int needed = field->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, field).width();
    const int whole = std::max(searchMinWidth, needed);
    // An unchanged width ends here, which spares the layout a needless pass.
    if (field->property(HeaderLineLayout::wholeWidthProperty).toInt() == whole)
        return;
    field->setProperty(HeaderLineLayout::wholeWidthProperty, whole);
    // Setting a property does not by itself make the parent's layout measure again.
    field->updateGeometry();
}

Search buildSearch(QWidget *parent, const QString &objectName, const QString &placeholder, const QColor &focus,
                   std::function<void(const QString &)> typed, std::function<void()> cleared) {
    Search parts;
    auto *bar = new QWidget(parent);
    parts.widget = bar;
    // The chips take two fifths beside the field while a few of them fit there, else the line under it, where
    // they wrap or scroll.
    auto *row = new HeaderLineLayout(16, 10, bar);
    row->setTrailingShare(0.4, searchMinWidth);
    parts.field = searchField(objectName, placeholder, focus, std::move(typed), std::move(cleared), bar);
    // Has to follow searchField, which sets the placeholder and icons being measured.
    keepSearchWidth(parts.field);
    row->addWidget(parts.field);
    // Starts empty, with a column layout ready for the chips.
    parts.chipsHolder = new QWidget(bar);
    parts.chipsHolder->setObjectName(QStringLiteral("chipsHolder"));
    auto *chipsColumn = new QVBoxLayout(parts.chipsHolder);
    chipsColumn->setContentsMargins(0, 0, 0, 0);
    row->addWidget(parts.chipsHolder);
    return parts;
}

// With a maximum of 2000 and a distance of 200, say, this holds from 1800 on. Content that fits
// without scrolling has a maximum of 0 and counts as near the end too.
bool nearListEnd(const QScrollArea *scroll) {
    const QScrollBar *bar = scroll->verticalScrollBar();
    return bar->value() >= bar->maximum() - loadMoreDistance;
}

namespace {

// Takes a page out of the stack and deletes it; null means none was open. removeWidget leaves the
// page a visible child of its parent, so it is hidden by hand. deleteLater lets a page close
// itself from one of its own signals, since it still exists when that handler returns.
void retireInlinePage(QStackedLayout *modes, QWidget *page) {
    if (!page)
        return;
    modes->removeWidget(page);
    page->hide();
    page->deleteLater();
}

} // namespace

// shown is the page open until now, or null. It must not be page itself, which would then be
// deleted while on show.
void showInlinePage(QStackedLayout *modes, QWidget *shown, QWidget *page) {
    retireInlinePage(modes, shown);
    modes->addWidget(page);
    modes->setCurrentWidget(page);
}

void showList(QStackedLayout *modes, QWidget *list, QWidget *shown) {
    // The list comes first: removing the current widget would make the stack choose another one by
    // itself.
    modes->setCurrentWidget(list);
    retireInlinePage(modes, shown);
}

// Title and text are taken by value because the coroutine can outlive the caller's own strings.
QCoro::Task<bool> askDiscard(QWidget *context, QString title, QString text) {
    ConfirmDeleteDialog::Labels labels;
    labels.confirm = QStringLiteral("Discard");
    QCoro::Task<std::optional<bool>> asking =
        ConfirmDeleteDialog::ask(context, std::move(title), std::move(text), std::move(labels));
    const std::optional<bool> answer = co_await std::move(asking);
    // An optional without a value is not equal to true, so no answer keeps the edits, just as a
    // plain no does.
    co_return answer == true;
}

namespace {

// Answers true at once when the page is gone or question has nothing to ask. question runs at the
// moment of closing, so it judges the page as it is then.
QCoro::Task<bool> panelPageMayClose(QPointer<QWidget> page, QuestionBeforeLeaving question) {
    const std::optional<DiscardQuestion> ask = page ? question(page) : std::nullopt;
    if (!ask)
        co_return true;
    QCoro::Task<bool> asking = askDiscard(page, ask->title, ask->text);
    co_return co_await std::move(asking);
}

} // namespace

// Returns null and sets nothing when page is in no side panel, so the caller must guard the
// leaving itself. Otherwise it returns the panel's parent widget.
QWidget *askBeforePanelCloses(QWidget *page, QuestionBeforeLeaving question) {
    WindowsSidePanelDialog *panel = WindowsSidePanelDialog::of(page);
    if (!panel)
        return nullptr;
    // The panel may outlive the page, so it holds the page weakly; once the page is gone the panel
    // closes without a question.
    panel->setMayDismiss([guard = QPointer<QWidget>(page), question] { return panelPageMayClose(guard, question); });
    return panel->parentWidget();
}

// Answers true only if the agent chose not to discard and page still exists and is the one
// shownNow returns. False therefore covers more than a discard: the page or this gate may have
// gone, or another page may have taken its place.
QCoro::Task<bool> DiscardQuestionGate::keeps(QWidget *context, QPointer<QWidget> page, DiscardQuestion question,
                                             std::function<QWidget *()> shownNow) {
    QPointer<DiscardQuestionGate> self(this);
    // Set before the call below, because the dialog can already be open when that call returns.
    asking_ = true;
    QCoro::Task<bool> asking = askDiscard(context, std::move(question.title), std::move(question.text));
    const bool discard = co_await std::move(asking);
    // The gate may be destroyed while the question is open. Then neither asking_ nor shownNow,
    // which may refer to the same owner, is touched.
    if (!self)
        co_return false;
    asking_ = false;
    co_return !discard && page && shownNow() == page.data();
}

} // namespace crm_section
