/*
 * Lets an agent pick a lead: a form field that looks like an input but is a button, and a modal
 * dialog with a search box and a list of results. Neither does any searching. The field reports a
 * click through opened, and the dialog sends its search text out through searchEdited, then draws
 * whatever lead state the cubit reports back. A picked lead leaves through chosen just before the
 * dialog accepts. The rows in list_ and the leads in shown_ are matched by position, so they must
 * be filled together and in the same order.
 */
#include "Features/crm_features/call_logs_features/presentation/desktop/lead_picker.h"

#include "Features/crm_features/call_logs_features/logic/add_call_log_cubit.h"
#include "Features/crm_features/call_logs_features/logic/call_log_form.h"
#include "Features/crm_features/shared/presentation/crm_buttons.h"
#include "Features/crm_features/shared/presentation/crm_form_inputs.h"
#include "Features/crm_features/shared/presentation/crm_list_parts.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/layout/presentation/workspace_look.h"
#include "core/theme/active_theme.h"
#include "core/widgets/left_to_right.h"
#include "core/widgets/modal_barrier.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

WorkspaceLook pickerLook() { return WorkspaceLook::of(ActiveTheme::of()); }

// A lead without a display name gets "?" in its square and an empty title; one without an e-mail
// gets no second line, so rows can differ in height.
QWidget *leadRow(const Lead &lead, QWidget *parent) {
    const WorkspaceLook look = pickerLook();
    const QString name = CallLogForm::leadDisplayName(lead);
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(8, 6, 8, 6);
    line->setSpacing(10);
    line->addWidget(
        crm_list::initialSquare(name.isEmpty() ? QStringLiteral("?") : name.left(1).toUpper(), 32, row, true));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto *title = new QLabel(name, row);
    title->setObjectName(QStringLiteral("leadTitle"));
    title->setTextFormat(Qt::PlainText); // leads are named by whoever filled a web form
    title->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: 600; }").arg(look.text.name()));
    crm_page::alignToStart(title);
    texts->addWidget(title);
    if (const auto email = lead.text("email")) {
        auto *subtitle = new QLabel(*email, row);
        subtitle->setObjectName(QStringLiteral("leadEmail"));
        subtitle->setTextFormat(Qt::PlainText);
        subtitle->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 12px; }").arg(look.mutedText.name()));
        crm_page::alignToStart(subtitle);
        keepLeftToRight(subtitle); // an address reads left to right in Arabic too
        texts->addWidget(subtitle);
    }
    line->addLayout(texts, 1);
    return row;
}

} // namespace

LeadPickerField::LeadPickerField(const QString &caption, bool required, bool readOnly, const QString &name,
                                 const QString &hint, const std::optional<QString> &message, QWidget *parent)
    : QWidget(parent) {
    const WorkspaceLook look = pickerLook();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(crmCaption(caption, required, this));
    box_ = new QPushButton(this);
    box_->setObjectName(QStringLiteral("leadBox"));
    // A QPushButton takes its size hint from its own text and icon, of which it has none, and not
    // from the layout inside it, so the height is set here.
    box_->setMinimumHeight(40);
    box_->setEnabled(!readOnly);
    box_->setCursor(readOnly ? Qt::ArrowCursor : Qt::PointingHandCursor);
    box_->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 10px; }"
                                       "QPushButton:hover { border: 1px solid #10B981; }")
                            .arg(look.panel.name(QColor::HexArgb), look.border.name(QColor::HexArgb)));
    // The icons and text are labels laid over the button. Plain labels ignore mouse presses, which
    // then pass to the button below, so a click anywhere in the box counts.
    auto *inside = new QHBoxLayout(box_);
    inside->setContentsMargins(12, 0, 12, 0);
    inside->setSpacing(8);
    auto *person = new QLabel(box_);
    person->setPixmap(crmIcon(CrmIcon::person, 18, look.mutedText, devicePixelRatioF()));
    inside->addWidget(person);
    const bool showsName = !name.isEmpty();
    // The lead's name comes first, then the hint, then the built-in prompt. Only the prompt is
    // drawn in the muted colour; a hint looks like a value.
    text_ = new QLabel(showsName ? name : (hint.isEmpty() ? QStringLiteral("Search & select a lead") : hint), box_);
    text_->setObjectName(QStringLiteral("leadText"));
    text_->setTextFormat(Qt::PlainText);
    text_->setStyleSheet(QStringLiteral("QLabel { color: %1; }")
                             .arg(showsName || !hint.isEmpty() ? look.text.name() : look.mutedText.name()));
    crm_page::alignToStart(text_);
    inside->addWidget(text_, 1);
    auto *search = new QLabel(box_);
    search->setPixmap(crmIcon(CrmIcon::search, 18, look.mutedText, devicePixelRatioF()));
    inside->addWidget(search);
    column->addWidget(box_);
    error_ = new CrmFieldError(this);
    error_->setMessage(message);
    column->addWidget(error_);
    // Forwards the click as a signal and opens nothing itself. A read-only field has its button
    // disabled, so a user's click does not get this far.
    connect(box_, &QPushButton::clicked, this, &LeadPickerField::opened);
}

