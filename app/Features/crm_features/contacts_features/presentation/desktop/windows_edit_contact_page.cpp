/*
 * Edits one stored contact in a page driven by an AddContactCubit: its state changes run render(),
 * which shows a loading view, an error view with Retry, or the form. Typed values go straight from
 * the inputs into form_, so the inputs are disposable and rebuildForm() recreates them when a
 * section flips, the column count changes, a custom select is picked or Update is pressed. Update
 * validates form_, starts the write without waiting, and render() later reads the result from the
 * state. form_ is filled from the fetched contact before its inputs are built. editContact() puts
 * the same page in a side panel.
 */
#include "Features/crm_features/contacts_features/presentation/desktop/windows_edit_contact_page.h"

#include "Features/crm_features/contacts_features/presentation/desktop/windows_contacts_view.h"
#include "Features/crm_features/shared/data/crm_repo_support.h"
#include "Features/crm_features/shared/logic/crm_phone_visibility.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/shared/presentation/late_writes.h"
#include "Features/layout/presentation/workspace_look.h"
#include "core/theme/active_theme.h"
#include "core/utils/run_detached.h"
#include "core/widgets/side_panel_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using edit_contact::FixedField;
using edit_contact::FixedKind;

// How the page's update ended; none while it runs.
std::optional<crm_section::WriteOutcome> updateOutcome(const AddContactState &state) {
    if (state.isUpdatingContact)
        return std::nullopt;
    // A failure without a text of its own gets the generic one, so the message bar is not left
    // blank.
    return crm_section::endedWrite(state.updateContactSuccess, QStringLiteral("Contact updated successfully!"),
                                   state.updateContactError.isEmpty() ? crm::unknownErrorText
                                                                      : state.updateContactError);
}

// One lookup still running is enough to hold back the form. The fetch of the contact itself is not
// counted here; render() tests it separately.
bool editLoading(const AddContactState &state) {
    return state.isLoadingStatuses || state.isLoadingSource || state.isLoadingLanguages || state.isLoadingCountries ||
           state.isLoadingOwners || state.isLoadingContactFields;
}

// The kind is tested before the key, so an email or phone field keeps its icon whatever its key
// is. After that the order of tests decides: a key such as "first_name" contains "name" and gets
// the person icon.
CrmIcon fixedIcon(const FixedField &field) {
    switch (field.kind) {
    case FixedKind::email:
        return CrmIcon::mail;
    case FixedKind::phone:
        return CrmIcon::phone;
    default:
        break;
    }
    if (field.key.contains(QLatin1String("name")))
        return CrmIcon::person;
    if (field.key == QLatin1String("fax"))
        return CrmIcon::phone;
    if (field.key == QLatin1String("job_title") || field.key == QLatin1String("department"))
        return CrmIcon::work;
    // Any text key not matched above ends here, so a new field that is not part of an address
    // needs its own test before this line.
    return CrmIcon::place;
}

CrmIcon selectIcon(const QString &key) {
    if (key == QLatin1String("contact_status_id"))
        return CrmIcon::status;
    if (key == QLatin1String("contact_source_id"))
        return CrmIcon::source;
    if (key == QLatin1String("language_id"))
        return CrmIcon::language;
    if (key == QLatin1String("country_id"))
        return CrmIcon::region;
    if (key == QLatin1String("force_assigned"))
        return CrmIcon::owner;
    return CrmIcon::generic;
}

