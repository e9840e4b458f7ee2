/*
 * Shows one view at a time in a stacked layout: a loading card, an error or the form under its
 * header. Each switch goes through replace, which also clears the pointers into the old view, so
 * formView_ doubles as the sign that the form is up. The values live in form_, outside the view.
 * Subclasses pick the view from their cubit's state, then call setSaving and reportSaved around a
 * write, while lateWrites_ follows that write past the page's end.
 */
#include "Features/crm_features/leads_features/presentation/desktop/lead_form_page_frame.h"

#include "Features/crm_features/shared/data/crm_repo_support.h"
#include "Features/crm_features/shared/presentation/crm_buttons.h"
#include "Features/crm_features/shared/presentation/crm_page_parts.h"
#include "Features/crm_features/shared/presentation/record_form_view.h"
#include "Features/layout/presentation/workspace_look.h"
#include "core/theme/active_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

LeadFormPageFrame::LeadFormPageFrame(std::function<void()> onClose, std::function<void()> onSaved, QWidget *parent)
    : QWidget(parent), onClose_(std::move(onClose)), onSaved_(std::move(onSaved)), stack_(new QStackedLayout(this)),
      lateWrites_(new crm_section::LateWrites(this)) {
    // The rules carry the owner key that prefilling reads, so they are set before a subclass works
    // with the form.
    form_.setRules(record_form::Rules::lead());
}

void LeadFormPageFrame::reportLateWritesTo(QWidget *host, std::function<void()> reload) {
    lateWrites_->reportTo(host, std::move(reload));
}

// The name is copied into the callback and so stays as it was at this call, while outcome is asked
// anew each time and answers nothing as long as the write runs.
void LeadFormPageFrame::followSave(CubitBase *cubit, const QString &record, crm_section::WriteOutcomeOf outcome) {
    lateWrites_->follow(
        cubit, [record] { return record; }, std::move(outcome));
}

// Subclasses call this from their own destructors, while the page's children, the cubit among
// them, still exist; the QWidget destructor deletes those afterwards.
void LeadFormPageFrame::handOverSaveOrClose() { lateWrites_->handOverOrClose(); }

void LeadFormPageFrame::setDatePicker(CrmDatePicker picker) {
    // Kept even when no form is up, because showForm passes it to the view it creates later.
    datePicker_ = std::move(picker);
    if (formView_)
        formView_->setDatePicker(datePicker_);
}

record_form::FallbackItems LeadFormPageFrame::leadFallbacks(const LeadFormLookups &lookups) {
    record_form::FallbackItems items;
    items.insert(QStringLiteral("lead_status_id"), record_form::toDropdownItems(lookups.leadStatuses));
    items.insert(QStringLiteral("lead_source_id"), record_form::toDropdownItems(lookups.leadSources));
    items.insert(QStringLiteral("lead_industry_id"), record_form::toDropdownItems(lookups.leadIndustries));
    items.insert(QStringLiteral("lead_rating_id"), record_form::toDropdownItems(lookups.leadRatings));
    items.insert(QStringLiteral("language_id"), record_form::toDropdownItems(lookups.leadLanguages));
    items.insert(QStringLiteral("addr_country_id"), record_form::toDropdownItems(lookups.leadCountries));
    // Owners not loaded yet leave no entry at all, so their arrival changes the map and showForm
    // notices that the inputs need new choices.
    if (lookups.leadOwners)
        items.insert(QStringLiteral("owned_by"),
                     record_form::ownerItemsWithHeadings(lookups.leadOwners->users(), lookups.leadOwners->groups()));
    return items;
}

void LeadFormPageFrame::replace(QWidget *view) {
    while (stack_->count() > 0) {
        QWidget *old = stack_->widget(0);
        stack_->removeWidget(old);
        // Deletion waits for the event loop, since a Retry click inside the old view can lead here
        // while that button is still handling its signal.
        old->deleteLater();
    }
    // Both pointed into the view just removed. Left set, setSaving would reach a button about to
    // be deleted and isFormShown would answer true for a loading card.
    formView_ = nullptr;
    save_ = nullptr;
    stack_->addWidget(view);
    stack_->setCurrentWidget(view);
}

void LeadFormPageFrame::showLoading(const QString &text) { replace(crm_page::loadingView(text, this)); }

void LeadFormPageFrame::showError(const QString &title, const QString &detail, std::function<void()> retry) {
    replace(crm_page::errorView(title, detail.isEmpty() ? crm::unknownErrorText : detail, std::move(retry), this));
}

