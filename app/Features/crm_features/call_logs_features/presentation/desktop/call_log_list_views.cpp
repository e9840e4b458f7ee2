/*
 * Builds the two ways a list of call logs is shown: a table whose header and rows share one set of
 * column widths, and a grid of cards placed by hand. Both views create all their widgets in the
 * constructor from the rows they are given, so a changed list needs a new view. Texts come from
 * call_log_display, are isolated where they read left to right, and end in eliding labels. The
 * buttons of both views come from one template, to which each view hands its own button factory.
 * The grid computes its columns and card height both when asked for its height and when resized,
 * and the two must agree.
 */
#include "Features/crm_features/call_logs_features/presentation/desktop/call_log_list_views.h"

#include "Features/crm_features/call_logs_features/logic/call_log_display.h"
#include "Features/crm_features/contacts_features/logic/contact_display.h"
#include "Features/crm_features/shared/logic/crm_phone_visibility.h"
#include "Features/crm_features/shared/presentation/crm_buttons.h"
#include "Features/crm_features/shared/presentation/crm_list_parts.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/shared/presentation/table_column_rule.h"
#include "Features/crm_features/shared/presentation/table_columns.h"
#include "Features/layout/presentation/workspace_look.h"
#include "core/theme/active_theme.h"
#include "core/utils/bidi_text.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

using crm_list::elidedLabel;

// Width divided by height, so a height is found by dividing: a card 222 px wide becomes int(222 /
// 0.85) = 261 px high.
constexpr double callLogCardRatio = 0.85;

// Colours are read while a view is being built and written into style sheet strings, so widgets
// that already exist keep the colours they were made with.
WorkspaceLook callLogLook() { return WorkspaceLook::of(ActiveTheme::of()); }

// The letter badge and its gap before the title in every row.
constexpr int callLogTitleLead = 40 + 10;

// The columns the header and every row lay out by: one per field of the first row's, then the actions. A row's
// own fields stand under the first row's titles (those past the last title share its column), so each column
// is judged by its field and the texts the rows show under it: numbers, dates and statuses keep their whole
// width, free text gives way, and past it the table scrolls.
std::shared_ptr<TableColumns> callLogTableColumns(const QList<CallLogIndexField> &headerFields,
                                                  const QList<CallLog> &rows, bool showPhones,
                                                  const QFontMetrics &metrics) {
    // There is at least one column even without rows or visible fields, because the table still
    // puts a header title and each row's title cell in column 0. The table's constructor repeats
    // this formula and uses the result as the index of the actions column, so the two must stay
    // the same.
    const int columns = std::max<int>(1, int(headerFields.size()));
    QList<QStringList> values(columns);
    for (const CallLog &row : rows) {
        const QList<CallLogIndexField> own = call_log_display::visibleIndexFields(row, showPhones);
        if (own.isEmpty())
            values[0] << call_log_display::title(row, showPhones);
        // With three header fields, a row of five puts field 0 in column 0, field 1 in column 1
        // and fields 2, 3 and 4 all in column 2. The table places its cells by the same clamp, so
        // each column is judged by the texts that really stand in it.
        for (qsizetype f = 0; f < own.size(); ++f)
            values[std::min(int(f), columns - 1)] << call_log_display::indexFieldDisplay(own.at(f));
    }
    QList<TableColumns::Column> widths;
    for (int i = 0; i < columns; ++i) {
        // Without header fields the single column has no key, label or type, and classify has only
        // the collected values to go by.
        const std::optional<QString> key = i < headerFields.size() ? headerFields.at(i).key() : std::nullopt;
        const std::optional<QString> label = i < headerFields.size() ? headerFields.at(i).label() : std::nullopt;
        const std::optional<QString> type =
            i < headerFields.size() ? headerFields.at(i).text("type") : std::optional<QString>();
        const table_column_rule::Holds holds = table_column_rule::classify(key, label, type, values.at(i));
        // Only column 0 passes on the lead, since only its cells begin with the badge. Its 40 and
        // 10 have to match the square's size and the spacing that the table gives the first cell.
        widths.append(table_column_rule::sizing(holds, metrics, i == 0 ? callLogTitleLead : 0));
    }
    // The actions come last, so their index equals the number of field columns; the table adds its
    // action cells at exactly that index.
    widths.append(table_column_rule::actions());
    // The header and each row layout are handed this same object, which is what keeps their cells
    // under one another.
    return std::make_shared<TableColumns>(widths, 12);
}