// A section's title row; a click flips the section.
class SectionTitle : public QWidget {
public:
    // The title draws its chevron once, from the expanded value given here, and does not turn it
    // on a click. The toggle callback has to build a new title, which rebuildForm() does.
    SectionTitle(const QString &title, bool expanded, std::function<void()> toggle, QWidget *parent)
        : QWidget(parent), toggle_(std::move(toggle)) {
        setCursor(Qt::PointingHandCursor);
        const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of());
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        auto *label = new QLabel(title, this);
        label->setTextFormat(Qt::PlainText); // panel titles come from the server's form
        label->setStyleSheet(
            QStringLiteral("QLabel { color: %1; font-size: 15px; font-weight: 600; }").arg(look.text.name()));
        auto *chevron = new QLabel(this);
        const QPixmap arrow = crmIcon(CrmIcon::chevronDown, 18, look.mutedText, devicePixelRatioF());
        chevron->setPixmap(expanded ? arrow.transformed(QTransform().rotate(180)) : arrow);
        crm_page::alignToStart(label);
        row->addWidget(label, 1);
        row->addWidget(chevron);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override {
        // The release must fall inside the row, so a press can be cancelled by dragging away. The
        // toggle waits for the event loop because it rebuilds the form and thereby deletes this
        // very title, which must not happen inside its own event handler.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            QTimer::singleShot(0, toggle_);
    }

private:
    std::function<void()> toggle_;
};

} // namespace

WindowsEditContactPage::WindowsEditContactPage(Contact contact, std::function<void()> onClose,
                                               std::function<void()> onSaved, QWidget *parent)
    : QWidget(parent), contact_(std::move(contact)), onClose_(std::move(onClose)), onSaved_(std::move(onSaved)),
      cubit_(new AddContactCubit(this)), lateWrites_(new crm_section::LateWrites(this)),
      stack_(new QStackedLayout(this)) {
    setObjectName(QStringLiteral("WindowsEditContactPage"));
    // Only work, address and assistant start closed. A key absent from this map counts as open
    // wherever it is read.
    expanded_ = {{QStringLiteral("basic"), true},      {QStringLiteral("contact"), true},
                 {QStringLiteral("work"), false},      {QStringLiteral("address"), false},
                 {QStringLiteral("assistant"), false}, {QStringLiteral("classification"), true},
                 {QStringLiteral("custom"), true}};
    // Connected before the fetches start, so that a state change made by any of them already
    // reaches render().
    connect(cubit_, &CubitBase::stateChanged, this, &WindowsEditContactPage::render);
    AddContactCubit *cubit = cubit_;
    // Both callbacks capture only the record name and the cubit pointer, not the page, so neither
    // reads the page's members.
    lateWrites_->follow(
        cubit, [record = contactRecordName(contact_.id())] { return record; },
        [cubit] { return updateOutcome(cubit->state()); });
    runDetached(cubit_->fetchContactFields());
    // Without an id nothing is fetched, and render() ends in the error view that says so.
    if (const auto id = contact_.id())
        runDetached(cubit_->fetchContact(*id));
    runDetached(cubit_->fetchContactStatuses());
    runDetached(cubit_->fetchContactSource());
    runDetached(cubit_->fetchLeadLanguages());
    runDetached(cubit_->fetchCountries());
    runDetached(cubit_->fetchLeadOwners());
    // The first view is put up here directly, without relying on a fetch to change the state.
    render();
}

// An id of 42 gives "Contact #42"; no id gives "Add New Contact".
QString contactRecordName(std::optional<int64_t> id) {
    return id ? QStringLiteral("Contact #") + QString::number(*id) : QStringLiteral("Add New Contact");
}

// The destructor body runs before QObject deletes the children, so lateWrites_ and cubit_, both
// owned by this page, still exist for this call.
WindowsEditContactPage::~WindowsEditContactPage() { lateWrites_->handOverOrClose(); }

void WindowsEditContactPage::reportLateWritesTo(QWidget *section, std::function<void()> reload) {
    lateWrites_->reportTo(section, std::move(reload));
}

// There are changes when the update body would carry something. In the loading and error views the
// answer is false, whatever form_ holds.
bool WindowsEditContactPage::isChanged() const { return shown_ == Shown::form && !form_.updateBody().empty(); }

