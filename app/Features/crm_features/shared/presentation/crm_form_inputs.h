#pragma once

#include "Features/crm_features/shared/logic/record_form.h"
#include "Features/crm_features/shared/presentation/crm_icons.h"

#include <QDate>
#include <QIcon>
#include <QWidget>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QDialog;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// Asks the agent for a date, starting at initial, between first and last; none when cancelled. Tests give
// their own to pick a date without the calendar.
using CrmDatePicker = std::function<std::optional<QDate>(QWidget *context, QDate initial, QDate first, QDate last)>;
// The calendar in a modal dialog.
std::optional<QDate> pickDateWithCalendar(QWidget *context, QDate initial, QDate first, QDate last);

// A picker's card for the window's barrier: the dialog, named `name`, styled as a card, with a column for its
// control; run it with runPickerCard once the control is in.
QDialog *pickerCard(QWidget *context, const QString &name, QVBoxLayout **column);
// Adds OK and Cancel under the control and runs the card over the window's barrier; true when the agent chose
// OK. The card is still there to be read, unless something closed the window meanwhile: read it through a
// QPointer, then delete it.
bool runPickerCard(QDialog *card, QVBoxLayout *column, QWidget *context, const QString &title);

// The caption line of an input: the label, and " *" in red when the field is required.
QLabel *crmCaption(const QString &label, bool required, QWidget *parent);

// The message under an input, shown only while there is one.
class CrmFieldError : public QWidget {
public:
    explicit CrmFieldError(QWidget *parent);
    void setMessage(const std::optional<QString> &message);
    QString message() const;

private:
    QLabel *label_;
};

// A captioned text input: one line with an icon at its start, or several lines. Keyboard hints only.
class CrmTextInput : public QWidget {
    Q_OBJECT
public:
    enum class Hint { plain, numeric, phone, email, url };

    CrmTextInput(const QString &caption, bool required, std::optional<CrmIcon> icon, int lines, Hint hint,
                 QWidget *parent = nullptr);

    QString text() const;
    void setText(const QString &text);
    void setMessage(const std::optional<QString> &message) { error_->setMessage(message); }
    QString message() const { return error_->message(); }
    QLineEdit *lineEdit() const { return line_; }
    QPlainTextEdit *textEdit() const { return block_; }

Q_SIGNALS:
    void edited(const QString &text);

private:
    QLineEdit *line_ = nullptr;
    QPlainTextEdit *block_ = nullptr;
    CrmFieldError *error_;
};

// A captioned drop-down over the full width; picks report the item's value.
class CrmSelectInput : public QWidget {
    Q_OBJECT
public:
    CrmSelectInput(const QString &caption, bool required, std::optional<CrmIcon> icon,
                   const QList<record_form::Item> &items, const std::optional<Json> &shown, QWidget *parent = nullptr);

    QComboBox *comboBox() const { return combo_; }
    // Picks the item with this text, as the agent would.
    bool pick(const QString &itemText);
    QStringList itemTexts() const;
    QString currentText() const;
    void setMessage(const std::optional<QString> &message) { error_->setMessage(message); }
    QString message() const { return error_->message(); }
    // New choices arrived, or another one is to be shown: the same box takes them, so focus and an open list
    // stay. Unchanged items are left alone.
    void setItems(const QList<record_form::Item> &items, const std::optional<Json> &shown);

Q_SIGNALS:
    void picked(const Json &value);

private:
    void fill(const std::optional<Json> &shown);

    QComboBox *combo_;
    QList<record_form::Item> items_;
    QIcon glyph_;
    CrmFieldError *error_;
};

// A captioned read-only box that opens a date picker; it shows its text or a placeholder.
class CrmDateInput : public QWidget {
    Q_OBJECT
public:
    CrmDateInput(const QString &caption, bool required, const QString &placeholder, QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return text_; }
    QPushButton *box() const { return box_; }
    void setMessage(const std::optional<QString> &message) { error_->setMessage(message); }
    QString message() const { return error_->message(); }

Q_SIGNALS:
    void opened();

private:
    void render();

    QPushButton *box_;
    QLabel *value_;
    QString text_;
    QString placeholder_;
    CrmFieldError *error_;
};
