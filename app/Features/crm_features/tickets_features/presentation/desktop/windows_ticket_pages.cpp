/*
 * Runs the page on which a ticket is created or edited; whether ticket_ is set decides which. The
 * inputs write what the user enters into values_, while before_ keeps what the ticket held, and an
 * update is worked out from the two. Loading and saving go through the cubit: each state change
 * calls render, which refreshes the controls in place and then checks whether a save has just
 * ended. The header, footer and form must exist before the first render, because it uses the
 * widgets they create. A separate follower watches the save's outcome alongside the page.
 */
#include "Features/crm_features/tickets_features/presentation/desktop/windows_ticket_pages.h"

#include "Features/crm_features/shared/presentation/crm_buttons.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/shared/presentation/late_writes.h"
#include "Features/crm_features/tickets_features/logic/ticket_display.h"
#include "Features/crm_features/tickets_features/presentation/desktop/ticket_look.h"
#include "Features/layout/presentation/workspace_look.h"
#include "core/theme/active_theme.h"
#include "core/utils/bidi_text.h"
#include "core/utils/run_detached.h"

#include <QComboBox>
#include <QDateTime>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <memory>

namespace {

using ticket_form::Control;

WorkspaceLook ticketPageLook() { return WorkspaceLook::of(ActiveTheme::of()); }

// Returns a reference into values, so the same lookup serves for filling an input and for storing
// an edit. Every control but the three named lands on the name, so call it only for text controls.
QString &ticketTextSlot(ticket_form::Values &values, Control control) {
    switch (control) {
    case Control::description:
        return values.description;
    case Control::resolution:
        return values.resolution;
    case Control::notes:
        return values.notes;
    default:
        return values.name;
    }
}

// Tells whether a control's list is still loading. Several flags are named after something else:
// priority follows isLoadingIndustries, severity isLoadingSource and category isLoadingLanguages.
// Controls without a list never load.
bool ticketLookupLoading(const AddTicketState &state, Control control) {
    switch (control) {
    case Control::status:
        return state.isLoadingStatuses;
    case Control::priority:
        return state.isLoadingIndustries;
    case Control::severity:
        return state.isLoadingSource;
    case Control::category:
        return state.isLoadingLanguages;
    case Control::owner:
        return state.isLoadingOwners;
    default:
        return false;
    }
}

// Gives a control's caption a new label or required mark in place; the input under it is left alone.
void ticketRecaption(QWidget *input, const QString &label, bool required) {
    const QString wanted = label + (required ? QStringLiteral(" *") : QString());
    // The last caption is kept as a property on the input, so the many renders that change nothing
    // stop here.
    if (input->property("captionText").toString() == wanted)
        return;
    input->setProperty("captionText", wanted);
    // Looks among direct children only, so a caption deeper inside is not taken by mistake. The
    // caption must therefore be parented to the very widget passed in.
    if (QLabel *caption = input->findChild<QLabel *>(QStringLiteral("crmCaption"), Qt::FindDirectChildrenOnly)) {
        // A throwaway caption is made just to take over the text crmCaption gives it. It has no
        // parent, so the unique_ptr has to free it.
        const std::unique_ptr<QLabel> model(crmCaption(label, required, nullptr));
        caption->setText(model->text());
    }
}

// Turns the choices for a drop-down into items with string values. Owners come as a flat list in
// which headers stand flush and the entries under them are indented by four spaces.
QList<record_form::Item> ticketLookupItems(const AddTicketState &state, Control control) {
    QList<record_form::Item> items;
    if (control == Control::owner) {
        for (const ticket_form::OwnerItem &owner : ticket_form::ownerItems(state))
            items << record_form::Item{Json(owner.value.toStdString()),
                                       owner.header ? owner.text : QStringLiteral("    ") + owner.text};
        return items;
    }
    for (const CrmLookupItem &item : ticket_form::lookupItems(state, control))
        items << record_form::Item{Json(QString::number(item.id).toStdString()),
                                   item.name.isEmpty() ? QStringLiteral("Unknown") : item.name};
    return items;
}

QLabel *ticketPageText(const QString &text, const QColor &colour, int size, bool bold, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    // The size is a number, so the values are put in one by one; the form of arg that takes
    // several at once accepts only strings.
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: %2px; %3 }")
                             .arg(colour.name())
                             .arg(size)
                             .arg(bold ? QStringLiteral("font-weight: 700;") : QString()));
    crm_page::alignToStart(label);
    return label;
}

} // namespace

