/*
 * Draws a form model as a scrolling page of inputs, either in titled panels that open and close
 * or, when flat, as a plain run of fields. The form holds the values and the widgets are
 * disposable: rebuild throws them away and makes new ones from the form and the messages of the
 * last validation. Typing, picking and choosing a date write to the form first and then emit
 * edited. A panel toggle, a select pick, a validation and a resize that changes the column count
 * each lead to a rebuild, so no pointer to an input or card may be kept across one.
 */
#include "Features/crm_features/shared/presentation/record_form_view.h"

#include "Features/crm_features/shared/presentation/crm_buttons.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/layout/presentation/workspace_look.h"
#include "core/theme/active_theme.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using record_form::Icon;
using record_form::InputKind;

// The switch has no default, so a compiler can point out an Icon added without a case; the return
// after it covers a value outside the enumerators.
CrmIcon iconOf(Icon icon) {
    switch (icon) {
    case Icon::person:
        return CrmIcon::person;
    case Icon::phone:
        return CrmIcon::phone;
    case Icon::work:
        return CrmIcon::work;
    case Icon::place:
        return CrmIcon::place;
    case Icon::classification:
        return CrmIcon::classification;
    case Icon::assistant:
        return CrmIcon::assistant;
    case Icon::generic:
        return CrmIcon::generic;
    case Icon::mail:
        return CrmIcon::mail;
    case Icon::region:
        return CrmIcon::region;
    case Icon::status:
        return CrmIcon::status;
    case Icon::source:
        return CrmIcon::source;
    case Icon::language:
        return CrmIcon::language;
    case Icon::notes:
        return CrmIcon::notes;
    case Icon::calendar:
        return CrmIcon::calendar;
    case Icon::owner:
        return CrmIcon::owner;
    }
    return CrmIcon::generic;
}

// The clickable title row of a panel card.
class PanelHeader : public QWidget {
public:
    // The header is made anew by each rebuild, so the expanded state is drawn once here and never
    // updated in place.
    PanelHeader(const record_form::Panel &panel, bool expanded, std::function<void()> toggle, QWidget *parent)
        : QWidget(parent), toggle_(std::move(toggle)) {
        setObjectName(QStringLiteral("panelHeader:") + panel.key);
        setCursor(Qt::PointingHandCursor);
        const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of());
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        auto *badge = new QLabel(this);
        badge->setFixedSize(32, 32);
        badge->setAlignment(Qt::AlignCenter);
        badge->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 8px; }")
                                 .arg(QColor(16, 185, 129, 36).name(QColor::HexArgb)));
        badge->setPixmap(crmIcon(iconOf(panel.icon), 18, crm_colors::green, devicePixelRatioF()));
        auto *title = new QLabel(panel.title, this);
        title->setObjectName(QStringLiteral("panelTitle"));
        title->setTextFormat(Qt::PlainText); // the server's form names its panels
        crm_page::alignToStart(title);
        title->setStyleSheet(
            QStringLiteral("QLabel { color: %1; font-size: 15px; font-weight: 600; }").arg(look.text.name()));
        auto *chevron = new QLabel(this);
        QPixmap arrow = crmIcon(CrmIcon::chevronDown, 18, look.mutedText, devicePixelRatioF());
        chevron->setPixmap(expanded ? arrow.transformed(QTransform().rotate(180)) : arrow);
        row->addWidget(badge);
        row->addWidget(title, 1);
        row->addWidget(chevron);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        // A release outside the header does nothing, so a press can be taken back by dragging off
        // it before letting go.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            QTimer::singleShot(0, toggle_); // the header goes with the rebuild; toggle_ checks its view
    }

private:
    std::function<void()> toggle_;
};

} // namespace

