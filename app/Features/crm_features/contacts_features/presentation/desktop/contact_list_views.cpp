/*
 * Draws a list of contacts as a table or as a grid of cards, and the row of status chips that
 * filters it. Each view builds its widgets in its constructor from the rows, statuses and actions
 * it is given, and has no method here to change them afterwards, so new data means a new view.
 * Table rows and cards share the status badge and offer the same call, edit and delete callbacks,
 * with each button holding its own copy of the contact. The chips report picks through signals and
 * leave the filtering to whoever listens.
 */
#include "Features/crm_features/contacts_features/presentation/desktop/contact_list_views.h"

#include "Features/crm_features/shared/presentation/crm_buttons.h"
#include "Features/crm_features/shared/presentation/crm_list_parts.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/shared/presentation/table_column_rule.h"
#include "Features/crm_features/shared/presentation/table_columns.h"
#include "Features/layout/presentation/workspace_look.h"
#include "core/theme/active_theme.h"
#include "core/utils/bidi_text.h"
#include "core/widgets/left_to_right.h"
#include "core/widgets/wrap_layout.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// A cell's text as the table shows it: a phone number, e-mail address or extension as a left-to-right
// isolate, so that it reads left to right in either language.
QString shownCellText(const Contact &contact, const contact_display::TableColumn &column, bool showPhones,
                      const QList<CrmStatusFilter> &statuses) {
    // The mark for no value is left bare, while texts of left-to-right columns get isolate
    // characters that rowTexts later strips.
    const QString text = contact_display::cellText(contact, column, showPhones, statuses);
    return contact_display::columnReadsLeftToRight(column) && text != contact_display::noValue ? ltrIsolated(text)
                                                                                               : text;
}

using contact_display::TableColumn;
using crm_list::elidedLabel;
using crm_list::initialSquare;
using crm_list::smallSpinner;
using crm_list::tableLine;

// The colours are written into the style sheets while a widget is built, so a view already built
// keeps the theme it started with.
WorkspaceLook listLook() { return WorkspaceLook::of(ActiveTheme::of()); }

// The initial's square and its gap before the name in every row.
constexpr int nameLead = 40 + 10;

// What a column holds: its kind where that tells (the fixed columns), else its field's key, label and type, else
// the shape of what the rows show in it.
table_column_rule::Holds holdsOf(const TableColumn &column, const QList<Contact> &rows, bool showPhones,
                                 const QList<CrmStatusFilter> &statuses) {
    using Holds = table_column_rule::Holds;
    // There is no default branch, so a compiler that checks enum switches can point out a kind
    // added later. Only indexField goes on to the classification below.
    switch (column.kind) {
    case TableColumn::Kind::name:
        return Holds::name;
    case TableColumn::Kind::phone:
        return Holds::phone;
    case TableColumn::Kind::status:
        return Holds::status;
    case TableColumn::Kind::email:
    case TableColumn::Kind::company:
        return Holds::freeText;
    case TableColumn::Kind::indexField:
        break;
    }
    // Collected with cellText and not shownCellText, because isolate characters would become part
    // of the values whose shape is examined. This walks all the rows once for each such column.
    QStringList values;
    for (const Contact &contact : rows)
        values << contact_display::cellText(contact, column, showPhones, statuses);
    return table_column_rule::classify(column.key, column.title, column.type, values);
}

// The columns the header and every row lay out by: the record's columns, then the actions. Numbers, dates and
// statuses keep their whole width; names, e-mails and companies give way, and past them the table scrolls.
std::shared_ptr<TableColumns> contactTableColumns(const QList<TableColumn> &columns, const QList<Contact> &rows,
                                                  bool showPhones, const QList<CrmStatusFilter> &statuses,
                                                  const QFontMetrics &metrics) {
    // The header and all rows share the one object made here, which keeps their cells in line. The
    // entries must stand in the order in which the constructor adds its widgets: the columns as
    // given, then the actions.
    QList<TableColumns::Column> widths;
    for (const TableColumn &each : columns) {
        const table_column_rule::Holds holds = holdsOf(each, rows, showPhones, statuses);
        // Only the name column has the initial's square in front of its text, so it alone asks for
        // the extra 50 pixels.
        widths.append(table_column_rule::sizing(holds, metrics, each.kind == TableColumn::Kind::name ? nameLead : 0));
    }
    widths.append(table_column_rule::actions());
    return std::make_shared<TableColumns>(widths, 12);
}

