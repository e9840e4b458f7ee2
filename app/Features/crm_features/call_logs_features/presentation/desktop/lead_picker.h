#pragma once

#include "Features/crm_features/leads_features/data/leads_response.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <optional>

class AddCallLogCubit;
class CrmFieldError;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedLayout;

// The lead field of a call-log form: a caption, a box that cannot be typed into showing the chosen lead's
// name (or the hint), a person icon and a search icon. A click opens the search unless it is read-only.
class LeadPickerField : public QWidget {
    Q_OBJECT
public:
    // hint: shown while name is empty; an empty hint shows "Search & select a lead" faded.
    LeadPickerField(const QString &caption, bool required, bool readOnly, const QString &name, const QString &hint,
                    const std::optional<QString> &message, QWidget *parent = nullptr);

    QPushButton *box() const { return box_; }
    QString shownText() const;

Q_SIGNALS:
    void opened();

private:
    QPushButton *box_;
    QLabel *text_;
    CrmFieldError *error_;
};

// The modal search over a form's leads: 400 px wide, at most 500 high; a search box whose changes the page
// debounces, the leads of the last answer (or a spinner, or "No leads found"), a close button. Watches the
// page's state holder; a choice is reported and closes it.
class LeadSearchDialog : public QDialog {
    Q_OBJECT
public:
    LeadSearchDialog(AddCallLogCubit *cubit, QWidget *parent);

    QLineEdit *searchBox() const { return search_; }
    QListWidget *list() const { return list_; }
    QWidget *emptyLabel() const { return empty_; }
    QWidget *failure() const { return failure_; }
    QWidget *spinner() const { return spinner_; }
    // The texts of the rows shown.
    QStringList rowTitles() const;
    // Chooses the row as a click would.
    void choose(int row);
    // As tall as it may be, whatever the list holds, so that it keeps its size while a search runs.
    QSize sizeHint() const override { return {400, 500}; }

Q_SIGNALS:
    void searchEdited(const QString &text);
    void chosen(const Lead &lead);

private:
    void render();

    QPointer<AddCallLogCubit> cubit_;
    QLineEdit *search_;
    QStackedLayout *results_;
    QListWidget *list_;
    QWidget *empty_;
    QWidget *failure_;
    QLabel *failureText_;
    QWidget *spinner_;
    QList<Lead> shown_;
};