void WindowsEditContactPage::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // Only crossing twoColumnWidth rebuilds the form, not every resize; a width exactly equal to
    // it still means one column. formPage_ is null in the other views, which have no columns.
    if (formPage_ && (width() > twoColumnWidth ? 2 : 1) != builtColumns_)
        rebuildForm();
}

// Swaps the single view in the stack, which takes ownership of the new one. Old views go through
// deleteLater() because the call may come from a signal of one of their own buttons, such as
// Retry.
void WindowsEditContactPage::replaceShown(QWidget *view, Shown shown) {
    while (stack_->count() > 0) {
        QWidget *old = stack_->widget(0);
        stack_->removeWidget(old);
        old->deleteLater();
    }
    // These point into the view just removed. render() and rebuildForm() test update_ and scroll_
    // for null, so they must not be left dangling.
    formPage_ = nullptr;
    scroll_ = nullptr;
    update_ = nullptr;
    stack_->addWidget(view);
    stack_->setCurrentWidget(view);
    shown_ = shown;
}

// Runs on every state change, so each step must bear repetition. The views are tried in order by
// early return: loading wins over error, and error over the form.
void WindowsEditContactPage::render() {
    const AddContactState &state = cubit_->state();
    form_.setState(state, crmShouldShowPhones());
    const std::optional<int64_t> id = contact_.id();
    // The form shows the stored contact as fetched, not the list row, which may be stale or partial.
    const bool contactReady = id && cubit_->hasContact(*id) && state.contactData;
    // Done once only: a later state change must not overwrite what the user has typed since.
    if (contactReady && !form_.initialized())
        form_.initializeFrom(*state.contactData);
    // Repeated on each render because the field list and the contact are fetched independently and
    // may arrive in either order.
    if (form_.initialized())
        form_.prefillCustomFields();
    if (editLoading(state) || state.isLoadingContact) {
        // A loading view already up is kept, as several fetches report one after another.
        if (shown_ != Shown::loading)
            replaceShown(crm_page::loadingView(QStringLiteral("Loading form data..."), this), Shown::loading);
        return;
    }
    if (!contactReady) {
        // Without the stored contact there is nothing to edit against: say so and offer Retry.
        const QString detail = !id                             ? QStringLiteral("The contact has no id.")
                               : !state.contactError.isEmpty() ? state.contactError
                                                               : crm::unknownErrorText;
        // Rebuilt only when another view was up or the wording differs, so unrelated state changes
        // leave the Retry button in place.
        if (shown_ != Shown::failed || failedDetail_ != detail) {
            QPointer<WindowsEditContactPage> self(this);
            replaceShown(crm_page::errorView(
                             QStringLiteral("Failed to load contact data"), detail,
                             [self, id] {
                                 // The callback may outlive the page, hence the guarded pointer.
                                 // Without an id Retry has nothing to fetch and does nothing.
                                 if (self && id)
                                     runDetached(self->cubit_->fetchContact(*id));
                             },
                             this),
                         Shown::failed);
            failedDetail_ = detail;
        }
        return;
    }
    // The frame of the form is built once; later renders keep it, and rebuildForm() replaces only
    // what lies in the scroll area, so the header and its Update button stay.
    if (shown_ != Shown::form) {
        auto *page = new QWidget(this);
        replaceShown(page, Shown::form);
        // Set after replaceShown(), which nulls formPage_, scroll_ and update_. buildHeader()
        // below then sets update_ again.
        formPage_ = page;
        auto *column = new QVBoxLayout(formPage_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(buildHeader());
        scroll_ = new QScrollArea(formPage_);
        scroll_->setWidgetResizable(true);
        scroll_->setFrameShape(QFrame::NoFrame);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->viewport()->setAutoFillBackground(false);
        column->addWidget(scroll_, 1);
        rebuildForm();
    }
    if (update_)
        update_->setBusy(state.isUpdatingContact, QStringLiteral("Updating..."));

    // One-shot outcomes: only the end of an update that this page saw start counts.
    const bool finished = wasUpdating_ && !state.isUpdatingContact;
    // Stored before the return and before any callback, so each update is reported once: running
    // then ended gives finished, and the next render finds wasUpdating_ already false.
    wasUpdating_ = state.isUpdatingContact;
    if (!finished)
        return;
    const std::optional<crm_section::WriteOutcome> outcome = updateOutcome(state);
    crm_page::showBar(this, outcome->text, outcome->saved);
    // Comes last because the callback may close the page, as it does in the side panel. After a
    // failure the page stays open with form_ as it was.
    if (outcome->saved && onSaved_)
        onSaved_();
}

QWidget *WindowsEditContactPage::buildHeader() {
    const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of());
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("editContactHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(24, 20, 24, 12);
    row->setSpacing(14);
    auto *back = new WindowsIconButton(CrmIcon::back, QStringLiteral("Back to Contacts"), 40, std::nullopt, header);
    back->setObjectName(QStringLiteral("backButton"));
    connect(back, &QAbstractButton::clicked, this, [this] {
        if (onClose_)
            onClose_();
    });
    row->addWidget(back);
    row->addWidget(crm_page::iconBadge(CrmIcon::edit, crm_colors::green, 44, header));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    auto *title = new QLabel(QStringLiteral("Edit Contact"), header);
    title->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 20px; font-weight: 700; }").arg(look.text.name()));
    // An id of 42 shows as "#42". The form is reached only with an id, so the empty branch just
    // keeps the dereference guarded.
    auto *chip =
        new QLabel(QStringLiteral("#") + (contact_.id() ? QString::number(*contact_.id()) : QString()), header);
    chip->setObjectName(QStringLiteral("idChip"));
    chip->setStyleSheet(QStringLiteral("QLabel { color: #10B981; background: rgba(16,185,129,0.15); border-radius: 8px;"
                                       " padding: 2px 8px; font-weight: 600; }"));
    titleRow->addWidget(title);
    titleRow->addWidget(chip);
    titleRow->addStretch(1);
    // Taken from the contact handed to the page, not from the fetched one or from edits in
    // progress. Trimming removes the joining space when either name is missing.
    const QString name =
        (contact_.firstName().value_or(QString()) + QLatin1Char(' ') + contact_.lastName().value_or(QString()))
            .trimmed();
    auto *subtitle = new QLabel(name, header);
    crm_page::alignToStart(subtitle);
    subtitle->setObjectName(QStringLiteral("contactName"));
    // The name is data, so any markup in it must show as typed.
    subtitle->setTextFormat(Qt::PlainText);
    subtitle->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 13px; }").arg(look.mutedText.name()));
    titles->addLayout(titleRow);
    titles->addWidget(subtitle);
    row->addLayout(titles, 1);
    QPushButton *cancel = crm_page::textButton(QStringLiteral("Cancel"), header);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (onClose_)
            onClose_();
    });
    row->addWidget(cancel);
    // Kept in a member so that render() can mark the button busy while the update runs.
    update_ = new CrmFilledButton(CrmIcon::check, QStringLiteral("Update Contact"), header);
    update_->setObjectName(QStringLiteral("updateButton"));
    connect(update_, &QAbstractButton::clicked, this, &WindowsEditContactPage::updateContact);
    row->addWidget(update_);
    return header;
}

