#include "Features/crm_features/tickets_features/presentation/desktop/windows_ticket_pages.h"

#include "Features/crm_features/shared/presentation/crm_buttons.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/tickets_features/logic/ticket_display.h"
#include "Features/crm_features/tickets_features/presentation/desktop/ticket_look.h"
#include "Features/layout/presentation/workspace_look.h"
#include "core/theme/active_theme.h"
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

namespace {

using ticket_form::Control;

WorkspaceLook ticketPageLook() { return WorkspaceLook::of(ActiveTheme::of()); }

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

QString ticketSelectionText(const std::optional<QString> &selection) {
    return selection ? *selection : QStringLiteral("∅");
}

QLabel *ticketPageText(const QString &text, const QColor &colour, int size, bool bold, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: %2px; %3 }")
                             .arg(colour.name())
                             .arg(size)
                             .arg(bold ? QStringLiteral("font-weight: 700;") : QString()));
    crm_page::alignToStart(label);
    return label;
}

} // namespace

TicketFormPage::TicketFormPage(std::optional<Ticket> ticket, std::function<void()> onClose,
                               std::function<void()> onSaved, QWidget *parent, bool compact)
    : QWidget(parent), ticket_(std::move(ticket)), compact_(compact), onClose_(std::move(onClose)),
      onSaved_(std::move(onSaved)), cubit_(new AddTicketCubit(this)) {
    setObjectName(ticket_ ? QStringLiteral("WindowsEditTicketPage") : QStringLiteral("WindowsAddTicketPage"));
    if (ticket_)
        values_ = ticket_form::valuesOf(*ticket_);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (!compact_)
        column->addWidget(buildHeader());
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("ticketFormScroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll_->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);
    column->addWidget(buildFooter());

    auto *effect = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", this);
    fade->setDuration(400);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(fade, &QPropertyAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);

    connect(cubit_, &CubitBase::stateChanged, this, &TicketFormPage::render);
    rebuildForm();
    cubit_->startFormLoads();
}

TicketFormPage::~TicketFormPage() { cubit_->close(); }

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
    subtitle->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);
    if (ticket_) {
        QLabel *badge = ticket_look::statusBadge(ticket_->statusName(), header, 15);
        badge->setObjectName(QStringLiteral("ticketStatusBadge"));
        row->addWidget(badge);
    }
    auto *close = new WindowsIconButton(CrmIcon::close, QStringLiteral("Close"), 36, std::nullopt, header);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QAbstractButton::clicked, this, [this] {
        if (onClose_)
            onClose_();
    });
    row->addWidget(close);
    return header;
}

QWidget *TicketFormPage::buildFooter() {
    auto *footer = new QWidget(this);
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(24, 12, 24, 20);
    row->setSpacing(12);
    if (compact_) {
        row->setContentsMargins(16, 8, 16, 16);
        submit_ = new CrmFilledButton(CrmIcon::save, QStringLiteral("Save"), footer);
        submit_->setAccent(ticket_look::amber);
        submit_->setObjectName(QStringLiteral("submitButton"));
        connect(submit_, &QAbstractButton::clicked, this, &TicketFormPage::submit);
        row->addWidget(submit_, 1);
        return footer;
    }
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
    if (ticket_->createdAt()) {
        auto *created = new QVBoxLayout;
        created->addWidget(ticketPageText(QStringLiteral("Created"), look.mutedText, 11, false, card), 0,
                           Qt::AlignRight);
        QLabel *date = ticketPageText(ticket_display::longDate(ticket_->createdAt()), look.text, 13, true, card);
        date->setObjectName(QStringLiteral("ticketCreatedText"));
        created->addWidget(date, 0, Qt::AlignRight);
        row->addLayout(created);
    }
    return card;
}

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
    const AddTicketState &state = cubit_->state();
    const std::optional<CrmIcon> icon =
        info.lines == 1 ? std::optional<CrmIcon>(CrmIcon::notes) : std::optional<CrmIcon>();
    auto *input = new CrmTextInput(ticket_form::fieldLabel(state.ticketFields, info),
                                   ticket_form::fieldRequired(state.ticketFields, info), icon, info.lines,
                                   CrmTextInput::Hint::plain, parent);
    input->setText(ticketTextSlot(values_, control));
    if (input->lineEdit())
        input->lineEdit()->setPlaceholderText(info.hint);
    if (input->textEdit())
        input->textEdit()->setPlaceholderText(info.hint);
    connect(input, &CrmTextInput::edited, this,
            [this, control](const QString &text) { ticketTextSlot(values_, control) = text; });
    return input;
}

