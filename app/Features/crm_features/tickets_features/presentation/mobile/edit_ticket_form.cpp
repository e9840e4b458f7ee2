/*
 * Shows one ticket as an editable form whose view follows the state of cubit_. Every state change
 * runs render(), which picks the loading, error or form view, builds the fields the first time the
 * form is due, and then refreshes them in place. Edits go straight into holders_, while before_
 * keeps the values to compare with. save() validates holders_ and starts an update without waiting
 * for it; its end comes back as one more state change, which reactToOutcome() turns into a message
 * and the onSaved_ call. The loads have to wait for the first show, because they depend on the
 * agent's rights.
 */
#include "Features/crm_features/tickets_features/presentation/mobile/edit_ticket_form.h"

#include "Features/crm_features/shared/presentation/crm_buttons.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/shared/presentation/late_writes.h"
#include "Features/crm_features/tickets_features/presentation/desktop/ticket_look.h"
#include "Features/crm_features/tickets_features/presentation/desktop/windows_ticket_pages.h"
#include "Features/layout/presentation/workspace_look.h"
#include "core/theme/active_theme.h"
#include "core/utils/json_utils.h"
#include "core/utils/run_detached.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStackedLayout>
#include <QStandardItemModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace {

using compact_ticket_form::Field;
using compact_ticket_form::Kind;

WorkspaceLook editTicketLook() { return WorkspaceLook::of(ActiveTheme::of()); }

// Keeps a clear button in the top end corner of a text block, which has no clear button of its own.
class EditTicketBlockClear : public QObject {
public:
    // The filter is a child of the block, and the button handed in is one too, so both go with the
    // block and the two raw pointers need no check.
    EditTicketBlockClear(QPlainTextEdit *block, QToolButton *button) : QObject(block), block_(block), button_(button) {
        block->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutDirectionChange) {
            // With a block 300 wide and a button 22 wide, x is 300 - 22 - 4 = 274; in a
            // right-to-left layout the button sits at 4 instead. A change of direction moves it
            // even though the size stays the same.
            const int x = block_->isRightToLeft() ? 4 : block_->width() - button_->width() - 4;
            button_->move(x, 4);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPlainTextEdit *block_;
    QToolButton *button_;
};

// The desktop form's control for a look-up field; the name for any other field, which has no look-up list.
ticket_form::Control compactTicketControl(Field field) {
    switch (field) {
    case Field::status:
        return ticket_form::Control::status;
    case Field::priority:
        return ticket_form::Control::priority;
    case Field::severity:
        return ticket_form::Control::severity;
    case Field::category:
        return ticket_form::Control::category;
    default:
        return ticket_form::Control::name;
    }
}

// An input without a line edit is taken to be a text block, so textEdit() must not be null then. A
// line edit uses the clear button Qt already has; a block gets its own tool button.
void addEditTicketClear(CrmTextInput *input) {
    if (QLineEdit *line = input->lineEdit()) {
        line->setClearButtonEnabled(true);
        return;
    }
    QPlainTextEdit *block = input->textEdit();
    auto *clear = new QToolButton(block);
    clear->setObjectName(QStringLiteral("clearButton"));
    clear->setIcon(crmIconSet(CrmIcon::close, 14, editTicketLook().mutedText, block->devicePixelRatioF()));
    clear->setAutoRaise(true);
    clear->setCursor(Qt::ArrowCursor);
    clear->setFixedSize(22, 22);
    QObject::connect(clear, &QAbstractButton::clicked, block, [block] { block->clear(); });
    // Nothing stores the filter, since its constructor makes the block its parent. It also places
    // the button, which gets its corner position with the next resize of the block.
    new EditTicketBlockClear(block, clear);
}

} // namespace

