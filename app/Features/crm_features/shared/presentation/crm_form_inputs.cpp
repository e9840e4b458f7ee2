/*
 * Builds the captioned inputs of a form and runs the modal date picker. The text, select and date
 * inputs share one layout: a caption, the control, then an error line that takes no room until it
 * has a message. What the user does goes out as a signal, while values set through setText or
 * setItems send none, so a form can write its state back without a loop. Colours are read from the
 * active theme during building and baked into style sheets, so a built input keeps them. A picker
 * goes through pickerCard, its control, runPickerCard, reading, then deletion.
 */
#include "Features/crm_features/shared/presentation/crm_form_inputs.h"

#include "Features/crm_features/shared/presentation/crm_buttons.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/layout/presentation/workspace_look.h"
#include "core/theme/active_theme.h"
#include "core/widgets/left_to_right.h"
#include "core/widgets/modal_barrier.h"
#include "core/widgets/wheel_safe_combo_box.h"

#include <QAction>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace {

WorkspaceLook inputLook() { return WorkspaceLook::of(ActiveTheme::of()); }

QVBoxLayout *columnOf(QWidget *owner) {
    auto *column = new QVBoxLayout(owner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    return column;
}

// The selector fills both rules: "QLineEdit" gives one for the box and one for "QLineEdit:focus".
// Panel and border are written with their alpha, so translucent theme colours stay translucent.
QString boxStyle(const char *selector) {
    const WorkspaceLook look = inputLook();
    return QStringLiteral(
               "%1 { background: %2; color: %3; border: 1px solid %4; border-radius: 8px; padding: 6px 8px; }"
               "%1:focus { border: 1px solid %5; }")
        .arg(QLatin1String(selector), look.panel.name(QColor::HexArgb), look.text.name(),
             look.border.name(QColor::HexArgb), crm_colors::green.name());
}

} // namespace

// The card becomes a child of the context's window, so it is destroyed along with that window;
// without a context it has no parent. The caller adds its control to the column before
// runPickerCard puts the buttons below it.
QDialog *pickerCard(QWidget *context, const QString &name, QVBoxLayout **column) {
    const WorkspaceLook look = inputLook();
    auto *card = new QDialog(context ? context->window() : nullptr);
    card->setObjectName(name);
    ModalBarrier::styleCard(card, look.panel, look.border);
    *column = new QVBoxLayout(card);
    (*column)->setContentsMargins(16, 16, 16, 16);
    return card;
}

bool runPickerCard(QDialog *card, QVBoxLayout *column, QWidget *context, const QString &title) {
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, card);
    QObject::connect(buttons, &QDialogButtonBox::accepted, card, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, card, &QDialog::reject);
    column->addWidget(buttons);
    // The modal run processes events, so the window can be closed and take the card with it. The
    // pointer then reads null and the answer is false, as it is when the run gives no result.
    const QPointer<QDialog> shown(card);
    const std::optional<int> result = ModalBarrier::runModal(card, context, {0.5, true, title});
    return shown && result == QDialog::Accepted;
}

// Double-clicking a day or pressing Enter on it accepts the card just as OK does; a single click
// only moves the selection. The range is set before the initial day so that the day is held within
// it.
std::optional<QDate> pickDateWithCalendar(QWidget *context, QDate initial, QDate first, QDate last) {
    QVBoxLayout *column = nullptr;
    const QPointer<QDialog> card = pickerCard(context, QStringLiteral("crmDatePicker"), &column);
    auto *calendar = new QCalendarWidget(card);
    calendar->setDateRange(first, last);
    calendar->setSelectedDate(initial);
    // The form takes the day at once.
    QObject::connect(calendar, &QCalendarWidget::activated, card, &QDialog::accept);
    column->addWidget(calendar);
    std::optional<QDate> picked;
    // True also means the card still exists, and so does the calendar inside it, which makes
    // reading the day valid here.
    if (runPickerCard(card, column, context, QStringLiteral("Calendar")))
        picked = calendar->selectedDate();
    // Null if the window already destroyed the card, and deleting null does nothing.
    delete card.data();
    return picked;
}

QLabel *crmCaption(const QString &label, bool required, QWidget *parent) {
    auto *caption = new QLabel(parent);
    caption->setObjectName(QStringLiteral("crmCaption"));
    caption->setTextFormat(Qt::RichText);
    // The caption is rich text for the sake of the red star, so the label is escaped first: "R&D
    // <new>" shows as written instead of being read as markup.
    caption->setText(label.toHtmlEscaped() +
                     (required ? QStringLiteral("<span style=\"color:#EF4444\"> *</span>") : QString()));
    caption->setStyleSheet(QStringLiteral("QLabel { color: %1; font-weight: 500; }").arg(inputLook().text.name()));
    crm_page::alignToStart(caption);
    return caption;
}