QLabel *statusBadge(const QString &status, const ContactRowActions &actions, QWidget *parent) {
    // The caller's colour rule wins if it is set; otherwise the colour is derived from the status
    // text.
    const QColor colour =
        actions.statusColor ? actions.statusColor(status) : QColor::fromRgb(contact_display::statusColor(status));
    QColor tint = colour;
    tint.setAlphaF(0.15);
    auto *badge = elidedLabel(status, parent);
    badge->setObjectName(QStringLiteral("statusBadge"));
    // Maximum keeps the badge from growing past its text, while it may still shrink; a long status
    // is held to the width set below.
    badge->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    badge->setMaximumWidth(160);
    // The background needs HexArgb, as the plain name drops the alpha: #10b981 at 0.15 becomes
    // #2610b981. Without it the text would stand on a solid ground of its own colour.
    badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 8px; padding: 3px 10px;"
                                        " font-size: 12px; font-weight: 600; }")
                             .arg(colour.name(), tint.name(QColor::HexArgb)));
    return badge;
}

QWidget *rowActions(const Contact &contact, const ContactRowActions &actions, QWidget *parent) {
    auto *cell = new QWidget(parent);
    cell->setObjectName(QStringLiteral("actions"));
    auto *row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The stretch comes before the buttons and so pushes them to the cell's end, under the
    // header's "Actions".
    row->addStretch(1);
    auto add = [&](CrmIcon icon, const QString &tip, std::optional<QColor> accent,
                   const std::function<void(const Contact &)> &run) {
        auto *button = new WindowsIconButton(icon, tip, 32, accent, cell);
        // The object name is made from the tip, so "Call" gives "callButton"; changing a tip
        // changes the name by which the button is found.
        button->setObjectName(tip.toLower() + QStringLiteral("Button"));
        // Both the callback and the contact are captured by value, since the lists passed to the
        // constructor may be gone when the click comes. The cell as context ends the connection
        // when the cell is destroyed.
        QObject::connect(button, &QAbstractButton::clicked, cell, [run, contact] {
            // Calling an empty std::function throws, so an action that was not set makes the click
            // do nothing.
            if (run)
                run(contact);
        });
        row->addWidget(button);
    };
    // The caller's own test decides if there is one; else the contact must have a number to call.
    // showPhones is not asked here, so the button may appear while the number itself is hidden.
    if (actions.callable ? actions.callable(contact) : contact_display::resolveActionPhone(contact).has_value())
        add(CrmIcon::phone, QStringLiteral("Call"), crm_colors::amber, actions.call);
    if (actions.canEdit)
        add(CrmIcon::edit, QStringLiteral("Edit"), std::nullopt, actions.edit);
    if (actions.canDelete)
        add(CrmIcon::trash, QStringLiteral("Delete"), crm_colors::red, actions.remove);
    return cell;
}