RecordFormView::RecordFormView(record_form::Form *form, QWidget *parent) : QScrollArea(parent), form_(form) {
    setObjectName(QStringLiteral("recordForm"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    // The width here is the one before any layout; resizeEvent rebuilds once the real width calls
    // for another column count.
    rebuild();
}

void RecordFormView::resizeEvent(QResizeEvent *event) {
    QScrollArea::resizeEvent(event);
    // Rebuilding on each resize step would replace the input being typed in. rebuild stores the
    // count for the current width, so a further resize within the same range changes nothing.
    if (columnsForWidth(width()) != columns_)
        rebuild();
}

// Replaces the whole content from the form's present state. The old inputs are deleted before it
// returns, so code running inside a signal of one of them must put this off to the event loop, as
// the select and the panel header do.
void RecordFormView::rebuild() {
    const int scrolled = verticalScrollBar()->value();
    // Both maps point into the content about to be deleted, so they are emptied first and filled
    // again by buildInput and buildPanel.
    inputs_.clear();
    panels_.clear();
    columns_ = columnsForWidth(width());
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("recordFormContent"));
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(24, 16, 24, 24);
    row->setSpacing(20);
    QList<QVBoxLayout *> stacks;
    for (int i = 0; i < columns_; ++i) {
        auto *stack = new QVBoxLayout;
        stack->setSpacing(20);
        row->addLayout(stack, 1);
        stacks << stack;
    }
    if (flat_) {
        // Fields are dealt out in turn: with two columns, fields 0, 2 and 4 go to the first and 1,
        // 3 and 5 to the second.
        qsizetype position = 0;
        for (const ContactFieldMeta &meta : form_->fields())
            stacks.at(position++ % columns_)->addWidget(buildInput(record_form::Field::of(meta), content));
    } else {
        const QList<record_form::Panel> panels = form_->panels();
        // The column comes from the panel's index among all panels, the empty ones included. With
        // two columns and panel 1 empty, panels 0 and 2 stand in the first column and 3 in the
        // second, so hiding a panel's fields never moves the others across.
        for (qsizetype i = 0; i < panels.size(); ++i)
            if (!panels.at(i).fields.isEmpty()) // a panel whose fields are all hidden keeps its place
                stacks.at(i % columns_)->addWidget(buildPanel(panels.at(i)));
    }
    // The stretch takes up the spare height, so a short column stays at the top instead of
    // spreading beside a taller one.
    for (QVBoxLayout *stack : stacks)
        stack->addStretch(1);
    setWidget(content); // deletes the old content
    // The new content would otherwise start at the top after each toggle or pick; the bar clamps
    // the value if the page has become shorter.
    verticalScrollBar()->setValue(scrolled);
}

QWidget *RecordFormView::buildPanel(const record_form::Panel &panel) {
    const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of());
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("panel:") + panel.key);
    card->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
            .arg(card->objectName(), look.panel.name(QColor::HexArgb), look.border.name(QColor::HexArgb)));
    panels_.insert(panel.key, card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(18, 16, 18, 18);
    column->setSpacing(14);
    const bool expanded = form_->isPanelExpanded(panel.key);
    // The toggle runs from a timer after the click, by which time the view may be gone.
    QPointer<RecordFormView> self(this);
    const QString key = panel.key;
    column->addWidget(new PanelHeader(
        panel, expanded,
        [self, key] {
            if (!self)
                return;
            self->form_->togglePanel(key);
            self->rebuild();
        },
        card));
    auto *body = new QWidget(card);
    body->setObjectName(QStringLiteral("panelBody"));
    auto *grid = new QGridLayout(body);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // Two fields to a row, filled left to right: the fifth field, i = 4, lands in row 2, column 0,
    // with the cell beside it empty.
    for (qsizetype i = 0; i < panel.fields.size(); ++i)
        grid->addWidget(buildInput(panel.fields.at(i), body), int(i / 2), int(i % 2), Qt::AlignTop);
    body->setVisible(expanded); // a collapsed panel keeps its values, is validated and sent
    column->addWidget(body);
    return card;
}