// holders_ is copied from before_, so before_ has to stay declared ahead of it in the class. The
// two start out equal, and whatever differs later is what the agent changed.
EditTicketForm::EditTicketForm(const Ticket &ticket, std::function<void()> onSaved, QWidget *parent)
    : QWidget(parent), ticket_(ticket), onSaved_(std::move(onSaved)), cubit_(new AddTicketCubit(this)),
      before_(compact_ticket_form::holdersOf(ticket)), holders_(before_), stack_(new QStackedLayout(this)),
      scroll_(new QScrollArea), lateWrites_(new crm_section::LateWrites(this)) {
    setObjectName(QStringLiteral("EditTicketForm"));
    scroll_->setObjectName(QStringLiteral("ticketFormScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    stack_->addWidget(scroll_);
    // What the ticket holds stays on offer whatever the lists say, so the form shows the record as it is.
    for (const compact_ticket_form::Section &section : compact_ticket_form::sections())
        for (const Field field : section.fields) {
            // Only choice and owner fields that hold a value need this. An empty field has nothing
            // to keep on offer, and a text field shows its value without any list.
            const Kind kind = compact_ticket_form::infoOf(field).kind;
            const QString &value = compact_ticket_form::holderOf(before_, field);
            if (value.isEmpty() || (kind != Kind::choice && kind != Kind::owner))
                continue;
            // The owner is stored under the fixed key "owner", which render() uses again to look
            // it up; any other choice uses the first of its field's keys.
            const QString key =
                kind == Kind::owner ? QStringLiteral("owner") : compact_ticket_form::infoOf(field).keys.constFirst();
            cubit_->keepStored(key, value,
                               field == Field::status ? ticket_.statusName().value_or(QString()) : QString());
        }
    // Connected only after the stored values are kept, so those calls do not render a form still
    // being set up. The direct render() below draws the first view.
    connect(cubit_, &CubitBase::stateChanged, this, &EditTicketForm::render);
    // The record name is worked out now and captured by value, so it can still be given once the
    // form and its ticket_ are gone.
    lateWrites_->follow(
        cubit_, [record = ticketRecordName(ticket_.id())] { return record; },
        ticketWriteOutcome(cubit_, true, QStringLiteral("Ticket updated successfully")));
    render(); // loading until the first show starts the loads
}

void EditTicketForm::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // The agent's rights are read from the window, which the form joins only once it is shown.
    if (!loadsStarted_)
        startLoads();
}

// Serves both the first show and the Retry button, and reads the rights again on each call. The
// flag is set before the loads start, because render() shows the loading view for as long as it is
// false.
void EditTicketForm::startLoads() {
    loadsStarted_ = true;
    cubit_->startCompactLoads(mayBrowse(Field::lead), mayBrowse(Field::contact));
}

bool EditTicketForm::mayBrowse(Field field) const {
    if (field == Field::lead)
        return crm_page::hasPermission(this, QStringLiteral("leads.browse"));
    if (field == Field::contact)
        return crm_page::hasPermission(this, QStringLiteral("contacts.browse"));
    return true;
}

// The hand-over happens in the destructor's body, while cubit_ and lateWrites_ still exist; as
// children of the form they are deleted only afterwards, by the base class.
EditTicketForm::~EditTicketForm() { lateWrites_->handOverOrClose(); }

void EditTicketForm::reportLateWritesTo(QWidget *section, std::function<void()> reload) {
    lateWrites_->reportTo(section, std::move(reload));
}

QWidget *EditTicketForm::input(Field field) const {
    QWidget *input = inputs_.value(field);
    // isHidden() is true only for a field that was itself hidden, so a field counts as shown even
    // while the window around the form is not on screen.
    return input && !input->isHidden() ? input : nullptr;
}

// Runs on every state change, so it must stay cheap and repeatable: views are swapped only when
// the kind changes, and fields are updated rather than remade.
void EditTicketForm::render() {
    const AddTicketState &state = cubit_->state();
    // The ticket's own owner, found in the look-up once it arrives, unless the agent chose already.
    if (!ownerPicked_ && state.leadOwners)
        if (const std::optional<QString> resolved = ticket_form::resolveOwnerKey(ticket_, state.leadOwners)) {
            // Both copies take the resolved key, so finding the owner does not look like a change
            // made by the agent when save() compares them.
            holders_.ownerKey = before_.ownerKey = *resolved;
            // This check ends the recursion: keepStored() brings render() back in, the stored
            // value now equals the resolved key, and that inner run does all the rest. The outer
            // run can therefore return at once.
            if (state.storedChoices.value(QStringLiteral("owner")).value != *resolved) {
                cubit_->keepStored(QStringLiteral("owner"), *resolved); // renders again with it
                return;
            }
        }
    // The order matters: loading wins over an error, so a retry shows the loading view while an
    // earlier error may still be in the state. The form appears only when neither applies.
    const QString kind = !loadsStarted_ || compact_ticket_form::isLoading(state) ? QStringLiteral("loading")
                         : !compact_ticket_form::loadError(state).isEmpty()      ? QStringLiteral("error")
                                                                                 : QStringLiteral("form");
    if (kind != kind_) {
        kind_ = kind;
        // deleteLater() is needed because Retry sits inside this view: its click can lead here
        // through startLoads() while the button is still sending its signal.
        if (status_)
            status_->deleteLater();
        status_ = nullptr;
        if (kind == QLatin1String("loading")) {
            status_ = crm_page::loadingView(QStringLiteral("Loading ticket data..."), ticket_look::amber, this);
        } else if (kind == QLatin1String("error")) {
            status_ = new QWidget(this);
            status_->setObjectName(QStringLiteral("ticketFormError"));
            auto *column = new QVBoxLayout(status_);
            column->addStretch(1);
            auto *text = new QLabel(compact_ticket_form::loadError(state), status_);
            text->setObjectName(QStringLiteral("ticketFormErrorText"));
            text->setTextFormat(Qt::PlainText); // the server's words
            text->setWordWrap(true);
            text->setAlignment(Qt::AlignCenter);
            text->setStyleSheet(QStringLiteral("QLabel { color: #F44336; font-size: 14px; }"));
            column->addWidget(text);
            auto *retry = new CrmFilledButton(CrmIcon::refresh, QStringLiteral("Retry"), status_);
            retry->setObjectName(QStringLiteral("retryButton"));
            retry->setAccent(ticket_look::amber);
            connect(retry, &QAbstractButton::clicked, this, &EditTicketForm::startLoads);
            column->addWidget(retry, 0, Qt::AlignHCenter);
            column->addStretch(1);
        }
        if (status_) {
            stack_->addWidget(status_);
            stack_->setCurrentWidget(status_);
        } else {
            stack_->setCurrentWidget(scroll_);
        }
    }
    // When one error follows another the kind stays the same and the view is not rebuilt, so the
    // text is replaced here.
    if (kind == QLatin1String("error") && status_)
        status_->findChild<QLabel *>(QStringLiteral("ticketFormErrorText"))
            ->setText(compact_ticket_form::loadError(state));
    if (kind == QLatin1String("form")) {
        // The scroll area keeps the built form when the loading or error view covers it, so going
        // back to the form keeps what the agent has typed.
        if (!scroll_->widget())
            buildForm();
        for (const compact_ticket_form::Section &section : compact_ticket_form::sections())
            for (const Field field : section.fields)
                refreshField(field);
    }
    if (save_) {
        save_->setBusy(state.isUpdating);
        save_->setEnabled(!state.isUpdating);
    }
    // Comes last, so the fields and the Save button already match the state when the outcome is
    // reported and onSaved_ may run.
    reactToOutcome();
}

// Every field is made once, when the form is first shown; the metadata decides which are visible.
void EditTicketForm::buildForm() {
    const WorkspaceLook look = editTicketLook();
    inputs_.clear();
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("ticketForm"));
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);
    for (const compact_ticket_form::Section &section : compact_ticket_form::sections()) {
        auto *title = new QLabel(section.title, form);
        title->setObjectName(QStringLiteral("ticketSectionTitle"));
        title->setStyleSheet(
            QStringLiteral("QLabel { color: %1; font-size: 20px; font-weight: 600; }").arg(look.text.name()));
        crm_page::alignToStart(title);
        column->addWidget(title);
        column->addSpacing(8);
        for (const Field field : section.fields) {
            QWidget *input = buildField(field, form);
            input->setContentsMargins(0, 0, 0, 10);
            inputs_.insert(field, input);
            column->addWidget(input);
        }
        column->addSpacing(16);
    }
    save_ = new CrmFilledButton(CrmIcon::save, QStringLiteral("Save"), form);
    save_->setObjectName(QStringLiteral("saveButton"));
    save_->setAccent(ticket_look::amber);
    save_->setBusy(cubit_->state().isUpdating);
    save_->setEnabled(!cubit_->state().isUpdating);
    connect(save_, &QAbstractButton::clicked, this, &EditTicketForm::save);
    column->addWidget(save_);
    column->addStretch(1);
    // The scroll area takes ownership of the form, and its widget() being set is what keeps
    // render() from building a second one.
    scroll_->setWidget(form);
    showMessages();
}