QWidget *contactCard(const Contact &contact, const QList<CrmStatusFilter> &statuses, const ContactRowActions &actions,
                     QWidget *parent) {
    const WorkspaceLook look = listLook();
    const bool phones = actions.showPhones;
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("contactCard"));
    // The selector names the card because QLabel is itself a QFrame: a rule for plain QFrame would
    // put the border around the labels inside as well.
    card->setStyleSheet(
        QStringLiteral("QFrame#contactCard { background: %1; border: 1px solid %2; border-radius: 16px; }")
            .arg(look.panel.name(QColor::HexArgb), look.border.name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(16, 16, 16, 14);
    column->setSpacing(6);
    auto *top = new QHBoxLayout;
    top->addWidget(initialSquare(contact_display::resolveInitial(contact, phones), 48, card, true));
    top->addStretch(1);
    auto *mark = new QLabel(card);
    // The icon is drawn for the pixel ratio the card has while it is being built.
    mark->setPixmap(crmIcon(CrmIcon::contacts, 18, look.mutedText, card->devicePixelRatioF()));
    top->addWidget(mark, 0, Qt::AlignTop);
    column->addLayout(top);
    column->addSpacing(4);
    auto *name = elidedLabel(contact_display::resolveName(contact, phones), card);
    name->setObjectName(QStringLiteral("cardName"));
    name->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 16px; font-weight: 700; }").arg(look.text.name()));
    column->addWidget(name);
    auto *company = elidedLabel(contact_display::resolveCompany(contact), card);
    company->setObjectName(QStringLiteral("cardCompany"));
    company->setStyleSheet(QStringLiteral("QLabel { color: #10B981; font-size: 13px; }"));
    column->addWidget(company);
    auto iconLine = [&](CrmIcon icon, const QString &text, const QString &objectName, bool selectable) {
        auto *line = new QHBoxLayout;
        line->setSpacing(8);
        auto *glyph = new QLabel(card);
        glyph->setPixmap(crmIcon(icon, 15, look.mutedText, card->devicePixelRatioF()));
        // A selectable value reads left to right by its label's direction, so that a copy takes it as it is.
        auto *label = elidedLabel(selectable ? text : ltrIsolated(text), card);
        label->setObjectName(objectName);
        label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 13px; }").arg(look.mutedText.name()));
        if (selectable) {
            // Lets the agent mark and copy the number with the mouse. The text carries no isolate
            // characters in this case, so none end up in the copy.
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            keepLeftToRight(label);
        }
        line->addWidget(glyph);
        line->addWidget(label, 1);
        column->addLayout(line);
    };
    // With numbers hidden the line is left out altogether, so there is no empty phone icon on the
    // card.
    if (phones)
        iconLine(CrmIcon::phone, contact_display::resolvePhone(contact, phones), QStringLiteral("cardPhone"), true);
    iconLine(CrmIcon::mail, contact_display::resolveEmail(contact), QStringLiteral("cardEmail"), false);
    const QString status = actions.statusText
                               ? actions.statusText(contact)
                               : contact_display::resolveStatus(contact, statuses, QStringLiteral("New"));
    // The alignment keeps the badge at its own width instead of stretching it across the card. Qt
    // mirrors it in a right-to-left layout, since AlignAbsolute is not set.
    column->addWidget(statusBadge(status, actions, card), 0, Qt::AlignLeft);
    // Takes up the spare height, so the buttons sit at the bottom of the card whatever the texts
    // above need.
    column->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto add = [&](CrmIcon icon, const QString &label, bool destructive, std::optional<QColor> accent,
                   const std::function<void(const Contact &)> &run) {
        auto *button = new WindowsSmallButton(icon, label, destructive, accent, card);
        button->setObjectName(label.toLower() + QStringLiteral("Button"));
        QObject::connect(button, &QAbstractButton::clicked, card, [run, contact] {
            if (run)
                run(contact);
        });
        // Equal stretch lets the buttons share the row: a single one takes the whole width, three
        // get about a third each.
        buttons->addWidget(button, 1);
    };
    if (actions.callable ? actions.callable(contact) : contact_display::resolveActionPhone(contact).has_value())
        add(CrmIcon::phone, QStringLiteral("Call"), false, crm_colors::amber, actions.call);
    if (actions.canEdit)
        add(CrmIcon::edit, QStringLiteral("Edit"), false, crm_colors::green, actions.edit);
    if (actions.canDelete)
        add(CrmIcon::trash, QStringLiteral("Delete"), true, std::nullopt, actions.remove);
    // Until it is added to the column this layout has no owner, so it must be deleted here when no
    // button went in.
    if (buttons->count() > 0)
        column->addLayout(buttons);
    else
        delete buttons;
    return card;
}

} // namespace