void LeadFormPageFrame::showForm(const Texts &texts, QList<LeadFieldMeta> fields, QList<LeadFieldRule> rules,
                                 const LeadFormLookups &lookups) {
    record_form::FallbackItems fallbacks = leadFallbacks(lookups);
    // With the form up, a state change that brings the same choices, such as the start of a save,
    // ends here and leaves the inputs alone. Fields and rules are taken in only together with
    // changed choices.
    if (formView_) {
        if (fallbacks == shownFallbacks_)
            return;
        shownFallbacks_ = fallbacks;
        form_.setDescription(std::move(fields), std::move(rules), std::move(fallbacks));
        formView_->rebuild();
        return;
    }
    // Copied before the next line moves fallbacks away, as later calls compare against it.
    shownFallbacks_ = fallbacks;
    form_.setDescription(std::move(fields), std::move(rules), std::move(fallbacks));
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Must come before the header and the form view are built: replace sets save_ and formView_ to
    // null, and would wipe the new pointers if it ran after them.
    replace(page);
    savingText_ = texts.savingText;
    column->addWidget(buildHeader(texts));
    formView_ = new RecordFormView(&form_, page);
    formView_->setDatePicker(datePicker_);
    // The flag is only ever raised, so a page that was edited once counts as changed from then on,
    // even after a save.
    connect(formView_, &RecordFormView::edited, this, [this] { changed_ = true; });
    column->addWidget(formView_, 1);
}

// The flag is kept even without a button, so isSaving answers correctly while another view is
// shown.
void LeadFormPageFrame::setSaving(bool saving) {
    saving_ = saving;
    if (save_)
        save_->setBusy(saving, savingText_);
}

// A failure only shows the bar: the form keeps its values for another try, and onSaved_ is not
// called.
void LeadFormPageFrame::reportSaved(bool success, const QString &successText, const QString &error) {
    if (!success) {
        crm_page::showBar(this, error.isEmpty() ? crm::unknownErrorText : error, false);
        return;
    }
    crm_page::showBar(this, successText, true);
    if (onSaved_)
        onSaved_();
}

QWidget *LeadFormPageFrame::buildHeader(const Texts &texts) {
    const WorkspaceLook look = WorkspaceLook::of(ActiveTheme::of());
    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("leadFormHeader"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(24, 20, 24, 12);
    row->setSpacing(14);
    // Shared by Back and Cancel; onClose_ is read at the click, and an empty callback makes both
    // do nothing.
    auto close = [this] {
        if (onClose_)
            onClose_();
    };
    auto *back = new WindowsIconButton(CrmIcon::back, QStringLiteral("Back to Leads"), 40, std::nullopt, header);
    back->setObjectName(QStringLiteral("backButton"));
    connect(back, &QAbstractButton::clicked, this, close);
    row->addWidget(back);
    row->addWidget(crm_page::iconBadge(texts.icon, crm_colors::green, 44, header));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *title = new QLabel(texts.title, header);
    title->setObjectName(QStringLiteral("pageTitle"));
    title->setStyleSheet(
        QStringLiteral("QLabel { color: %1; font-size: 20px; font-weight: 700; }").arg(look.text.name()));
    auto *subtitle = new QLabel(texts.subtitle, header);
    subtitle->setObjectName(QStringLiteral("pageSubtitle"));
    // QLabel would otherwise guess the format, and a name containing tags could be drawn as rich
    // text.
    subtitle->setTextFormat(Qt::PlainText); // names the lead being edited
    subtitle->setStyleSheet(QStringLiteral("QLabel { color: %1; font-size: 13px; }").arg(look.mutedText.name()));
    crm_page::alignToStart(title);
    crm_page::alignToStart(subtitle);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    // The stretch gives the titles all spare width and so keeps Cancel and the save button at the
    // far end.
    row->addLayout(titles, 1);
    QPushButton *cancel = crm_page::textButton(QStringLiteral("Cancel"), header);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, this, close);
    row->addWidget(cancel);
    save_ = new CrmFilledButton(CrmIcon::check, texts.saveText, header);
    save_->setObjectName(QStringLiteral("saveButton"));
    // A click while the button is busy is dropped, so a second save cannot start from here during
    // the first.
    connect(save_, &QAbstractButton::clicked, this, [this] {
        if (save_ && !save_->isBusy())
            save();
    });
    row->addWidget(save_);
    return header;
}