// Brings one field up to the state: shown or not, its caption, its choices and what it shows. Nothing is made
// anew, and a text the agent is typing is never touched.
void EditTicketForm::refreshField(Field field) {
    const AddTicketState &state = cubit_->state();
    QWidget *input = inputs_.value(field);
    if (!input)
        return;
    // A field the metadata hides keeps its widget and its value in holders_; it can come back
    // later without being rebuilt.
    input->setVisible(compact_ticket_form::isVisible(state.ticketFields, field));
    const QString label = compact_ticket_form::labelOf(state.ticketFields, field);
    const bool required = compact_ticket_form::isRequired(state.ticketFields, field);
    const QString wanted = label + (required ? QStringLiteral(" *") : QString());
    // The property remembers the caption last written, so the label changes only when the metadata
    // does. A required field labelled "Priority" gives "Priority *"; the property starts out
    // empty, so the first refresh writes it.
    if (input->property("captionText").toString() != wanted) {
        input->setProperty("captionText", wanted);
        if (auto *caption = input->findChild<QLabel *>(QStringLiteral("crmCaption"), Qt::FindDirectChildrenOnly)) {
            // A throwaway caption is made just to borrow the text crmCaption() composes for this
            // label. It has no parent, so the unique_ptr must free it.
            const std::unique_ptr<QLabel> model(crmCaption(label, required, nullptr));
            caption->setText(model->text());
        }
    }
    // Text and date inputs stop here, which is what leaves the agent's typing alone.
    auto *select = dynamic_cast<CrmSelectInput *>(input);
    if (!select)
        return;
    const QList<compact_ticket_form::Choice> choices = compact_ticket_form::choicesOf(state, field, ticket_.id());
    const bool owner = compact_ticket_form::infoOf(field).kind == Kind::owner;
    QList<record_form::Item> items;
    for (const compact_ticket_form::Choice &choice : choices)
        items << record_form::Item{
            Json(choice.value.toStdString()),
            owner && !choice.header && !choice.value.isEmpty() ? QStringLiteral("    ") + choice.text : choice.text,
            choice.header};
    // Read before setItems(), so the check below can tell whether the row texts changed and the
    // owner headers need their styling.
    const QStringList before = select->itemTexts();
    const QString shown = compact_ticket_form::shownOf(state, field, holders_, ticket_.id()).value_or(QString());
    select->setItems(items, Json(shown.toStdString()));
    // Without the right to browse a related list the field offers none; a record it holds still shows and is
    // sent as it was. The right may have gone since the form opened.
    select->comboBox()->setEnabled(mayBrowse(field));
    if (!owner || select->itemTexts() == before)
        return;
    // Row i is styled from choice i, so this relies on the select holding one row per choice in
    // the same order.
    if (auto *model = qobject_cast<QStandardItemModel *>(select->comboBox()->model()))
        for (int i = 0; i < choices.size(); ++i)
            if (choices.at(i).header) {
                QFont bold = select->comboBox()->font();
                bold.setBold(true);
                model->item(i)->setFont(bold);
                model->item(i)->setForeground(QColor(0x9E, 0x9E, 0x9E));
            }
}