// Recreates all sections from form_, expanded_ and messages_. Nothing typed is lost, since every
// input writes its edits to form_ at once. Without a scroll area, as in the loading and error
// views, it does nothing.
void WindowsEditContactPage::rebuildForm() {
    if (!scroll_)
        return;
    // Read before the old content goes and set again at the end, so that flipping a section need
    // not send the user back to the top. The scroll bar clamps the value to its range.
    const int scrolled = scroll_->verticalScrollBar()->value();
    // The stored pointers belong to inputs that setWidget() below deletes.
    inputs_.clear();
    builtColumns_ = width() > twoColumnWidth ? 2 : 1;
    QHash<QString, QWidget *> cards;
    for (const edit_contact::FixedSection &section : edit_contact::fixedSections())
        cards.insert(section.key, buildSection(section));
    if (!form_.customFields().isEmpty())
        cards.insert(QStringLiteral("custom"), buildCustomSection());
    // Cards are placed only through these lists, so a new section key must be added to both the
    // two-column and the one-column order.
    const QList<QStringList> order =
        builtColumns_ == 2
            ? QList<QStringList>{{"basic", "work", "assistant"}, {"contact", "address", "classification", "custom"}}
            : QList<QStringList>{{"basic", "contact", "work", "address", "assistant", "classification", "custom"}};
    auto *content = new QWidget;
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(24, 12, 24, 24);
    row->setSpacing(20);
    columns_.clear();
    for (const QStringList &keys : order) {
        auto *stack = new QVBoxLayout;
        stack->setSpacing(20);
        QStringList shown;
        for (const QString &key : keys) {
            // A null card covers both a key never inserted and a section with no visible fields;
            // columns_ then leaves the key out too.
            if (QWidget *card = cards.value(key)) {
                stack->addWidget(card);
                shown << key;
            }
        }
        stack->addStretch(1);
        row->addLayout(stack, 1);
        columns_ << shown;
    }
    // The scroll area takes ownership and deletes its previous content at once, inputs included.
    // Code running in a signal of one of those inputs must therefore defer the rebuild.
    scroll_->setWidget(content);
    scroll_->verticalScrollBar()->setValue(scrolled);
}