// An index field's text as the section shows it: a phone number, e-mail address or extension as a
// left-to-right isolate, so that it reads left to right in either language.
QString shownIndexFieldDisplay(const CallLogIndexField &field) {
    const QString text = call_log_display::indexFieldDisplay(field);
    // The noValue text goes back without isolate marks, so it still equals the plain placeholder
    // when a caller compares it.
    return text != contact_display::noValue && crmReadsLeftToRight(field.key(), field.label()) ? ltrIsolated(text)
                                                                                               : text;
}

// The row's title as the section shows it, isolated as its fields are.
QString shownTitle(const CallLog &row, bool showPhones) {
    const QList<CallLogIndexField> visible = call_log_display::visibleIndexFields(row, showPhones);
    // The first visible field doubles as the title and is isolated by that field's own rule. The
    // titleIsPhoneNumber test below serves only rows that show no field at all.
    if (!visible.isEmpty())
        return shownIndexFieldDisplay(visible.constFirst());
    const QString text = call_log_display::title(row, showPhones);
    return call_log_display::titleIsPhoneNumber(row, showPhones) ? ltrIsolated(text) : text;
}

// Blank text becomes "None" before the colour is looked up, so the word and its colour belong
// together. One colour gives the solid text, a 10% fill and a 30% border; the last two need the
// HexArgb form of name(), because the plain form drops the alpha and would paint them solid.
QLabel *callLogBadge(const QString &text, bool dark, QWidget *parent) {
    const QString shown = text.trimmed().isEmpty() ? QStringLiteral("None") : text;
    const QColor colour = QColor::fromRgb(call_log_display::badgeColor(shown, dark));
    QColor fill = colour;
    fill.setAlphaF(0.10);
    QColor edge = colour;
    edge.setAlphaF(0.30);
    auto *badge = elidedLabel(shown, parent);
    badge->setObjectName(QStringLiteral("statusBadge"));
    badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    badge->setMaximumWidth(140);
    badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border: 1px solid %3; border-radius: 8px;"
                                        " padding: 3px 10px; font-size: 12px; font-weight: 600; }")
                             .arg(colour.name(), fill.name(QColor::HexArgb), edge.name(QColor::HexArgb)));
    return badge;
}

// Call, Edit, Delete as the row allows, each connected to its action.
template <typename MakeButton>
void addCallLogActions(const CallLog &row, const CallLogRowActions &actions, QObject *context, MakeButton make) {
    auto connectTo = [&](QAbstractButton *button, const std::function<void(const CallLog &)> &run) {
        // The lambda copies the callback and the row, because the references end with the building
        // of the view while clicks come later. Destroying context ends the connection, and an
        // unset callback leaves the click without effect.
        QObject::connect(button, &QAbstractButton::clicked, context, [run, row] {
            if (run)
                run(row);
        });
    };
    // The row itself decides about Call, through callablePhone, while Edit and Delete follow the
    // flags in actions. A row can therefore have from none to three buttons, in this order.
    if (call_log_display::callablePhone(row))
        connectTo(make(CrmIcon::phone, QStringLiteral("Call"), false, std::optional<QColor>(crm_colors::amber)),
                  actions.call);
    if (actions.canEdit)
        connectTo(make(CrmIcon::edit, QStringLiteral("Edit"), false, std::optional<QColor>()), actions.edit);
    if (actions.canDelete)
        connectTo(make(CrmIcon::trash, QStringLiteral("Delete"), true, std::optional<QColor>(QColor(0xF44336))),
                  actions.remove);
}

QWidget *callLogCard(const CallLog &row, const CallLogRowActions &actions, QWidget *parent) {
    const WorkspaceLook look = callLogLook();
    const bool phones = actions.showPhones;
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("callLogCard"));
    // The selector names the card because QLabel is itself a QFrame: a bare QFrame rule would draw
    // the panel and border around each label inside as well.
    card->setStyleSheet(
        QStringLiteral("QFrame#callLogCard { background: %1; border: 1px solid %2; border-radius: 16px; }")
            .arg(look.panel.name(QColor::HexArgb), look.border.name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 14);
    column->setSpacing(6);
    const QString title = call_log_display::title(row, phones);
    auto *top = new QHBoxLayout;
    // The initial is taken from the plain title, not from shownTitle, whose first character may be
    // an invisible isolate mark.
    top->addWidget(crm_list::initialSquare(call_log_display::initialOf(title), 48, card, true));
    top->addStretch(1);
    top->addWidget(callLogBadge(call_log_display::badgeText(row, phones), actions.dark, card), 0, Qt::AlignTop);
    column->addLayout(top);
    column->addSpacing(4);
    auto *name = elidedLabel(shownTitle(row, phones), card);
    name->setObjectName(QStringLiteral("cardTitle"));
    name->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 16px; font-weight: 700; }").arg(look.text.name()));
    column->addWidget(name);
    const QList<CallLogIndexField> visible = call_log_display::visibleIndexFields(row, phones);
    // Field 0 is already the card's title, so the lines start at 1. The direction field and fields
    // showing just a dash get no line; a field without a key never equals "direction" and is kept.
    for (qsizetype i = 1; i < visible.size(); ++i) {
        const CallLogIndexField &field = visible.at(i);
        const QString text = shownIndexFieldDisplay(field);
        if (field.key() == QStringLiteral("direction") || text == QStringLiteral("\u2014"))
            continue;
        auto *line = elidedLabel(field.label().value_or(QString()) + QStringLiteral(": ") + text, card);
        line->setObjectName(QStringLiteral("cardInfo"));
        line->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 13px; }").arg(look.mutedText.name()));
        column->addWidget(line);
    }
    // The stretch takes up the spare height, so the buttons sit at the bottom edge whatever number
    // of info lines a card has.
    column->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    addCallLogActions(row, actions, card,
                      [&](CrmIcon icon, const QString &label, bool destructive, std::optional<QColor> accent) {
                          auto *button = new WindowsSmallButton(icon, label, destructive, accent, card);
                          button->setObjectName(label.toLower() + QStringLiteral("Button"));
                          buttons->addWidget(button, 1);
                          return button;
                      });
    column->addLayout(buttons);
    return card;
}

} // namespace