QWidget *EditTicketForm::buildField(Field field, QWidget *parent) {
    const Kind kind = compact_ticket_form::infoOf(field).kind;
    return kind == Kind::text || kind == Kind::date ? buildTextField(field, parent) : buildChoiceField(field, parent);
}

QWidget *EditTicketForm::buildTextField(Field field, QWidget *parent) {
    const QList<TicketFieldMeta> &described = cubit_->state().ticketFields;
    const compact_ticket_form::FieldInfo &info = compact_ticket_form::infoOf(field);
    auto *input = new CrmTextInput(compact_ticket_form::labelOf(described, field),
                                   compact_ticket_form::isRequired(described, field), std::nullopt, info.lines,
                                   CrmTextInput::Hint::plain, parent);
    input->setObjectName(QStringLiteral("ticketField"));
    input->setText(compact_ticket_form::holderOf(holders_, field));
    addEditTicketClear(input);
    // holders_ follows every edit at once, which lets save() read it without asking the widgets.
    connect(input, &CrmTextInput::edited, this,
            [this, field](const QString &text) { compact_ticket_form::holderOf(holders_, field) = text; });
    // A date field must be described with a line count that yields a line edit, as lineEdit() is
    // used here without a check.
    if (info.kind == Kind::date) {
        input->lineEdit()->setPlaceholderText(QStringLiteral("yyyy-MM-dd"));
        QAction *calendar = input->lineEdit()->addAction(
            crmIconSet(CrmIcon::calendar, 18, editTicketLook().mutedText, devicePixelRatioF()),
            QLineEdit::TrailingPosition);
        calendar->setObjectName(QStringLiteral("calendarAction"));
        connect(calendar, &QAction::triggered, this, &EditTicketForm::pickDueDate);
    }
    return input;
}