QWidget *WindowsEditContactPage::sectionCard(const QString &key, const QString &title, const QList<QWidget *> &rows) {
    const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of());
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("section:") + key);
    card->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
            .arg(card->objectName(), look.panel.name(QColor::HexArgb), look.border.name(QColor::HexArgb)));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(18, 16, 18, 18);
    column->setSpacing(12);
    const bool expanded = expanded_.value(key, true);
    QPointer<WindowsEditContactPage> self(this);
    column->addWidget(new SectionTitle(
        title, expanded,
        [self, key] {
            if (!self)
                return;
            // The flag lives in the page, not in the card, so it survives the rebuild that
            // replaces the card.
            self->expanded_[key] = !self->expanded_.value(key, true);
            self->rebuildForm();
        },
        card));
    for (QWidget *row : rows) {
        // setParent() hides a widget, so visibility is set after it. Rows of a closed section are
        // still built and merely hidden, and their inputs stay in inputs_.
        row->setParent(card);
        row->setVisible(expanded);
        column->addWidget(row);
    }
    return card;
}

QWidget *WindowsEditContactPage::buildSection(const edit_contact::FixedSection &section) {
    QList<QWidget *> rows;
    for (const edit_contact::FixedRow &fixedRow : section.rows) {
        QList<const FixedField *> shown;
        // The second field of a row is optional, hence the null test. When only one of the pair is
        // to be shown, it takes the full width. The pointers refer into the section passed in,
        // with no copies made.
        for (const FixedField *field : {&fixedRow.first, fixedRow.second ? &*fixedRow.second : nullptr})
            if (field && form_.shouldShowField(field->key, field->builtInLabel))
                shown << field;
        if (shown.isEmpty())
            continue;
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(16);
        for (const FixedField *field : shown)
            line->addWidget(buildFixedInput(*field, row), 1, Qt::AlignTop);
        rows << row;
    }
    if (rows.isEmpty())
        return nullptr; // a section none of whose fields shows is not drawn
    return sectionCard(section.key, section.title, rows);
}

// messages_ is replaced only when Update is pressed, so a rebuild in between, such as flipping a
// section, brings the same message back. Custom fields are looked up with a "custom:" prefix.
std::optional<QString> WindowsEditContactPage::messageFor(const QString &key) const {
    return messages_.contains(key) ? std::optional<QString>(messages_.value(key)) : std::nullopt;
}