CallLogTableView::CallLogTableView(const QList<CallLog> &rows, const CallLogRowActions &actions, bool loadingMore,
                                   QWidget *failed, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("callLogTable"));
    const WorkspaceLook look = callLogLook();
    const bool phones = actions.showPhones;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The first row alone decides the titles and the number of columns; later rows are fitted to
    // it, whatever fields they have of their own.
    const QList<CallLogIndexField> headerFields =
        rows.isEmpty() ? QList<CallLogIndexField>() : call_log_display::visibleIndexFields(rows.constFirst(), phones);
    QFrame *header = crm_list::tableLine(QStringLiteral("tableHeader"), false, true, this);
    const int columns = std::max<int>(1, int(headerFields.size()));
    const auto widths = callLogTableColumns(headerFields, rows, phones, fontMetrics());
    auto *headerRow = new TableLineLayout(widths, header);
    headerRow->setContentsMargins(16, 12, 16, 12);
    for (int i = 0; i < columns; ++i) {
        // A field without a label leaves its title empty, and only the first column has a
        // fallback. With no rows the table therefore still shows "Phone" and "Actions".
        QString title = i < headerFields.size() ? headerFields.at(i).label().value_or(QString()) : QString();
        if (i == 0 && title.isEmpty())
            title = QStringLiteral("Phone");
        auto *label = elidedLabel(title, header);
        label->setStyleSheet(
            QStringLiteral("QLabel { color: %1; font-size: 12px; font-weight: 600; }").arg(look.mutedText.name()));
        headerRow->addCell(label, i);
        titles_ << title;
    }
    auto *actionsTitle = new QLabel(QStringLiteral("Actions"), header);
    // AlignAbsolute stops Qt from mirroring the flag, so the side is chosen here by hand: left in
    // a right-to-left layout, otherwise right. That is the end where the stretch in each action
    // cell pushes the buttons.
    actionsTitle->setAlignment(
        Qt::AlignAbsolute | Qt::AlignVCenter |
        (QGuiApplication::layoutDirection() == Qt::RightToLeft ? Qt::AlignLeft : Qt::AlignRight));
    actionsTitle->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 12px; font-weight: 600; }").arg(look.mutedText.name()));
    headerRow->addCell(actionsTitle, columns);
    titles_ << QStringLiteral("Actions");
    column->addWidget(header);

    for (qsizetype i = 0; i < rows.size(); ++i) {
        const CallLog &row = rows.at(i);
        QFrame *line = crm_list::tableLine(QStringLiteral("tableRow"), i % 2 == 1, false, this);
        line->setMinimumHeight(64);
        auto *cells = new TableLineLayout(widths, line);
        cells->setContentsMargins(16, 10, 16, 10);
        const QString title = call_log_display::title(row, phones);
        auto *first = new QWidget(line);
        first->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto *firstRow = new QHBoxLayout(first);
        firstRow->setContentsMargins(0, 0, 0, 0);
        firstRow->setSpacing(10);
        firstRow->addWidget(crm_list::initialSquare(call_log_display::initialOf(title), 40, first, false));
        auto *titleLabel = elidedLabel(shownTitle(row, phones), first);
        titleLabel->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: 600; }").arg(look.text.name()));
        // Its whole width counts in the cell's, which the column fits to when it holds numbers.
        titleLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        firstRow->addWidget(titleLabel, 1);
        cells->addCell(first, 0);
        // A row's own fields stand under the first row's titles; fields past the last title share its column.
        const QList<CallLogIndexField> own = call_log_display::visibleIndexFields(row, phones);
        // Column 0 already holds field 0 as the title. When the header has a single column, the
        // clamp sends the row's further fields to column 0 too.
        for (qsizetype f = 1; f < own.size(); ++f) {
            auto *cell = elidedLabel(shownIndexFieldDisplay(own.at(f)), line);
            cell->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(look.text.name()));
            cells->addCell(cell, std::min(int(f), columns - 1));
        }
        auto *actionCell = new QWidget(line);
        actionCell->setObjectName(QStringLiteral("actions"));
        auto *actionRow = new QHBoxLayout(actionCell);
        actionRow->setContentsMargins(0, 0, 0, 0);
        actionRow->setSpacing(8);
        actionRow->addStretch(1);
        // This factory has no use for the destructive flag and leaves it unnamed. Object names
        // come from the lower-case label, as on the cards: callButton, editButton, deleteButton.
        addCallLogActions(row, actions, actionCell,
                          [&](CrmIcon icon, const QString &tip, bool, std::optional<QColor> accent) {
                              auto *button = new WindowsIconButton(icon, tip, 32, accent, actionCell);
                              button->setObjectName(tip.toLower() + QStringLiteral("Button"));
                              actionRow->addWidget(button);
                              return button;
                          });
        cells->addCell(actionCell, columns);
        column->addWidget(line);
        rows_ << line;
    }
    // A failed next page takes precedence over the spinner, so at most one of them follows the
    // rows.
    if (failed)
        column->addWidget(failed);
    else if (loadingMore)
        column->addWidget(crm_list::smallSpinner(this));
    column->addStretch(1);
}

