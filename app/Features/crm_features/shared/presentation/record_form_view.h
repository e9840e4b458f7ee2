#pragma once

#include "Features/crm_features/shared/logic/record_form.h"
#include "Features/crm_features/shared/presentation/crm_form_inputs.h"

#include <QHash>
#include <QPointer>
#include <QScrollArea>

class QVBoxLayout;

// The server-described form on screen: the form's panels as collapsible cards, in two columns when the
// area is wider than 900 px (even panels left, odd right), else one; two inputs to a row inside a card. It
// renders a record_form::Form owned by its page and writes the agent's input back into it; messages show
// only after validate() and stay until the next one. Lead, ticket and call-log pages use it with their own
// forms and fallback choices.
class RecordFormView : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int twoColumnWidth = 900;

    explicit RecordFormView(record_form::Form *form, QWidget *parent = nullptr);

    // Makes the input of a field itself; nullptr leaves the field to the view. Given the field, its message
    // and the parent.
    using InputFactory =
        std::function<QWidget *(const record_form::Field &, const std::optional<QString> &, QWidget *)>;

    void setDatePicker(CrmDatePicker picker) { datePicker_ = std::move(picker); }
    // Every field, read-only ones too (shown, not editable), without panel cards: one column, or above
    // twoColumnWidth two, the first field left, the second right and so on. Takes effect at the next rebuild.
    void setFlatColumns(bool flat) { flat_ = flat; }
    void setInputFactory(InputFactory factory) { inputFactory_ = std::move(factory); }
    // Builds the inputs anew from the form, keeping the scroll position.
    void rebuild();
    // Checks every input, collapsed panels included, and shows the messages; true when all pass.
    bool validate();

    int columnCount() const { return columns_; }
    // Panel keys per column, top to bottom.
    QList<QStringList> panelColumns() const;
    QWidget *inputFor(const QString &key) const { return inputs_.value(key); }
    QWidget *panelCard(const QString &panelKey) const;

Q_SIGNALS:
    void edited();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *buildPanel(const record_form::Panel &panel);
    QWidget *buildInput(const record_form::Field &field, QWidget *parent);
    void openDatePicker(const QString &key, CrmDateInput *input);
    int columnsForWidth(int width) const { return width > twoColumnWidth ? 2 : 1; }

    record_form::Form *form_;
    CrmDatePicker datePicker_ = pickDateWithCalendar;
    InputFactory inputFactory_;
    bool flat_ = false;
    QHash<QString, QString> messages_;
    QHash<QString, QPointer<QWidget>> inputs_;
    QHash<QString, QPointer<QWidget>> panels_;
    int columns_ = 1;
};