QWidget *WindowsEditContactPage::buildFixedInput(const FixedField &field, QWidget *parent) {
    const QString key = field.key;
    const QString label = form_.labelForField(key, field.builtInLabel);
    // The mark follows the same required test the field is validated by.
    const bool required = form_.isFieldRequired(key);
    QPointer<WindowsEditContactPage> self(this);
    QWidget *input = nullptr;
    if (field.kind == FixedKind::select) {
        const auto shown = form_.shownSelection(key);
        // Selects carry no required mark; they are still validated.
        auto *select = new CrmSelectInput(label, false, selectIcon(key), form_.intDropdownItems(key),
                                          shown ? std::optional<Json>(Json(*shown)) : std::nullopt, parent);
        select->setMessage(messageFor(key));
        connect(select, &CrmSelectInput::picked, this, [self, key](const Json &value) {
            // Only integer values are taken as a selection; any other picked value leaves form_
            // unchanged.
            if (self && value.is_number_integer())
                self->form_.select(key, value.get<int64_t>());
        });
        input = select;
    } else if (field.kind == FixedKind::date) {
        auto *date = new CrmDateInput(label, false, QStringLiteral("Select date"), parent);
        if (const auto birth = form_.birthDate())
            date->setText(edit_contact::displayDate(*birth));
        connect(date, &CrmDateInput::opened, this, [self, date] {
            if (!self)
                return;
            // The form may be rebuilt, or the page closed, while the picker is open, so both the
            // input and the page are held by guarded pointers and tested afterwards.
            QPointer<CrmDateInput> guard(date);
            // The picker opens on the stored birth date, or on today when there is none, and is
            // given the range from 1 January 1900 to today.
            const QDate initial = self->form_.birthDate().value_or(QDate::currentDate());
            const auto picked = self->datePicker_(self, initial, QDate(1900, 1, 1), QDate::currentDate());
            if (!self || !picked || !picked->isValid())
                return;
            // Stored first: if the input has been replaced meanwhile, the date is still kept and
            // the next rebuild shows it.
            self->form_.setBirthDate(*picked);
            if (guard)
                guard->setText(edit_contact::displayDate(*picked));
        });
        input = date;
    } else {
        using Hint = CrmTextInput::Hint;
        // Multiline fields get two lines and no icon; the other text fields get one line and an
        // icon from fixedIcon().
        const bool block = field.kind == FixedKind::multiline;
        const Hint hint = field.kind == FixedKind::email   ? Hint::email
                          : field.kind == FixedKind::phone ? Hint::phone
                                                           : Hint::plain;
        auto *text = new CrmTextInput(label, required, block ? std::nullopt : std::optional<CrmIcon>(fixedIcon(field)),
                                      block ? 2 : 1, hint, parent);
        // Filled before the connection below is made, so setting the stored text cannot write back
        // into form_.
        text->setText(form_.text(key));
        text->setMessage(messageFor(key));
        connect(text, &CrmTextInput::edited, this, [self, key](const QString &value) {
            if (self)
                self->form_.setText(key, value);
        });
        input = text;
    }
    input->setObjectName(QStringLiteral("input:") + key);
    inputs_.insert(key, input);
    return input;
}

// Called only when there are custom fields, so the card is not empty. The inputs are made without
// a parent and adopted by sectionCard().
QWidget *WindowsEditContactPage::buildCustomSection() {
    QList<QWidget *> rows;
    for (const record_form::Field &field : form_.customFields())
        rows << buildCustomInput(field, nullptr);
    return sectionCard(QStringLiteral("custom"), QStringLiteral("Custom Fields"), rows);
}