// Reads the fullText property rather than the label's text, which may be shortened to fit. A row
// out of range makes value() return null and gives an empty list.
QStringList CallLogTableView::rowTexts(int row) const {
    QStringList texts;
    if (QWidget *line = rows_.value(row))
        for (QLabel *label : line->findChildren<QLabel *>(QStringLiteral("cell")))
            texts << withoutIsolates(label->property("fullText").toString());
    return texts;
}

CallLogGridView::CallLogGridView(const QList<CallLog> &rows, const CallLogRowActions &actions, bool loadingMore,
                                 QWidget *failed, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("callLogGrid"));
    // The size policy has to carry the height-for-width flag as well, since a parent layout looks
    // there before it asks heightForWidth.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (const CallLog &row : rows)
        cards_ << callLogCard(row, actions, this);
    if (failed) {
        footer_ = failed;
        // The grid has no layout that would adopt the widget, so it is made a child by hand;
        // resizeEvent then gives it a cell like a card's.
        failed->setParent(this);
    } else if (loadingMore) {
        footer_ = crm_list::smallSpinner(this);
    }
}

int CallLogGridView::columnsFor(int width) const {
    // Rounds width / 336 up, 336 being a card and its gap: 1000 px gives 1335 / 336 = 3 columns,
    // 1009 px gives 1344 / 336 = 4. The max keeps the divisions by this count valid at width 0.
    return std::max(1, (width + gap + maxCardWidth - 1) / (maxCardWidth + gap));
}

// At 700 px with 7 cells: 3 columns, cards (700 - 32) / 3 = 222 px wide and 261 px high, 3 lines,
// so 3 * 261 + 2 * 16 = 815 px. An empty grid returns 0, where the sum would give -16.
int CallLogGridView::heightForWidth(int width) const {
    const int columns = columnsFor(width);
    const int cardHeight = int(((width - gap * (columns - 1)) / columns) / callLogCardRatio);
    const int cells = int(cards_.size()) + (footer_ ? 1 : 0);
    const int lines = (cells + columns - 1) / columns;
    return lines == 0 ? 0 : lines * cardHeight + (lines - 1) * gap;
}

void CallLogGridView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    const int width = event->size().width();
    const int columns = columnsFor(width);
    // The same integer arithmetic as in heightForWidth; if one changes without the other, the last
    // line of cards is cut off or leaves a space below it.
    const int cardWidth = (width - gap * (columns - 1)) / columns;
    const int cardHeight = int(cardWidth / callLogCardRatio);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QList<QWidget *> cells = cards_;
    if (footer_)
        cells << footer_;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const int x = int(i % columns) * (cardWidth + gap);
        // Right to left, the cell's place is counted from the right edge: at 700 px the second
        // card has x = 238 and is set at 700 - 238 - 222 = 240.
        cells.at(i)->setGeometry(rtl ? width - x - cardWidth : x, int(i / columns) * (cardHeight + gap), cardWidth,
                                 cardHeight);
    }
}