QWidget *EditTicketForm::buildChoiceField(Field field, QWidget *parent) {
    const AddTicketState &state = cubit_->state();
    auto *input = new CrmSelectInput(compact_ticket_form::labelOf(state.ticketFields, field),
                                     compact_ticket_form::isRequired(state.ticketFields, field), std::nullopt, {},
                                     std::nullopt, parent);
    input->setObjectName(QStringLiteral("ticketChoice"));
    connect(input, &CrmSelectInput::picked, this, [this, field](const Json &value) {
        const QString chosen = json::text(value);
        compact_ticket_form::choose(holders_, field, chosen);
        // From here on render() leaves the owner alone, so an owner list that arrives late cannot
        // replace the agent's choice.
        if (field == Field::owner)
            ownerPicked_ = true;
        const QStringList keys = compact_ticket_form::infoOf(field).keys;
        // The chosen value is the item's id as text: "12" matches the item with id 12. An empty
        // choice matches nothing and keeps nothing.
        for (const CrmLookupItem &item : ticket_form::lookupItems(cubit_->state(), compactTicketControl(field)))
            if (!chosen.isEmpty() && QString::number(item.id) == chosen)
                cubit_->keepPicked(keys.constFirst(), item);
    });
    return input;
}

void EditTicketForm::pickDueDate() {
    // The form may be destroyed while the picker is open, so self is checked before any member is
    // touched. A cancelled pick changes nothing.
    QPointer<EditTicketForm> self(this);
    const std::optional<QDate> picked =
        datePicker_ ? datePicker_(this, QDate::currentDate(), QDate(1900, 1, 1), QDate(2100, 1, 1)) : std::nullopt;
    if (!self || !picked)
        return;
    // ISO format gives the yyyy-MM-dd the placeholder asks for, with month 3 written as 03. The
    // value is stored directly, so it is kept even if the input has not been built.
    holders_.dueDate = picked->toString(Qt::ISODate);
    if (auto *input = dynamic_cast<CrmTextInput *>(inputs_.value(Field::dueDate)))
        input->setText(holders_.dueDate);
}

void EditTicketForm::showMessages() {
    // Every input is visited, including those without a message, so an error from an earlier save
    // disappears once its field passes.
    for (auto it = inputs_.cbegin(); it != inputs_.cend(); ++it) {
        const std::optional<QString> message =
            messages_.contains(it.key()) ? std::optional<QString>(messages_.value(it.key())) : std::nullopt;
        if (auto *text = dynamic_cast<CrmTextInput *>(it.value()))
            text->setMessage(message);
        else if (auto *select = dynamic_cast<CrmSelectInput *>(it.value()))
            select->setMessage(message);
    }
}

// Can be called without the button, so it checks for a running update itself. Validation comes
// before the check for an id, and a failure of either leaves the state untouched.
void EditTicketForm::save() {
    const AddTicketState &state = cubit_->state();
    if (state.isUpdating)
        return;
    messages_ = compact_ticket_form::validate(state, holders_, ticket_.id());
    showMessages();
    if (!messages_.isEmpty())
        return;
    if (!ticket_.id()) {
        crm_page::showBar(this, QStringLiteral("This ticket has no ID and cannot be updated"), false);
        return;
    }
    ticket_form::Update update = compact_ticket_form::updateOf(state, before_, holders_);
    // Nothing waits for the result here; it arrives through stateChanged and render().
    runDetached(cubit_->updateTicket(*ticket_.id(), std::move(update.body), std::move(update.clearedKeys)));
}

// Only the end of an update this form started counts.
void EditTicketForm::reactToOutcome() {
    const AddTicketState &state = cubit_->state();
    // True only on the step from updating to not updating: false then true starts it, true then
    // false ends it, and the next render sees false twice. wasUpdating_ is stored before anything
    // is reported, so a render set off by the report cannot repeat it.
    const bool finished = wasUpdating_ && !state.isUpdating;
    wasUpdating_ = state.isUpdating;
    if (!finished)
        return;
    if (state.updateSuccess) {
        crm_page::showBar(this, QStringLiteral("Ticket updated successfully"), true);
        // onSaved_ is emptied before it is called, so it runs at most once, and the callable stays
        // alive even if it destroys the form. No member may be used after this call.
        if (onSaved_)
            std::exchange(onSaved_, nullptr)();
        return;
    }
    // After a failure onSaved_ is kept, so a later save that succeeds still calls it.
    crm_page::showBar(
        this, state.errorMessage.isEmpty() ? QStringLiteral("Failed to update ticket") : state.errorMessage, false);
}