// Returns what the box says, which is the hint or the prompt when no lead is named, so a text here
// does not prove that a lead is selected.
QString LeadPickerField::shownText() const { return text_->text(); }

LeadSearchDialog::LeadSearchDialog(AddCallLogCubit *cubit, QWidget *parent) : QDialog(parent), cubit_(cubit) {
    setObjectName(QStringLiteral("leadSearchDialog"));
    setWindowTitle(QStringLiteral("Select Lead"));
    setModal(true);
    setFixedWidth(400);
    setMaximumHeight(500);
    const WorkspaceLook look = pickerLook();
    ModalBarrier::styleCard(this, look.panel, look.border);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(12);
    auto *titleRow = new QHBoxLayout;
    auto *icon = new QLabel(this);
    icon->setPixmap(crmIcon(CrmIcon::person, 20, crm_colors::green, devicePixelRatioF()));
    titleRow->addWidget(icon);
    auto *title = new QLabel(QStringLiteral("Select Lead"), this);
    title->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 16px; font-weight: 700; }").arg(look.text.name()));
    titleRow->addWidget(title, 1);
    auto *close = new WindowsIconButton(CrmIcon::close, QStringLiteral("Close"), 32, std::nullopt, this);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QAbstractButton::clicked, this, &QDialog::reject);
    titleRow->addWidget(close);
    column->addLayout(titleRow);
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("leadSearch"));
    search_->setPlaceholderText(QStringLiteral("Search leads..."));
    search_->setMinimumHeight(40);
    search_->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 10px;"
                       " padding: 0 10px; }")
            .arg(look.page.name(), look.text.name(), look.border.name(QColor::HexArgb)));
    search_->addAction(crmIconSet(CrmIcon::search, 18, look.mutedText, devicePixelRatioF()),
                       QLineEdit::LeadingPosition);
    // Each change of the text goes out at once, without a delay; any waiting between keystrokes is
    // left to the listener.
    connect(search_, &QLineEdit::textChanged, this, &LeadSearchDialog::searchEdited);
    column->addWidget(search_);
    auto *resultsHolder = new QWidget(this);
    results_ = new QStackedLayout(resultsHolder);
    spinner_ = crm_list::smallSpinner(resultsHolder);
    list_ = new QListWidget(resultsHolder);
    list_->setObjectName(QStringLiteral("leadList"));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"
                                        "QListWidget::item { border-bottom: 1px solid %1; }")
                             .arg(look.border.name(QColor::HexArgb)));
    // The clicked item is turned into its row number, which choose uses as the index into shown_.
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem *item) { choose(list_->row(item)); });
    auto *empty = new QLabel(QStringLiteral("No leads found"), resultsHolder);
    empty->setAlignment(Qt::AlignCenter);
    empty->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(look.mutedText.name()));
    empty_ = empty;
    // A failed search says why and searches again on Retry, rather than looking like no leads.
    failure_ = new QWidget(resultsHolder);
    failure_->setObjectName(QStringLiteral("leadSearchFailure"));
    auto *failureColumn = new QVBoxLayout(failure_);
    failureColumn->addStretch(1);
    failureText_ = new QLabel(failure_);
    failureText_->setObjectName(QStringLiteral("leadSearchError"));
    failureText_->setTextFormat(Qt::PlainText);
    failureText_->setWordWrap(true);
    failureText_->setAlignment(Qt::AlignCenter);
    failureText_->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(crm_colors::red.name()));
    failureColumn->addWidget(failureText_);
    auto *retry = new QPushButton(QStringLiteral("Retry"), failure_);
    retry->setObjectName(QStringLiteral("leadSearchRetry"));
    // Sends the current text again, because textChanged stays silent while the text is the same
    // and the search could not otherwise be repeated without editing it.
    connect(retry, &QPushButton::clicked, this, [this] { Q_EMIT searchEdited(search_->text()); });
    failureColumn->addWidget(retry, 0, Qt::AlignHCenter);
    failureColumn->addStretch(1);
    // The first widget added to a QStackedLayout becomes the current one, so the spinner shows
    // until render picks another page, and stays if there is no cubit.
    results_->addWidget(spinner_);
    results_->addWidget(list_);
    results_->addWidget(empty_);
    results_->addWidget(failure_);
    column->addWidget(resultsHolder, 1);
    if (cubit_)
        connect(cubit_, &CubitBase::stateChanged, this, &LeadSearchDialog::render);
    // Draws the state the cubit already holds, since stateChanged reports only later changes. It
    // has to come last, as render uses the list, the failure text and the stack's pages.
    render();
}