// Makes the input for one field with its value and message already in place, and registers it
// under the field's key. Messages are read from messages_ each time, so they survive a rebuild
// caused by a toggle or a pick.
QWidget *RecordFormView::buildInput(const record_form::Field &field, QWidget *parent) {
    const QString &key = field.key;
    const std::optional<QString> message =
        messages_.contains(key) ? std::optional<QString>(messages_.value(key)) : std::nullopt;
    const CrmIcon icon = iconOf(record_form::fieldIcon(key));
    QPointer<RecordFormView> self(this);
    QWidget *input = inputFactory_ ? inputFactory_(field, message, parent) : nullptr;
    // An input from the factory is named and registered but gets nothing else: filling it, writing
    // its edits to the form and disabling it when read-only are skipped. A null from the factory
    // falls through to the standard controls.
    if (input) {
        input->setObjectName(QStringLiteral("input:") + key);
        inputs_.insert(key, input);
        return input;
    }
    switch (form_->inputKindOf(field)) {
    case InputKind::select: {
        // A select shows its label inside the control and carries no required mark; it is still validated.
        auto *select = new CrmSelectInput(field.displayLabel, false, icon, form_->itemsFor(field),
                                          form_->shownValue(field), parent);
        select->setMessage(message);
        connect(select, &CrmSelectInput::picked, this, [self, key](const Json &value) {
            if (!self)
                return;
            // The form is changed before edited goes out, so a listener reading the form finds the
            // new value. The later rebuild then reads fields, items and values afresh.
            self->form_->select(key, value);
            Q_EMIT self->edited();
            QTimer::singleShot(0, self, [self] { // the select goes with the rebuild
                if (self)
                    self->rebuild();
            });
        });
        input = select;
        break;
    }
    case InputKind::date: {
        auto *date = new CrmDateInput(field.messageLabel, field.required,
                                      QStringLiteral("Select ") + field.messageLabel, parent);
        date->setText(form_->text(key));
        date->setMessage(message);
        // The raw date pointer is good when this starts, since the control itself is emitting;
        // openDatePicker guards it from there on.
        connect(date, &CrmDateInput::opened, this, [self, key, date] {
            if (self)
                self->openDatePicker(key, date);
        });
        input = date;
        break;
    }
    default: {
        using Hint = CrmTextInput::Hint;
        const InputKind kind = form_->inputKindOf(field);
        // Kinds without a hint of their own, textarea among them, end as plain.
        const Hint hint = kind == InputKind::numericText || kind == InputKind::number ? Hint::numeric
                          : kind == InputKind::email || kind == InputKind::emailText  ? Hint::email
                          : kind == InputKind::url                                    ? Hint::url
                          : kind == InputKind::phoneText                              ? Hint::phone
                                                                                      : Hint::plain;
        const bool block = kind == InputKind::textarea;
        auto *text = new CrmTextInput(field.displayLabel, field.required,
                                      block ? std::nullopt : std::optional<CrmIcon>(icon), block ? 3 : 1, hint, parent);
        // Set before edited is connected, so filling in the stored value cannot come back as an
        // edit by the user.
        text->setText(form_->text(key));
        text->setMessage(message);
        // Typing does not rebuild, unlike a select pick, so the input keeps its focus and cursor.
        connect(text, &CrmTextInput::edited, this, [self, key](const QString &value) {
            if (!self)
                return;
            self->form_->setText(key, value);
            Q_EMIT self->edited();
        });
        input = text;
        break;
    }
    }
    // The read-only flag is applied in the flat layout alone; in panels it has no effect here.
    if (flat_ && field.meta.readonly)
        input->setEnabled(false);
    input->setObjectName(QStringLiteral("input:") + key);
    inputs_.insert(key, input);
    return input;
}

// Opens the picker on the date already written, or on today when the text is empty or not in the
// yyyy-MM-dd form: "2024-05-07" opens on that day, "7/5/2024" on today. The choice is stored in
// that same form, so it can be read back the next time.
void RecordFormView::openDatePicker(const QString &key, CrmDateInput *input) {
    const QDate written = QDate::fromString(form_->text(key).trimmed(), QStringLiteral("yyyy-MM-dd"));
    const QDate initial = written.isValid() ? written : QDate::currentDate();
    // A rebuild while the picker is open deletes the input. The date still reaches the form, from
    // which the new input is filled.
    QPointer<CrmDateInput> guard(input);
    const std::optional<QDate> picked = datePicker_(this, initial, QDate(1900, 1, 1), QDate(2100, 1, 1));
    // Closing the picker without a choice leaves the form untouched and emits nothing.
    if (!picked || !picked->isValid())
        return;
    const QString text = picked->toString(QStringLiteral("yyyy-MM-dd"));
    form_->setText(key, text);
    if (guard)
        guard->setText(text);
    Q_EMIT edited();
}

// Replaces the earlier messages as a whole, so a field put right loses its message, and rebuilds
// at once to show them. It must not be called from a slot of edited, which can be emitted while an
// input is still in its own signal.
bool RecordFormView::validate() {
    messages_ = form_->validate();
    rebuild();
    return messages_.isEmpty();
}

// Works the columns out from the form by the same rule as rebuild, index modulo column count with
// empty panels skipped. The two must change together, or the keys reported here no longer match
// the cards on screen.
QList<QStringList> RecordFormView::panelColumns() const {
    QList<QStringList> columns(columns_);
    const QList<record_form::Panel> panels = form_->panels();
    for (qsizetype i = 0; i < panels.size(); ++i)
        if (!panels.at(i).fields.isEmpty())
            columns[i % columns_] << panels.at(i).key;
    return columns;
}

// Null for an unknown key, for a panel without shown fields and in the flat layout, where no cards
// are made. The card lasts until the next rebuild.
QWidget *RecordFormView::panelCard(const QString &panelKey) const { return panels_.value(panelKey); }