// The constructor builds one header line, one line for each contact and at most one footer. The
// layout takes over the failed widget, which must not be deleted elsewhere without regard to that.
ContactTableView::ContactTableView(const QList<Contact> &rows, const QList<CrmStatusFilter> &statuses,
                                   const ContactRowActions &actions, bool loadingMore, QWidget *failed, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("contactTable"));
    const WorkspaceLook look = listLook();
    const bool phones = actions.showPhones;
    const QList<TableColumn> columns = contact_display::tableColumns(rows, phones);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Measured with this widget's font at the time of building, before any line exists, because
    // the header and rows need the finished columns for their layouts.
    const auto widths = contactTableColumns(columns, rows, phones, statuses, fontMetrics());
    QFrame *header = tableLine(QStringLiteral("tableHeader"), false, true, this);
    auto *headerRow = new TableLineLayout(widths, header);
    headerRow->setContentsMargins(16, 12, 16, 12);
    for (const TableColumn &each : columns) {
        auto *title = elidedLabel(each.title, header);
        title->setStyleSheet(
            QStringLiteral("QLabel { color: %1; font-size: 12px; font-weight: 600; }").arg(look.mutedText.name()));
        headerRow->addWidget(title);
        titles_ << each.title;
    }
    // A plain label suffices for this short title. Its alignment is given with AlignAbsolute,
    // which stops Qt from mirroring left and right, so the code has to choose the side by the
    // direction itself.
    auto *actionsTitle = new QLabel(QStringLiteral("Actions"), header);
    // At the cells' end, where the buttons sit, whichever the direction.
    actionsTitle->setAlignment(
        Qt::AlignAbsolute | Qt::AlignVCenter |
        (QGuiApplication::layoutDirection() == Qt::RightToLeft ? Qt::AlignLeft : Qt::AlignRight));
    actionsTitle->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 12px; font-weight: 600; }").arg(look.mutedText.name()));
    headerRow->addWidget(actionsTitle);
    titles_ << QStringLiteral("Actions");
    column->addWidget(header);

    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Contact &contact = rows.at(i);
        QFrame *line = tableLine(QStringLiteral("tableRow"), i % 2 == 1, false, this);
        line->setMinimumHeight(64);
        auto *cells = new TableLineLayout(widths, line);
        cells->setContentsMargins(16, 10, 16, 10);
        for (const TableColumn &each : columns) {
            // The name and status branches use this bare text; the last branch asks shownCellText
            // instead, for columns that must read left to right.
            const QString text = contact_display::cellText(contact, each, phones, statuses);
            if (each.kind == TableColumn::Kind::name) {
                auto *nameCell = new QWidget(line);
                nameCell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                auto *nameRow = new QHBoxLayout(nameCell);
                nameRow->setContentsMargins(0, 0, 0, 0);
                // The square of 40 below and this gap of 10 are what nameLead adds up. Changing
                // either one without the constant would give the name column too little or too
                // much room.
                nameRow->setSpacing(10);
                // The initial is taken with the text the cell shows, so that square and name
                // agree.
                nameRow->addWidget(
                    initialSquare(contact_display::initialOf(text, contact, phones), 40, nameCell, false));
                auto *label = elidedLabel(text, nameCell);
                label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: 600; }").arg(look.text.name()));
                // Its whole width counts in the cell's, up to which the name grows before the other free text.
                label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
                nameRow->addWidget(label, 1);
                cells->addWidget(nameCell);
            } else if (each.kind == TableColumn::Kind::status) {
                // The holder fills the column while the stretch after the badge takes the spare
                // width, so the badge stays as small as its text.
                auto *holder = new QWidget(line);
                holder->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
                auto *holderRow = new QHBoxLayout(holder);
                holderRow->setContentsMargins(0, 0, 0, 0);
                holderRow->addWidget(statusBadge(text, actions, holder));
                holderRow->addStretch(1);
                cells->addWidget(holder);
            } else {
                auto *label = elidedLabel(shownCellText(contact, each, phones, statuses), line);
                label->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(look.text.name()));
                cells->addWidget(label);
            }
        }
        // Added last, in step with the final entry of the shared columns. The cell is there even
        // when it holds no buttons, so the order stays complete.
        cells->addWidget(rowActions(contact, actions, line));
        column->addWidget(line);
        rows_ << line;
    }
    // A failure takes precedence over the spinner, so the two are not shown together.
    if (failed)
        column->addWidget(failed);
    else if (loadingMore)
        column->addWidget(smallSpinner(this));
    // Keeps a few rows at the top instead of spreading them over the height.
    column->addStretch(1);
}