// Shows exactly one page, tested in this order: loading, error, no leads, list. It is connected to
// the cubit's general state signal, so it may run for changes that have nothing to do with leads
// and rebuilds the rows each time.
void LeadSearchDialog::render() {
    if (!cubit_)
        return;
    const AddCallLogState &state = cubit_->state();
    if (state.isLeadsLoading) {
        // Returning here leaves list_ and shown_ as they were, still matching each other, with the
        // spinner page in front until the search ends.
        results_->setCurrentWidget(spinner_);
        return;
    }
    const QList<Lead> leads = state.leads.value_or(QList<Lead>());
    // The rows always follow the last answer, so no earlier search's lead can still be chosen.
    shown_ = leads;
    list_->clear();
    // The error is tested before the empty list, because a failure without leads would otherwise
    // read as "No leads found".
    if (!state.leadsError.isEmpty()) {
        failureText_->setText(state.leadsError);
        results_->setCurrentWidget(failure_);
        return;
    }
    if (leads.isEmpty()) {
        results_->setCurrentWidget(empty_);
        return;
    }
    for (const Lead &lead : leads) {
        auto *item = new QListWidgetItem(list_);
        QWidget *row = leadRow(lead, list_);
        // An item does not take its height from the widget set on it, so the row's size hint is
        // copied over; without it the row would be squeezed into a default line height.
        item->setSizeHint(row->sizeHint());
        // The name is kept under UserRole for rowTitles. As display text it would be painted by
        // the list itself, behind the row widget.
        item->setData(Qt::UserRole, CallLogForm::leadDisplayName(lead));
        list_->setItemWidget(item, row);
    }
    results_->setCurrentWidget(list_);
}

QStringList LeadSearchDialog::rowTitles() const {
    QStringList titles;
    for (int i = 0; i < list_->count(); ++i)
        titles << list_->item(i)->data(Qt::UserRole).toString();
    return titles;
}

// The range check covers the -1 that QListWidget::row gives for an item it does not hold, and any
// position beyond the leads now shown.
void LeadSearchDialog::choose(int row) {
    if (row < 0 || row >= shown_.size())
        return;
    // The lead is sent before accept, so listeners have it by the time the dialog reports that it
    // has finished. Closing by the button rejects instead and sends no lead.
    Q_EMIT chosen(shown_.at(row));
    accept();
}