QWidget *TicketFormPage::lookupControl(Control control, QWidget *parent) {
    const ticket_form::ControlInfo &info = ticket_form::controlInfo(control);
    const AddTicketState &state = cubit_->state();
    const QString label = ticket_form::fieldLabel(state.ticketFields, info);
    if (ticketLookupLoading(state, control)) {
        auto *holder = new QWidget(parent);
        holder->setObjectName(QStringLiteral("lookupLoading"));
        auto *column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(crmCaption(label, false, holder));
        auto *row = new QHBoxLayout;
        row->addWidget(crm_page::spinner(16, ticket_look::amber, holder));
        row->addWidget(ticketPageText(QStringLiteral("Loading..."), ticketPageLook().mutedText, 13, false, holder), 1);
        column->addLayout(row);
        return holder;
    }
    QList<record_form::Item> items;
    for (const CrmLookupItem &item : ticket_form::lookupItems(state, control))
        items << record_form::Item{Json(QString::number(item.id).toStdString()),
                                   item.name.isEmpty() ? QStringLiteral("Unknown") : item.name};
    const std::optional<QString> shown = ticket_form::shownSelection(state, control, values_);
    auto *input = new CrmSelectInput(label, false, std::nullopt, items,
                                     shown ? std::optional<Json>(Json(shown->toStdString())) : std::nullopt, parent);
    input->comboBox()->setPlaceholderText(info.hint);
    input->comboBox()->setEnabled(!items.isEmpty());
    connect(input, &CrmSelectInput::picked, this,
            [this, control](const Json &value) { ticket_form::selectionOf(values_, control) = json::text(value); });
    return input;
}