// Reads the fullText property and not the label's visible text, which may be shortened to fit, and
// strips the isolates. An index outside the rows gives an empty list, because value() then returns
// null.
QStringList ContactTableView::rowTexts(int row) const {
    QStringList texts;
    if (QWidget *line = rows_.value(row))
        for (QLabel *label : line->findChildren<QLabel *>(QRegularExpression(QStringLiteral("^(cell|statusBadge)$"))))
            texts << withoutIsolates(label->property("fullText").toString());
    return texts;
}

// Null for an index outside the rows.
QWidget *ContactTableView::rowWidget(int row) const { return rows_.value(row); }

ContactGridView::ContactGridView(const QList<Contact> &rows, const QList<CrmStatusFilter> &statuses,
                                 const ContactRowActions &actions, bool loadingMore, QWidget *failed, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("contactGrid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tells a surrounding layout to ask heightForWidth, since the number of lines depends on how
    // many columns fit.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    for (const Contact &contact : rows)
        cards_ << contactCard(contact, statuses, actions, this);
    if (failed) {
        footer_ = failed;
        // This view has no layout that would adopt the widget, so the parent is set by hand. As
        // footer_ it then takes one cell after the last card.
        failed->setParent(this);
    } else if (loadingMore) {
        footer_ = smallSpinner(this);
    }
}

int ContactGridView::columnsFor(int width) const {
    // This is the width divided by maxCardWidth + gap, rounded up. If these were 300 and 20, a
    // width of 640 would give 959 / 320 = 2 columns and 641 would give 3. The lower bound of 1
    // matters for a width of 0, as the callers divide by the result.
    return std::max(1, (width + gap + maxCardWidth - 1) / (maxCardWidth + gap));
}

// Must count cells and size cards exactly as place does, or the last line would be cut off or
// followed by empty space. A card 280 wide is int(280 / 0.9) = 311 high.
int ContactGridView::heightForWidth(int width) const {
    const int columns = columnsFor(width);
    const int cardWidth = (width - gap * (columns - 1)) / columns;
    const int cardHeight = int(cardWidth / 0.9);
    const int cells = int(cards_.size()) + (footer_ ? 1 : 0);
    // Rounds up to whole lines: 7 cells in 3 columns give (7 + 2) / 3 = 3.
    const int lines = (cells + columns - 1) / columns;
    // Without cards or footer the height is 0; the formula alone would give minus one gap.
    return lines == 0 ? 0 : lines * cardHeight + (lines - 1) * gap;
}

void ContactGridView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place(event->size().width());
}