CrmFieldError::CrmFieldError(QWidget *parent) : QWidget(parent), label_(new QLabel(this)) {
    setObjectName(QStringLiteral("crmFieldError"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 0, 2, 0);
    row->addWidget(label_);
    label_->setTextFormat(Qt::PlainText); // may be the server's validation message
    label_->setWordWrap(true);
    label_->setStyleSheet(QStringLiteral("QLabel { color: #EF4444; font-size: 12px; }"));
    crm_page::alignToStart(label_);
    hide();
}

// Whether there is a message decides visibility, not its text: an empty string still shows the
// line, and only nullopt hides it.
void CrmFieldError::setMessage(const std::optional<QString> &message) {
    label_->setText(message.value_or(QString()));
    setVisible(message.has_value());
}

// Asks isHidden rather than isVisible, so a message set before the form itself is on screen is
// already reported.
QString CrmFieldError::message() const { return isHidden() ? QString() : label_->text(); }

// Creates either line_ or block_, never both, and the other stays null. With more than one line
// the icon and the hint are not used.
CrmTextInput::CrmTextInput(const QString &caption, bool required, std::optional<CrmIcon> icon, int lines, Hint hint,
                           QWidget *parent)
    : QWidget(parent) {
    QVBoxLayout *column = columnOf(this);
    column->addWidget(crmCaption(caption, required, this));
    if (lines > 1) {
        block_ = new QPlainTextEdit(this);
        block_->setPlaceholderText(caption);
        block_->setStyleSheet(boxStyle("QPlainTextEdit"));
        // The height follows the font: at a line spacing of 16, four lines give 16 * 4 + 20 = 84
        // pixels.
        block_->setFixedHeight(block_->fontMetrics().lineSpacing() * lines + 20);
        // Tab moves on to the next field instead of typing a tab character.
        block_->setTabChangesFocus(true);
        connect(block_, &QPlainTextEdit::textChanged, this, [this] { Q_EMIT edited(block_->toPlainText()); });
        column->addWidget(block_);
    } else {
        line_ = new QLineEdit(this);
        line_->setPlaceholderText(caption);
        line_->setMinimumHeight(40);
        line_->setStyleSheet(boxStyle("QLineEdit"));
        // Indexed by the value of Hint, so the order must match the enum: email is 3 and picks
        // ImhEmailCharactersOnly. These only advise an on-screen keyboard and reject no typed
        // text.
        const Qt::InputMethodHints hints[] = {Qt::ImhNone, Qt::ImhFormattedNumbersOnly, Qt::ImhDialableCharactersOnly,
                                              Qt::ImhEmailCharactersOnly, Qt::ImhUrlCharactersOnly};
        line_->setInputMethodHints(hints[int(hint)]);
        // Numbers, e-mail addresses and web addresses read left to right in either language; the icon stays
        // where the page's other fields have theirs.
        if (hint == Hint::phone || hint == Hint::email || hint == Hint::url)
            keepLeftToRight(line_);
        if (icon)
            addPageLeadingIcon(line_, crmIconSet(*icon, 18, inputLook().mutedText, devicePixelRatioF()));
        // textEdited fires for typing but not for setText, so the line needs no blocking in
        // setText below.
        connect(line_, &QLineEdit::textEdited, this, &CrmTextInput::edited);
        column->addWidget(line_);
    }
    error_ = new CrmFieldError(this);
    column->addWidget(error_);
}

QString CrmTextInput::text() const { return line_ ? line_->text() : block_->toPlainText(); }

void CrmTextInput::setText(const QString &text) {
    if (line_) {
        line_->setText(text);
    } else {
        // QPlainTextEdit has only textChanged, which fires for code as well; without the blocker,
        // setting the text would be reported as an edit.
        const QSignalBlocker quiet(block_);
        block_->setPlainText(text);
    }
}

CrmSelectInput::CrmSelectInput(const QString &caption, bool required, std::optional<CrmIcon> icon,
                               const QList<record_form::Item> &items, const std::optional<Json> &shown, QWidget *parent)
    : QWidget(parent), combo_(new WheelSafeComboBox(this)), items_(items) {
    QVBoxLayout *column = columnOf(this);
    column->addWidget(crmCaption(caption, required, this));
    combo_->setMinimumHeight(40);
    combo_->setStyleSheet(boxStyle("QComboBox"));
    // The width hint comes from eight characters, not from the longest item, so a long choice
    // cannot stretch the form.
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo_->setMinimumContentsLength(8);
    combo_->setPlaceholderText(caption);
    if (icon)
        combo_->setIconSize(QSize(18, 18));
    // Must be set before fill, which puts it on the items.
    glyph_ = icon ? crmIconSet(*icon, 18, inputLook().mutedText, devicePixelRatioF()) : QIcon();
    fill(shown);
    // The combo's row number is used as an index into items_, which holds because fill adds
    // exactly one row per item, headings included. activated is sent for a user's choice, not for
    // setCurrentIndex.
    connect(combo_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < items_.size())
            Q_EMIT picked(items_.at(index).value);
    });
    column->addWidget(combo_);
    error_ = new CrmFieldError(this);
    column->addWidget(error_);
}