// Returns a function that reads the cubit's current state each time it is called. It holds a bare
// pointer, so it must not be called after the cubit is gone.
crm_section::WriteOutcomeOf ticketWriteOutcome(AddTicketCubit *cubit, bool update, const QString &savedText) {
    return [cubit, update, savedText]() -> std::optional<crm_section::WriteOutcome> {
        const AddTicketState &state = cubit->state();
        // An empty result means that the write is still running. Adding and updating have separate
        // flags, results and error texts, and update picks the set to read.
        if (update ? state.isUpdating : state.isAddingTicket)
            return std::nullopt;
        return update ? crm_section::endedWrite(state.editTicketSuccess, savedText, state.errorMessage)
                      : crm_section::endedWrite(state.addTicketSuccess, savedText, state.addTicketError);
    };
}

namespace {

// One wording for both places that report a save: the page's own bar and the late-write follower.
QString ticketSavedText(bool update) {
    return update ? QStringLiteral("Ticket updated successfully!") : QStringLiteral("Ticket created successfully!");
}

} // namespace

// Gives "Ticket #42" for id 42. An edited ticket without an id is called "New Ticket" too.
QString ticketRecordName(std::optional<int64_t> id) {
    return id ? QStringLiteral("Ticket #") + QString::number(*id) : QStringLiteral("New Ticket");
}

// Sets up the page in a fixed order: values, frame, form, stored choices, then the connection to
// the cubit, the loads and the first render.
TicketFormPage::TicketFormPage(std::optional<Ticket> ticket, std::function<void()> onClose,
                               std::function<void()> onSaved, QWidget *parent)
    : QWidget(parent), ticket_(std::move(ticket)), onClose_(std::move(onClose)), onSaved_(std::move(onSaved)),
      cubit_(new AddTicketCubit(this)), lateWrites_(new crm_section::LateWrites(this)) {
    setObjectName(ticket_ ? QStringLiteral("WindowsEditTicketPage") : QStringLiteral("WindowsAddTicketPage"));
    if (ticket_)
        before_ = ticket_form::valuesOf(*ticket_);
    // The form starts as an exact copy of the ticket's values, or as the defaults for a new one.
    // before_ then stays as the point of comparison for submit.
    values_ = before_;
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("ticketFormScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The bar is always shown, so the form keeps its width when its height changes.
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->viewport()->setAutoFillBackground(false);
    // Only the scroll area stretches, so the header and footer keep their height and stay in view
    // while the form scrolls.
    column->addWidget(scroll_, 1);
    column->addWidget(buildFooter());

    auto *effect = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(400);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    // Removing the effect also deletes it. Left in place, it would make Qt go on drawing the whole
    // page through an off-screen image.
    connect(fade, &QPropertyAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);

    buildForm();
    if (ticket_) {
        // What the ticket holds stays on offer whatever the lists say, so the form shows the record as it is.
        for (const Control control : {Control::status, Control::priority, Control::severity, Control::category})
            if (const std::optional<QString> &value = ticket_form::selectionOf(before_, control))
                cubit_->keepStored(ticket_form::controlInfo(control).keys.constFirst(), *value,
                                   control == Control::status ? ticket_->statusName().value_or(QString()) : QString());
        if (before_.ownerKey)
            cubit_->keepStored(QStringLiteral("owner"), *before_.ownerKey);
    }
    // Connected after the stored choices are in, so keeping them sets off no render. By now
    // inputs_, loadingRows_ and submit_ are filled, which render relies on.
    connect(cubit_, &CubitBase::stateChanged, this, &TicketFormPage::render);
    lateWrites_->follow(
        cubit_, [record = ticketRecordName(ticket_ ? ticket_->id() : std::nullopt)] { return record; },
        ticketWriteOutcome(cubit_, ticket_.has_value(), ticketSavedText(ticket_.has_value())));
    cubit_->startFormLoads();
    // Called by hand so that the captions and loading rows are right from the start, without
    // waiting for the next state change.
    render();
}

// Runs while the cubit and lateWrites_ still exist. They are children of the page, and the QObject
// base destroys them only after this body has finished.
TicketFormPage::~TicketFormPage() { lateWrites_->handOverOrClose(); }

void TicketFormPage::reportLateWritesTo(QWidget *section, std::function<void()> reload) {
    lateWrites_->reportTo(section, std::move(reload));
}

bool TicketFormPage::isSaving() const {
    const AddTicketState &state = cubit_->state();
    return ticket_ ? state.isUpdating : state.isAddingTicket;
}

// Gives the widget that stands in the control's place now: the loading row while it is shown, else
// the input, or null for an unknown control. It asks isHidden, because isVisible would also be
// false while the page itself is not on screen.
QWidget *TicketFormPage::input(Control control) const {
    QWidget *loading = loadingRows_.value(control);
    return loading && !loading->isHidden() ? loading : inputs_.value(control);
}

QWidget *TicketFormPage::buildHeader() {
    const WorkspaceLook look = ticketPageLook();
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("ticketFormHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(24, 20, 24, 12);
    row->setSpacing(14);
    row->addWidget(crm_page::iconBadge(CrmIcon::notes, ticket_look::amber, 44, header));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(ticketPageText(ticket_ ? QStringLiteral("Edit Ticket") : QStringLiteral("New Ticket"), look.text,
                                     20, true, header));
    QLabel *subtitle = ticketPageText(ticket_ ? ticket_->name().value_or(QStringLiteral("Unnamed ticket"))
                                              : QStringLiteral("Fill in the details to create a new support ticket"),
                                      look.mutedText, 13, false, header);
    subtitle->setObjectName(QStringLiteral("ticketFormSubtitle"));
    // A long ticket name is cut at the space available and does not widen the page.
    subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);
    // Shows the status the ticket came with. The header is built once, so picking another status
    // in the form does not change this badge.
    if (ticket_) {
        QLabel *badge = ticket_look::statusBadge(ticket_->statusName(), header, 15);
        badge->setObjectName(QStringLiteral("ticketStatusBadge"));
        row->addWidget(badge);
    }
    auto *close = new WindowsIconButton(CrmIcon::close, QStringLiteral("Close"), 36, std::nullopt, header);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QAbstractButton::clicked, this, [this] {
        // The callback may be empty, in which case the button does nothing.
        if (onClose_)
            onClose_();
    });
    row->addWidget(close);
    return header;
}