// Sets each cell's geometry from the width alone, so it must run again whenever the width changes,
// which resizeEvent sees to.
void ContactGridView::place(int width) {
    const int columns = columnsFor(width);
    const int cardWidth = (width - gap * (columns - 1)) / columns;
    const int cardHeight = int(cardWidth / 0.9);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QList<QWidget *> cells = cards_;
    if (footer_)
        cells << footer_;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        const int col = int(i % columns);
        const int line = int(i / columns);
        const int x = col * (cardWidth + gap);
        // No layout does the mirroring here, so for right-to-left the position is measured from
        // the right edge: the first card then starts at width - cardWidth.
        cells.at(i)->setGeometry(rtl ? width - x - cardWidth : x, line * (cardHeight + gap), cardWidth, cardHeight);
    }
}

ContactStatusChips::ContactStatusChips(const QList<CrmStatusFilter> &statuses, const QList<int64_t> &selected,
                                       QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("statusChips"));
    const WorkspaceLook look = listLook();
    auto chip = [&](const QString &text, bool on, QWidget *owner) {
        auto *button = new QPushButton(crm_text::onButton(text), owner);
        button->setObjectName(QStringLiteral("chip"));
        button->setCursor(Qt::PointingHandCursor);
        button->setCheckable(true);
        // Both the checked state and the style follow the selection the view was built with. A
        // click reports the pick, but the style stays until the chips are built anew.
        button->setChecked(on);
        button->setStyleSheet(
            on ? QStringLiteral(
                     "QPushButton { color: #10B981; background: rgba(16,185,129,0.15); border: 1.5px solid #10B981;"
                     " border-radius: 16px; padding: 5px 14px; font-weight: 700; }")
               : QStringLiteral(
                     "QPushButton { color: %1; background: transparent; border: 1px solid %2; border-radius: 16px;"
                     " padding: 5px 14px; } QPushButton:hover { background: %3; }")
                     .arg(look.text.name(), look.border.name(QColor::HexArgb), look.hover.name(QColor::HexArgb)));
        return button;
    };
    QList<QPushButton *> chips;
    // An empty selection means no filter, so "All" is lit exactly then. The chips start without a
    // parent because the number of statuses decides below where they go; both branches must adopt
    // them.
    QPushButton *all = chip(QStringLiteral("All"), selected.isEmpty(), nullptr);
    connect(all, &QPushButton::clicked, this, &ContactStatusChips::allPicked);
    chips << all;
    for (const CrmStatusFilter &status : statuses) {
        const QString name = status.name.trimmed().isEmpty() ? QStringLiteral("Status") : status.name;
        QPushButton *button = chip(name, selected.contains(status.id), nullptr);
        // The id is copied for the lambda, since the status belongs to the caller's list.
        const int64_t id = status.id;
        connect(button, &QPushButton::clicked, this, [this, id] { Q_EMIT statusPicked(id); });
        chips << button;
    }
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Up to two statuses, three chips with "All", are wrapped in place; from three statuses on
    // they go into the scrolling strip.
    if (statuses.size() < 3) {
        auto *wrap = new WrapLayout(8, 8, nullptr, WrapLayout::RowAlignment::spread);
        for (QPushButton *button : chips) {
            // The wrap layout is not attached to this widget yet and cannot pass on a parent, so
            // each chip gets its own here.
            button->setParent(this);
            wrap->addWidget(button);
        }
        outer->addLayout(wrap);
        return;
    }
    // The thin bar shows only while the chips do not all fit; the strip keeps its height either way.
    scroller_ = new ChipStrip({52, Qt::ScrollBarAsNeeded, look.mutedText}, this);
    scroller_->setObjectName(QStringLiteral("chipScroller"));
    for (QPushButton *button : chips)
        scroller_->row()->addWidget(button);
    // Packs the chips at the start when they do not fill the strip.
    scroller_->row()->addStretch(1);
    outer->addWidget(scroller_);
}

// findChildren searches nested widgets too, so this works for the wrapped chips and the strip
// alike. ofButton turns the button's text back into what onButton was given.
QStringList ContactStatusChips::chipTexts() const {
    QStringList texts;
    for (QPushButton *button : findChildren<QPushButton *>(QStringLiteral("chip")))
        texts << crm_text::ofButton(button->text());
    return texts;
}