void CrmSelectInput::fill(const std::optional<Json> &shown) {
    combo_->clear();
    for (const record_form::Item &item : items_) {
        combo_->addItem(item.heading ? QIcon() : glyph_, item.text);
        // Headings stay in the list as disabled rows, so they can be read but not chosen.
        if (auto *model = qobject_cast<QStandardItemModel *>(combo_->model()); model && item.heading)
            model->item(combo_->count() - 1)->setEnabled(false);
    }
    // Stays -1, which shows the placeholder, when nothing is to be shown or no value matches. If
    // several items carry the value the last one wins: with a, b, b and b shown, the index is 2.
    int current = -1;
    for (qsizetype i = 0; shown && i < items_.size(); ++i)
        if (items_.at(i).value == *shown)
            current = int(i);
    combo_->setCurrentIndex(current);
}

// Equal lists only move the selection, by the same rule as in fill; a different list rebuilds the
// rows. Neither path emits picked.
void CrmSelectInput::setItems(const QList<record_form::Item> &items, const std::optional<Json> &shown) {
    if (items == items_) {
        int current = -1;
        for (qsizetype i = 0; shown && i < items_.size(); ++i)
            if (items_.at(i).value == *shown)
                current = int(i);
        if (combo_->currentIndex() != current)
            combo_->setCurrentIndex(current);
        return;
    }
    items_ = items;
    fill(shown);
}

bool CrmSelectInput::pick(const QString &itemText) {
    const int index = combo_->findText(itemText);
    if (index < 0)
        return false;
    combo_->setCurrentIndex(index);
    // setCurrentIndex alone does not send activated, so it is sent by hand to make picked go out
    // as for a real choice.
    Q_EMIT combo_->activated(index);
    return true;
}

QStringList CrmSelectInput::itemTexts() const {
    QStringList texts;
    for (const record_form::Item &item : items_)
        texts << item.text;
    return texts;
}

QString CrmSelectInput::currentText() const { return combo_->currentIndex() < 0 ? QString() : combo_->currentText(); }

// value_ is created inside box_, so box_ must stay declared before it in the class. The input only
// reports the click through opened; whoever listens runs a picker and hands the result back
// through setText.
CrmDateInput::CrmDateInput(const QString &caption, bool required, const QString &placeholder, QWidget *parent)
    : QWidget(parent), box_(new QPushButton(this)), value_(new QLabel(box_)), placeholder_(placeholder) {
    QVBoxLayout *column = columnOf(this);
    column->addWidget(crmCaption(caption, required, this));
    const WorkspaceLook look = inputLook();
    box_->setObjectName(QStringLiteral("crmDateBox"));
    box_->setMinimumHeight(40);
    box_->setCursor(Qt::PointingHandCursor);
    box_->setStyleSheet(
        QStringLiteral("QPushButton#crmDateBox { background: %1; border: 1px solid %2; border-radius: 8px; }")
            .arg(look.panel.name(QColor::HexArgb), look.border.name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(box_);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(8);
    auto *calendar = new QLabel(box_);
    calendar->setPixmap(crmIcon(CrmIcon::calendar, 18, look.mutedText, devicePixelRatioF()));
    auto *chevron = new QLabel(box_);
    chevron->setPixmap(crmIcon(CrmIcon::chevronDown, 16, look.mutedText, devicePixelRatioF()));
    row->addWidget(calendar);
    row->addWidget(value_, 1);
    row->addWidget(chevron);
    // Plain text keeps any markup in such a value from being interpreted.
    value_->setTextFormat(Qt::PlainText); // the stored value, or a placeholder naming the server's field
    // The labels cover the button, so they let the mouse through; otherwise clicks on them might
    // not reach it.
    for (QLabel *part : {calendar, value_, chevron})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(box_, &QPushButton::clicked, this, &CrmDateInput::opened);
    column->addWidget(box_);
    error_ = new CrmFieldError(this);
    column->addWidget(error_);
    render();
}

void CrmDateInput::setText(const QString &text) {
    text_ = text;
    render();
}

// Text and colour change together: the placeholder is muted, a value has the normal text colour.
// Called after each change of text_ and once at the end of the constructor.
void CrmDateInput::render() {
    const WorkspaceLook look = inputLook();
    value_->setText(text_.isEmpty() ? placeholder_ : text_);
    value_->setStyleSheet(QStringLiteral("QLabel { color: %1; background: transparent; }")
                              .arg((text_.isEmpty() ? look.mutedText : look.text).name()));
}