QWidget *WindowsEditContactPage::buildCustomInput(const record_form::Field &field, QWidget *parent) {
    const QString key = field.key;
    const QString label = form_.customLabel(field);
    const std::optional<QString> message = messageFor(QStringLiteral("custom:") + key);
    QPointer<WindowsEditContactPage> self(this);
    QWidget *input = nullptr;
    // Every kind other than "select" becomes a text input, differing only in hint and height, so
    // an unknown kind can still be edited as plain text.
    if (field.kind == QLatin1String("select")) {
        auto *select = new CrmSelectInput(label, false, std::nullopt, form_.customItems(field),
                                          form_.customShownValue(field), parent);
        select->setMessage(message);
        connect(select, &CrmSelectInput::picked, this, [self, key](const Json &value) {
            if (!self)
                return;
            self->form_.selectCustom(key, value);
            // Deferred because the rebuild deletes the select whose signal is still being handled.
            QTimer::singleShot(0, self, [self] { // dependent selects offer their choices anew
                if (self)
                    self->rebuildForm();
            });
        });
        input = select;
    } else {
        using Hint = CrmTextInput::Hint;
        const bool numeric = field.kind == QLatin1String("number") || field.kind == QLatin1String("integer");
        const Hint hint = numeric ? Hint::numeric : field.kind == QLatin1String("email") ? Hint::email : Hint::plain;
        const bool block = field.kind == QLatin1String("textarea");
        auto *text = new CrmTextInput(label, field.required, std::nullopt, block ? 3 : 1, hint, parent);
        text->setText(form_.customText(key));
        text->setMessage(message);
        connect(text, &CrmTextInput::edited, this, [self, key](const QString &value) {
            if (self)
                self->form_.setCustomText(key, value);
        });
        input = text;
    }
    input->setObjectName(QStringLiteral("custom:") + key);
    // The prefix keeps a custom field apart from a fixed one with the same key: "fax" and
    // "custom:fax" can both be present.
    inputs_.insert(QStringLiteral("custom:") + key, input);
    return input;
}

void WindowsEditContactPage::updateContact() {
    const std::optional<int64_t> id = contact_.id();
    // A second press while an update runs is ignored, so two writes from this page do not overlap.
    if (!id || cubit_->state().isUpdatingContact)
        return;
    messages_ = form_.validate();
    // Runs even when validation passes, so that messages from an earlier attempt disappear. It
    // need not be deferred: the Update button sits in the header, outside the content being
    // replaced.
    rebuildForm();
    if (!messages_.isEmpty())
        return;
    // Not awaited: the end arrives as a state change, and render() reports it.
    runDetached(cubit_->updateContactWithData(*id, form_.updateBody()));
}

// The contact is taken by value, so the coroutine owns it. Without the contacts.update permission
// it ends before anything opens.
QCoro::Task<void> editContact(QWidget *context, Contact contact) {
    if (!crm_page::hasPermission(context, QStringLiteral("contacts.update")))
        co_return;
    // The close callback is needed to construct the form, before there is a form to point at, so
    // it shares this holder and the pointer is filled in afterwards. If the form is gone by then,
    // closing does nothing.
    auto page = std::make_shared<QPointer<QWidget>>();
    auto closePanel = [page] {
        if (WindowsSidePanelDialog *panel = *page ? WindowsSidePanelDialog::of(*page) : nullptr)
            panel->pop();
    };
    // The same callback serves as close and saved, so a successful update closes the panel too.
    auto *form = new WindowsEditContactPage(std::move(contact), closePanel, closePanel);
    *page = form;
    // A QCoro task starts running when called, so the panel is opened here while the await is left
    // until the end. That leaves room to hook up the closing question once the form is in its
    // panel.
    QCoro::Task<std::any> shown = showWindowsSidePanelDialog(form, context, 700, false);
    // A changed contact asks before a backdrop click closes the panel; a save still running then reports over what
    // the panel lay on.
    if (*page)
        form->reportLateWritesTo(crm_section::askBeforePanelCloses(form, &WindowsContactsView::questionBeforeLeaving),
                                 nullptr);
    // Waits for the panel's task to end; its result is not used.
    co_await std::move(shown);
}