QWidget *TicketFormPage::ownerControl(QWidget *parent) {
    const AddTicketState &state = cubit_->state();
    if (state.isLoadingOwners)
        return lookupControl(Control::owner, parent);
    const ticket_form::ControlInfo &info = ticket_form::controlInfo(Control::owner);
    const QList<ticket_form::OwnerItem> owners = ticket_form::ownerItems(state.leadOwners);
    QList<record_form::Item> items;
    for (const ticket_form::OwnerItem &owner : owners)
        items << record_form::Item{Json(owner.value.toStdString()),
                                   owner.header ? owner.text : QStringLiteral("    ") + owner.text};
    const std::optional<QString> shown = ticket_form::shownSelection(state, Control::owner, values_);
    auto *input = new CrmSelectInput(ticket_form::fieldLabel(state.ticketFields, info), false, std::nullopt, items,
                                     shown ? std::optional<Json>(Json(shown->toStdString())) : std::nullopt, parent);
    QComboBox *combo = input->comboBox();
    combo->setPlaceholderText(info.hint);
    combo->setEnabled(!items.isEmpty());
    combo->setIconSize(QSize(16, 16));
    auto *model = qobject_cast<QStandardItemModel *>(combo->model());
    QFont headerFont = combo->font();
    if (headerFont.pixelSize() > 0)
        headerFont.setPixelSize(qMax(1, int(headerFont.pixelSize() * 0.9)));
    else
        headerFont.setPointSizeF(headerFont.pointSizeF() * 0.9);
    headerFont.setWeight(QFont::DemiBold);
    for (int i = 0; i < owners.size(); ++i) {
        const ticket_form::OwnerItem &owner = owners.at(i);
        if (owner.header) {
            if (QStandardItem *item = model ? model->item(i) : nullptr) {
                item->setFlags(item->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
                item->setForeground(ticket_look::amber);
                item->setFont(headerFont);
            }
            continue;
        }
        combo->setItemIcon(i, crmIconSet(owner.group ? CrmIcon::owner : CrmIcon::person, 16, ticketPageLook().mutedText,
                                         devicePixelRatioF()));
    }
    connect(input, &CrmSelectInput::picked, this, [this](const Json &value) {
        const QString key = json::text(value);
        if (key.isEmpty())
            return; // a header
        values_.ownerKey = key;
        ownerPicked_ = true;
    });
    return input;
}

QWidget *TicketFormPage::dueDateControl(QWidget *parent) {
    const ticket_form::ControlInfo &info = ticket_form::controlInfo(Control::dueDate);
    auto *input =
        new CrmDateInput(ticket_form::fieldLabel(cubit_->state().ticketFields, info), false, info.hint, parent);
    if (values_.dueDate)
        input->setText(ticket_display::longDate(*values_.dueDate));
    connect(input, &CrmDateInput::opened, this, &TicketFormPage::pickDueDate);
    return input;
}

void TicketFormPage::pickDueDate() {
    const QDate today = QDate::currentDate();
    const QDate first = ticket_ ? QDate(2020, 1, 1) : today;
    const QDate last(2100, 1, 1);
    const QDate initial = values_.dueDate.value_or(QDateTime::currentDateTime().addSecs(604800).date());
    QPointer<TicketFormPage> self(this);
    const std::optional<QDate> picked =
        datePicker_ ? datePicker_(this, std::clamp(initial, first, last), first, last) : std::nullopt;
    if (!self || !picked)
        return;
    values_.dueDate = *picked;
    if (auto *input = dynamic_cast<CrmDateInput *>(inputs_.value(Control::dueDate)))
        input->setText(ticket_display::longDate(*picked));
}

QString TicketFormPage::formSignature() const {
    const AddTicketState &state = cubit_->state();
    QStringList parts;
    for (const ticket_form::ControlInfo &info : ticket_form::controls())
        parts << ticket_form::fieldLabel(state.ticketFields, info) +
                     (ticket_form::fieldRequired(state.ticketFields, info) ? QStringLiteral("*") : QString()) +
                     (ticketLookupLoading(state, info.control) ? QStringLiteral("…") : QString()) +
                     ticketSelectionText(ticket_form::shownSelection(state, info.control, values_)) +
                     (ticket_form::findField(state.ticketFields, info.keys) ? QStringLiteral("+") : QString());
    for (const Control control : {Control::status, Control::priority, Control::severity, Control::category})
        for (const CrmLookupItem &item : ticket_form::lookupItems(state, control))
            parts << QString::number(item.id) + item.name;
    for (const ticket_form::OwnerItem &owner : ticket_form::ownerItems(state.leadOwners))
        parts << owner.value + owner.text;
    return parts.join(QChar(0x1F));
}

void TicketFormPage::rebuildForm() {
    const QString signature = formSignature();
    if (form_ && form_->property("signature").toString() == signature)
        return;
    const int scrolled = form_ ? scroll_->verticalScrollBar()->value() : 0;
    inputs_.clear();
    form_ = new QWidget;
    form_->setProperty("signature", signature);
    auto *column = new QVBoxLayout(form_);
    column->setContentsMargins(24, 4, 24, 16);
    column->setSpacing(16);
    if (ticket_ && !compact_)
        column->addWidget(buildIdCard(form_));
    auto place = [this](Control control, QWidget *widget) {
        inputs_.insert(control, widget);
        if (auto *text = dynamic_cast<CrmTextInput *>(widget))
            text->setMessage(messages_.contains(control) ? std::optional<QString>(messages_.value(control))
                                                         : std::nullopt);
        else if (auto *select = dynamic_cast<CrmSelectInput *>(widget))
            select->setMessage(messages_.contains(control) ? std::optional<QString>(messages_.value(control))
                                                           : std::nullopt);
        return widget;
    };
    auto pair = [](QVBoxLayout *body, QWidget *left, QWidget *right) {
        auto *row = new QHBoxLayout;
        row->setSpacing(16);
        row->addWidget(left, 1, Qt::AlignTop);
        row->addWidget(right, 1, Qt::AlignTop);
        body->addLayout(row);
    };
    if (compact_) {
        column->setContentsMargins(16, 12, 16, 8);
        arrangeCompact(column, [this, place](Control control) {
            if (control == Control::owner)
                return place(control, ownerControl(form_));
            if (control == Control::dueDate)
                return place(control, dueDateControl(form_));
            const bool text = control == Control::name || control == Control::description ||
                              control == Control::resolution || control == Control::notes;
            return place(control, text ? textControl(control, form_) : lookupControl(control, form_));
        });
        scroll_->setWidget(form_);
        scroll_->verticalScrollBar()->setValue(scrolled);
        return;
    }
    QVBoxLayout *body = nullptr;
    column->addWidget(section(QStringLiteral("Basic Information"), CrmIcon::notes, form_, &body));
    body->addWidget(place(Control::name, textControl(Control::name, form_)));
    body->addWidget(place(Control::description, textControl(Control::description, form_)));
    column->addWidget(section(QStringLiteral("Classification"), CrmIcon::classification, form_, &body));
    pair(body, place(Control::status, lookupControl(Control::status, form_)),
         place(Control::priority, lookupControl(Control::priority, form_)));
    pair(body, place(Control::severity, lookupControl(Control::severity, form_)),
         place(Control::category, lookupControl(Control::category, form_)));
    column->addWidget(section(QStringLiteral("Assignment"), CrmIcon::owner, form_, &body));
    pair(body, place(Control::owner, ownerControl(form_)), place(Control::dueDate, dueDateControl(form_)));
    column->addWidget(section(QStringLiteral("Additional Details"), CrmIcon::generic, form_, &body));
    body->addWidget(place(Control::resolution, textControl(Control::resolution, form_)));
    body->addWidget(place(Control::notes, textControl(Control::notes, form_)));
    column->addStretch(1);
    scroll_->setWidget(form_);
    scroll_->verticalScrollBar()->setValue(scrolled);
}

void TicketFormPage::arrangeCompact(QVBoxLayout *column, const std::function<QWidget *(Control)> &control) {
    struct CompactSection {
        QString title;
        CrmIcon icon;
        QList<Control> controls;
    };
    const QList<CompactSection> sections{
        {QStringLiteral("Basic Information"), CrmIcon::notes, {Control::name, Control::dueDate, Control::description}},
        {QStringLiteral("Resolution Details"), CrmIcon::notes, {Control::resolution, Control::notes}},
        {QStringLiteral("Ticket Classification"),
         CrmIcon::classification,
         {Control::priority, Control::status, Control::severity, Control::category}},
        {QStringLiteral("Ownership"), CrmIcon::owner, {Control::owner}}};
    for (const auto &[title, icon, controls] : sections) {
        QVBoxLayout *body = nullptr;
        column->addWidget(section(title, icon, form_, &body));
        // Only the fields the server describes, when it describes any.
        const QList<TicketFieldMeta> &described = cubit_->state().ticketFields;
        for (const Control each : controls)
            if (described.isEmpty() ||
                ticket_form::findField(described, ticket_form::controlInfo(each).keys).has_value())
                body->addWidget(control(each));
    }
    column->addStretch(1);
}

void TicketFormPage::render() {
    const AddTicketState &state = cubit_->state();
    // The ticket's own owner, found in the look-up once it arrives, unless the agent picked one already.
    if (ticket_ && !ownerPicked_ && state.leadOwners)
        if (const std::optional<QString> resolved = ticket_form::resolveOwnerKey(*ticket_, state.leadOwners))
            values_.ownerKey = resolved;
    rebuildForm();
    submit_->setBusy(ticket_ ? state.isUpdating : state.isAddingTicket);
    reactToOutcome();
}

void TicketFormPage::submit() {
    const AddTicketState &state = cubit_->state();
    if (ticket_ ? state.isUpdating : state.isAddingTicket)
        return;
    messages_ = ticket_form::validate(state, values_);
    for (auto it = inputs_.cbegin(); it != inputs_.cend(); ++it) {
        const std::optional<QString> message =
            messages_.contains(it.key()) ? std::optional<QString>(messages_.value(it.key())) : std::nullopt;
        if (auto *text = dynamic_cast<CrmTextInput *>(it.value()))
            text->setMessage(message);
        else if (auto *select = dynamic_cast<CrmSelectInput *>(it.value()))
            select->setMessage(message);
    }
    if (!messages_.isEmpty())
        return;
    if (!ticket_) {
        runDetached(cubit_->addTicket(ticket_form::createBody(state, values_)));
        return;
    }
    if (!ticket_->id()) {
        crm_page::showBar(this, QStringLiteral("This ticket has no ID and cannot be updated"), false);
        return;
    }
    ticket_form::Update update = ticket_form::updateOf(state, *ticket_, values_);
    runDetached(cubit_->updateTicket(*ticket_->id(), std::move(update.body), std::move(update.clearedKeys)));
}

// Only the end of a submission this page saw start counts.
void TicketFormPage::reactToOutcome() {
    const AddTicketState &state = cubit_->state();
    const bool busy = ticket_ ? state.isUpdating : state.isAddingTicket;
    const bool finished = wasBusy_ && !busy;
    wasBusy_ = busy;
    if (!finished)
        return;
    const bool saved = ticket_ ? state.editTicketSuccess : state.addTicketSuccess;
    if (saved) {
        crm_page::showBar(this,
                          ticket_ ? QStringLiteral("Ticket updated successfully!")
                                  : QStringLiteral("Ticket created successfully!"),
                          true);
        if (onSaved_)
            onSaved_();
        return;
    }
    const QString error = ticket_ ? state.errorMessage : state.addTicketError;
    if (!error.isEmpty())
        crm_page::showBar(this, error, false);
}