// Creates submit_, which render uses on every state change, so the footer has to be built before
// the first render.
QWidget *TicketFormPage::buildFooter() {
    auto *footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("ticketFormFooter"));
    // Cancel and Save stay within reach whatever bar shows meanwhile.
    crm_page::keepClearOfBars(footer);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(24, 12, 24, 20);
    row->setSpacing(12);
    row->addStretch(1);
    QPushButton *cancel = crm_page::textButton(QStringLiteral("Cancel"), footer);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (onClose_)
            onClose_();
    });
    row->addWidget(cancel);
    submit_ = new CrmFilledButton(CrmIcon::check,
                                  ticket_ ? QStringLiteral("Update Ticket") : QStringLiteral("Create Ticket"), footer);
    submit_->setAccent(ticket_look::amber);
    submit_->setObjectName(QStringLiteral("submitButton"));
    connect(submit_, &QAbstractButton::clicked, this, &TicketFormPage::submit);
    row->addWidget(submit_);
    return footer;
}

// Reads ticket_ without checking it, so it may be called only when a ticket is being edited, as
// buildForm does.
QWidget *TicketFormPage::buildIdCard(QWidget *parent) {
    const WorkspaceLook look = ticketPageLook();
    auto *card = new QWidget(parent);
    card->setObjectName(QStringLiteral("ticketIdCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    QColor tint = ticket_look::amber;
    tint.setAlphaF(0.08);
    QColor frame = ticket_look::amber;
    frame.setAlphaF(0.3);
    card->setStyleSheet(QStringLiteral("QWidget#ticketIdCard { background: %1; border: 1px solid %2;"
                                       " border-radius: 12px; }")
                            .arg(tint.name(QColor::HexArgb), frame.name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    row->addWidget(crm_page::iconBadge(CrmIcon::notes, ticket_look::amber, 36, card));
    auto *id = new QVBoxLayout;
    id->addWidget(ticketPageText(QStringLiteral("Ticket ID"), look.mutedText, 11, false, card));
    QLabel *number =
        ticketPageText(QStringLiteral("#") + (ticket_->id() ? QString::number(*ticket_->id()) : QStringLiteral("N/A")),
                       ticket_look::amber, 22, true, card);
    number->setObjectName(QStringLiteral("ticketIdText"));
    id->addWidget(number);
    row->addLayout(id, 1);
    // Without a creation date the whole right-hand part is left out, and the id takes the full
    // width.
    if (ticket_->createdAt()) {
        auto *created = new QVBoxLayout;
        created->addWidget(ticketPageText(QStringLiteral("Created"), look.mutedText, 11, false, card), 0,
                           Qt::AlignRight);
        QLabel *date =
            ticketPageText(ltrIsolated(ticket_display::longDate(ticket_->createdAt())), look.text, 13, true, card);
        date->setObjectName(QStringLiteral("ticketCreatedText"));
        created->addWidget(date, 0, Qt::AlignRight);
        row->addLayout(created);
    }
    return card;
}

// Returns a framed card and hands its column back through body, which must not be null. The title
// row is already in it, so whatever the caller adds goes below. Fields are made with the form as
// parent and move to the card once its layout takes them.
QWidget *TicketFormPage::section(const QString &title, CrmIcon icon, QWidget *parent, QVBoxLayout **body) {
    const WorkspaceLook look = ticketPageLook();
    auto *card = new QWidget(parent);
    card->setObjectName(QStringLiteral("ticketSection"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(ticket_look::cardStyle(QStringLiteral("ticketSection")));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(12);
    auto *head = new QHBoxLayout;
    auto *glyph = new QLabel(card);
    glyph->setPixmap(crmIcon(icon, 18, ticket_look::amber, devicePixelRatioF()));
    head->addWidget(glyph);
    head->addWidget(ticketPageText(title, look.text, 15, true, card), 1);
    column->addLayout(head);
    *body = column;
    return card;
}

QWidget *TicketFormPage::textControl(Control control, QWidget *parent) {
    const ticket_form::ControlInfo &info = ticket_form::controlInfo(control);
    // Only single-line inputs get an icon.
    const std::optional<CrmIcon> icon =
        info.lines == 1 ? std::optional<CrmIcon>(CrmIcon::notes) : std::optional<CrmIcon>();
    auto *input = new CrmTextInput(info.fallbackLabel, info.fallbackRequired, icon, info.lines,
                                   CrmTextInput::Hint::plain, parent);
    // Filled before the signal below is connected, so putting in the ticket's own text does not
    // mark the form as changed.
    input->setText(ticketTextSlot(values_, control));
    // The input has a line edit or a text edit depending on its number of lines, so each is
    // checked before the hint is set.
    if (input->lineEdit())
        input->lineEdit()->setPlaceholderText(info.hint);
    if (input->textEdit())
        input->textEdit()->setPlaceholderText(info.hint);
    // Stores every edit at once, so values_ is current whenever submit runs. Nothing writes back
    // into the text box afterwards.
    connect(input, &CrmTextInput::edited, this, [this, control](const QString &text) {
        ticketTextSlot(values_, control) = text;
        changed_ = true;
    });
    inputs_.insert(control, input);
    return input;
}

// The drop-down and, in its place while its list loads, a loading row; both stay for the page's life.
QWidget *TicketFormPage::lookupControl(Control control, QWidget *parent) {
    const ticket_form::ControlInfo &info = ticket_form::controlInfo(control);
    auto *holder = new QWidget(parent);
    auto *stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    auto *loading = new QWidget(holder);
    loading->setObjectName(QStringLiteral("lookupLoading"));
    auto *column = new QVBoxLayout(loading);
    column->setContentsMargins(0, 0, 0, 0);
    // Has to be a direct child of the loading row, as ticketRecaption searches no deeper when the
    // label changes.
    column->addWidget(crmCaption(info.fallbackLabel, false, loading));
    auto *row = new QHBoxLayout;
    row->addWidget(crm_page::spinner(16, ticket_look::amber, loading));
    row->addWidget(ticketPageText(QStringLiteral("Loading..."), ticketPageLook().mutedText, 13, false, loading), 1);
    column->addLayout(row);
    loading->hide();
    stack->addWidget(loading);
    auto *input = new CrmSelectInput(info.fallbackLabel, false, std::nullopt, {}, std::nullopt, holder);
    input->comboBox()->setPlaceholderText(info.hint);
    // Stays off until refreshControl finds that there is something to choose.
    input->comboBox()->setEnabled(false);
    if (control == Control::owner)
        input->comboBox()->setIconSize(QSize(16, 16));
    stack->addWidget(input);
    connect(input, &CrmSelectInput::picked, this, [this, control](const Json &value) {
        const QString key = json::text(value);
        changed_ = true;
        if (control == Control::owner) {
            if (key.isEmpty())
                return; // a header
            values_.ownerKey = key;
            // From here on render no longer replaces the owner with the one found for the ticket.
            ownerPicked_ = true;
            return;
        }
        ticket_form::selectionOf(values_, control) = key;
        // Finds the picked entry again by its id as text and hands the whole item, name included,
        // to the cubit under the control's first key.
        for (const CrmLookupItem &item : ticket_form::lookupItems(cubit_->state(), control))
            if (QString::number(item.id) == key)
                cubit_->keepPicked(ticket_form::controlInfo(control).keys.constFirst(), item);
    });
    inputs_.insert(control, input);
    loadingRows_.insert(control, loading);
    return holder;
}

// The date is shown as text only; the value itself lives in values_.dueDate and changes through
// pickDueDate.
QWidget *TicketFormPage::dueDateControl(QWidget *parent) {
    const ticket_form::ControlInfo &info = ticket_form::controlInfo(Control::dueDate);
    auto *input = new CrmDateInput(info.fallbackLabel, false, info.hint, parent);
    if (values_.dueDate)
        input->setText(ticket_display::longDate(*values_.dueDate));
    connect(input, &CrmDateInput::opened, this, &TicketFormPage::pickDueDate);
    inputs_.insert(Control::dueDate, input);
    return input;
}

void TicketFormPage::pickDueDate() {
    const QDate today = QDate::currentDate();
    // A new ticket cannot be due before today, while an edited one may go back to 1 January 2020.
    // Both end at 1 January 2100.
    const QDate first = ticket_ ? QDate(2020, 1, 1) : today;
    const QDate last(2100, 1, 1);
    // Without a due date the picker opens a week ahead: 604800 seconds are 7 days of 86400.
    const QDate initial = values_.dueDate.value_or(QDateTime::currentDateTime().addSecs(604800).date());
    // The page may be destroyed while the picker is open, so a guarded pointer is checked before
    // any member is touched again.
    QPointer<TicketFormPage> self(this);
    const std::optional<QDate> picked =
        datePicker_ ? datePicker_(this, std::clamp(initial, first, last), first, last) : std::nullopt;
    if (!self || !picked)
        return;
    values_.dueDate = *picked;
    changed_ = true;
    if (auto *input = dynamic_cast<CrmDateInput *>(inputs_.value(Control::dueDate)))
        input->setText(ticket_display::longDate(*picked));
}

// Lays out the sections and fills inputs_ and loadingRows_ on the way. Controls are looked up
// there later, so one left out here gets no input for refreshControl to work on.
void TicketFormPage::buildForm() {
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(24, 4, 24, 16);
    column->setSpacing(16);
    if (ticket_)
        column->addWidget(buildIdCard(form));
    auto pair = [](QVBoxLayout *body, QWidget *left, QWidget *right) {
        auto *row = new QHBoxLayout;
        row->setSpacing(16);
        // Aligned to the top, so a field that grows taller does not pull its neighbour out of
        // line.
        row->addWidget(left, 1, Qt::AlignTop);
        row->addWidget(right, 1, Qt::AlignTop);
        body->addLayout(row);
    };
    QVBoxLayout *body = nullptr;
    // Each call to section points body at the new card's column, so the fields that follow go into
    // the section opened last.
    column->addWidget(section(QStringLiteral("Basic Information"), CrmIcon::notes, form, &body));
    body->addWidget(textControl(Control::name, form));
    body->addWidget(textControl(Control::description, form));
    column->addWidget(section(QStringLiteral("Classification"), CrmIcon::classification, form, &body));
    pair(body, lookupControl(Control::status, form), lookupControl(Control::priority, form));
    pair(body, lookupControl(Control::severity, form), lookupControl(Control::category, form));
    column->addWidget(section(QStringLiteral("Assignment"), CrmIcon::owner, form, &body));
    pair(body, lookupControl(Control::owner, form), dueDateControl(form));
    column->addWidget(section(QStringLiteral("Additional Details"), CrmIcon::generic, form, &body));
    body->addWidget(textControl(Control::resolution, form));
    body->addWidget(textControl(Control::notes, form));
    column->addStretch(1);
    scroll_->setWidget(form);
}

// Brings one control up to the state: its caption, its loading row, its choices and what it shows. Nothing
// is made anew, and a text the agent is typing is never touched.
void TicketFormPage::refreshControl(Control control) {
    const AddTicketState &state = cubit_->state();
    const ticket_form::ControlInfo &info = ticket_form::controlInfo(control);
    const QString label = ticket_form::fieldLabel(state.ticketFields, info);
    QWidget *input = inputs_.value(control);
    auto *select = dynamic_cast<CrmSelectInput *>(input);
    // Drop-downs never carry the required mark; text boxes do.
    ticketRecaption(input, label, !select && ticket_form::fieldRequired(state.ticketFields, info));
    // Text boxes and the date are done once their caption is right. Only drop-downs have a list
    // and a loading row.
    if (!select)
        return;
    QWidget *loading = loadingRows_.value(control);
    ticketRecaption(loading, label, false);
    const bool waiting = ticketLookupLoading(state, control);
    // The row and the drop-down share one holder, and exactly one of them is shown at a time.
    loading->setVisible(waiting);
    select->setVisible(!waiting);
    const QList<record_form::Item> items = ticketLookupItems(state, control);
    // What to show is worked out from the state together with values_, not read from the
    // drop-down.
    const std::optional<QString> shown = ticket_form::shownSelection(state, control, values_);
    QStringList texts;
    for (const record_form::Item &item : items)
        texts << item.text;
    // Compared before setItems, which puts the new texts in and would make the two always equal.
    const bool changed = select->itemTexts() != texts;
    select->setItems(items, shown ? std::optional<Json>(Json(shown->toStdString())) : std::nullopt);
    select->comboBox()->setEnabled(!items.isEmpty());
    // Only the owner list has headers and icons to dress up, and only when its texts have changed.
    if (control != Control::owner || !changed)
        return;
    QComboBox *combo = select->comboBox();
    auto *model = qobject_cast<QStandardItemModel *>(combo->model());
    QFont headerFont = combo->font();
    // A Qt font is sized in pixels or in points, and the unit not in use reads as -1. The one in
    // use is scaled to nine tenths, so 10 px becomes 9, with 1 px as the least.
    if (headerFont.pixelSize() > 0)
        headerFont.setPixelSize(qMax(1, int(headerFont.pixelSize() * 0.9)));
    else
        headerFont.setPointSizeF(headerFont.pointSizeF() * 0.9);
    headerFont.setWeight(QFont::DemiBold);
    const QList<ticket_form::OwnerItem> owners = ticket_form::ownerItems(state);
    // Entry i here is row i of the drop-down, because ticketLookupItems builds its items from the
    // same ownerItems list. The second bound covers a drop-down that holds fewer rows.
    for (int i = 0; i < owners.size() && i < combo->count(); ++i) {
        const ticket_form::OwnerItem &owner = owners.at(i);
        if (owner.header) {
            if (QStandardItem *item = model ? model->item(i) : nullptr) {
                // Clearing both flags makes a header a mere caption that can be neither chosen nor
                // highlighted.
                item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
                item->setForeground(ticket_look::amber);
                item->setFont(headerFont);
            }
            continue;
        }
        combo->setItemIcon(i, crmIconSet(owner.group ? CrmIcon::owner : CrmIcon::person, 16, ticketPageLook().mutedText,
                                         devicePixelRatioF()));
    }
}

void TicketFormPage::render() {
    const AddTicketState &state = cubit_->state();
    // The ticket's own owner, found in the look-up once it arrives, unless the agent picked one already. The form
    // showed it so from the start: it is no change of the agent's.
    if (ticket_ && !ownerPicked_ && state.leadOwners)
        if (const std::optional<QString> resolved = ticket_form::resolveOwnerKey(*ticket_, state.leadOwners)) {
            // Set on both sides, so the comparison made for an update finds no difference in the
            // owner.
            values_.ownerKey = before_.ownerKey = resolved;
            // keepStored changes the state and so calls render again. Doing it only when the
            // stored value differs stops that from going round for ever.
            if (state.storedChoices.value(QStringLiteral("owner")).value != *resolved) {
                cubit_->keepStored(QStringLiteral("owner"), *resolved); // renders again with it
                // The nested render has already refreshed everything.
                return;
            }
        }
    for (const ticket_form::ControlInfo &info : ticket_form::controls())
        refreshControl(info.control);
    submit_->setBusy(ticket_ ? state.isUpdating : state.isAddingTicket);
    // Comes last, so that render touches nothing on the page once onSaved_ has run.
    reactToOutcome();
}

void TicketFormPage::submit() {
    const AddTicketState &state = cubit_->state();
    // A second click while a save is running is ignored, so one form cannot send the same ticket
    // twice at a time.
    if (ticket_ ? state.isUpdating : state.isAddingTicket)
        return;
    messages_ = ticket_form::validate(state, values_);
    for (auto it = inputs_.cbegin(); it != inputs_.cend(); ++it) {
        const std::optional<QString> message =
            messages_.contains(it.key()) ? std::optional<QString>(messages_.value(it.key())) : std::nullopt;
        // Every text box and drop-down is set on each attempt, and an empty message clears the one
        // left from the attempt before.
        if (auto *text = dynamic_cast<CrmTextInput *>(it.value()))
            text->setMessage(message);
        else if (auto *select = dynamic_cast<CrmSelectInput *>(it.value()))
            select->setMessage(message);
    }
    if (!messages_.isEmpty())
        return;
    if (!ticket_) {
        // The call returns without waiting for the result, which comes back as a state change and
        // is picked up by reactToOutcome.
        runDetached(cubit_->addTicket(ticket_form::createBody(state, values_)));
        return;
    }
    // An update is addressed by id, so without one the page says so and sends nothing.
    if (!ticket_->id()) {
        crm_page::showBar(this, QStringLiteral("This ticket has no ID and cannot be updated"), false);
        return;
    }
    // Cleared fields travel as a list of keys beside the body, and both are moved into the call
    // since update is not used again.
    ticket_form::Update update = ticket_form::updateOf(state, before_, values_);
    runDetached(cubit_->updateTicket(*ticket_->id(), std::move(update.body), std::move(update.clearedKeys)));
}

// Only the end of a submission this page saw start counts.
void TicketFormPage::reactToOutcome() {
    const AddTicketState &state = cubit_->state();
    const bool busy = ticket_ ? state.isUpdating : state.isAddingTicket;
    // True only on the step from busy to idle. Over three renders with busy false, true, false it
    // holds on the third alone, so an old result left in the state is not reported.
    const bool finished = wasBusy_ && !busy;
    // Stored before the callbacks run, so a render they set off does not report the same save
    // twice.
    wasBusy_ = busy;
    if (!finished)
        return;
    const bool saved = ticket_ ? state.editTicketSuccess : state.addTicketSuccess;
    if (saved) {
        crm_page::showBar(this, ticketSavedText(ticket_.has_value()), true);
        // The callback is the last thing done after a save, with the bar already shown, so it is
        // free to replace the page.
        if (onSaved_)
            onSaved_();
        return;
    }
    const QString error = ticket_ ? state.errorMessage : state.addTicketError;
    // A failure without a text shows no bar. The form stays open with its values, ready for
    // another try.
    if (!error.isEmpty())
        crm_page::showBar(this, error, false);
}
