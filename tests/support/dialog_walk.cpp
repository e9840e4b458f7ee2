#include "support/dialog_walk.h"

#include "Features/crm_features/call_logs_features/presentation/desktop/call_log_form_page.h"
#include "Features/crm_features/call_logs_features/presentation/desktop/lead_picker.h"
#include "Features/crm_features/shared/presentation/call_rows_view.h"
#include "Features/crm_features/shared/presentation/crm_form_inputs.h"
#include "Features/layout/logic/dashboard_section.h"
#include "Features/layout/presentation/dashboard_layout_screen.h"
#include "Features/layout/presentation/desktop_layout.h"
#include "Features/layout/presentation/workspace_sections.h"
#include "Features/reporting_features/performance_features/presentation/performance_filters.h"
#include "Features/settings_feature/presentation/settings_panel.h"
#include "core/routing/app_router.h"
#include "core/routing/navigator.h"
#include "core/widgets/overlay_layer.h"
#include "zambrel_app.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace dialog_walk {

namespace {

using screen_walk::Walk;

void press(QWidget *widget) {
    QVERIFY2(widget, "nothing to press");
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// The section's page, built afresh through another section as the agent would go; nullptr when not offered.
QWidget *showSection(ZambrelApp *root, DashboardSection section) {
    auto *home = root->findChild<DashboardLayoutScreen *>();
    if (!home || !home->desktopLayout() || !home->sections()->offers(section))
        return nullptr;
    DashboardSectionCubit *sections = home->sections();
    if (sections->state() == section)
        sections->emit(section == DashboardSection::settings ? sections->landing() : DashboardSection::settings);
    sections->emit(section);
    SectionContent *content = home->desktopLayout()->content();
    return content->shownSection() == section ? content->page() : nullptr;
}

// The first visible, enabled widget of that type and name under the screen, once there is one.
template <typename T = QWidget>
T *waitForShown(const QWidget *screen, const QString &name, int waitMs) {
    T *found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (T *each : screen->findChildren<T *>(name)) {
                if (each->isVisibleTo(screen->window()) && each->isEnabled())
                    return (found = each) != nullptr;
            }
            return false;
        },
        waitMs);
    return found;
}

// The dialog of that name open over the window, where it stands (on a barrier or as a window of its own).
QDialog *shownDialog(const QWidget *window, const QString &name) {
    for (QDialog *dialog : window->findChildren<QDialog *>(name)) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// Visits the dialog the opener opens, then closes it unanswered.
void visitDialog(const Walk::Visit &visit, const QString &name, QWidget *opener, const QString &dialogName,
                 int waitMs) {
    QVERIFY2(opener, qPrintable(name + QStringLiteral(": no opener")));
    QWidget *window = opener->window();
    press(opener);
    QDialog *dialog = nullptr;
    QTRY_VERIFY2_WITH_TIMEOUT((dialog = shownDialog(window, dialogName)),
                              qPrintable(name + QStringLiteral(": the dialog did not open")), waitMs);
    visit(name, dialog);
    const QPointer<QDialog> open(dialog);
    dialog->reject();
    QTRY_VERIFY(!open || !open->isVisible());
}

// A picker waits for its answer in a loop of its own, started by the click that opens it: each expected dialog
// is visited and answered from inside that loop, as soon as it shows.
class PickerAnswers : public QObject {
public:
    struct Step {
        QString dialogName;
        QString visitName;
        bool confirm;
    };

    PickerAnswers(QWidget *window, const Walk::Visit &visit, QList<Step> steps)
        : window_(window), visit_(visit), steps_(std::move(steps)) {
        timer_.setInterval(10);
        connect(&timer_, &QTimer::timeout, this, &PickerAnswers::answer);
        timer_.start();
    }
    bool done() const { return steps_.isEmpty() && !busy_; }
    QString waitingFor() const { return steps_.isEmpty() ? QString() : steps_.first().dialogName; }

private:
    void answer() {
        if (busy_ || steps_.isEmpty())
            return;
        QDialog *dialog = shownDialog(window_, steps_.first().dialogName);
        if (!dialog)
            return;
        busy_ = true;
        const Step step = steps_.takeFirst();
        visit_(step.visitName, dialog);
        if (step.confirm)
            dialog->accept();
        else
            dialog->reject();
        busy_ = false;
        if (steps_.isEmpty())
            timer_.stop();
    }

    QWidget *window_;
    const Walk::Visit &visit_;
    QList<Step> steps_;
    QTimer timer_;
    bool busy_ = false;
};

// Answered calls shown as cards: a call without a recording offers its details.
void callDetails(ZambrelApp *root, const Walk::Visit &visit, int waitMs) {
    QWidget *page = showSection(root, DashboardSection::answeredCalls);
    QVERIFY2(page, "the answered calls are not offered");
    press(waitForShown(page, QStringLiteral("cardsToggle"), waitMs));
    if (QTest::currentTestFailed())
        return;
    CallRowsView *rows = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((rows = page->findChild<CallRowsView *>()) && rows->mode() == CallRowsView::Mode::cards &&
                                 rows->itemWidget(0),
                             waitMs);
    // Cards exist only while in view: scroll down to the first call without a recording.
    QWidget *details = waitForShown(page, QStringLiteral("details"), 0);
    for (QScrollBar *bar = rows->verticalScrollBar(); !details && bar->value() < bar->maximum();) {
        bar->setValue(bar->value() + bar->pageStep());
        details = waitForShown(page, QStringLiteral("details"), 0);
    }
    visitDialog(visit, QStringLiteral("answeredCalls/cardsToggle/details"), details,
                QStringLiteral("callDetailsDialog"), waitMs);
}

// The log files, from the settings' tab that offers them.
void logsViewer(ZambrelApp *root, const Walk::Visit &visit, int waitMs) {
    QWidget *page = showSection(root, DashboardSection::settings);
    QVERIFY2(page, "the settings are not offered");
    for (int tab = 0;; ++tab) {
        auto *button = page->findChild<QAbstractButton *>(QStringLiteral("settingsTab:%1").arg(tab));
        QVERIFY2(button, "no settings tab offers the logs");
        press(button);
        if (QWidget *view = waitForShown(page, QStringLiteral("viewLogs"), 0)) {
            visitDialog(visit, QStringLiteral("settings/settingsTab:%1/viewLogs").arg(tab), view,
                        QStringLiteral("logsViewerDialog"), waitMs);
            return;
        }
    }
}

// A call log's form: the lead search of its lead field, then the calendar and the time of its date-and-time field.
void callLogPickers(ZambrelApp *root, const Walk::Visit &visit, int waitMs) {
    QWidget *page = showSection(root, DashboardSection::callLogs);
    QVERIFY2(page, "the call logs are not offered");
    press(waitForShown(page, QStringLiteral("editButton"), waitMs));
    if (QTest::currentTestFailed())
        return;
    CallLogFormPage *form = nullptr;
    LeadPickerField *lead = nullptr;
    CrmDateInput *date = nullptr;
    QTRY_VERIFY2_WITH_TIMEOUT((form = page->findChild<CallLogFormPage *>()) &&
                                  (lead = form->findChild<LeadPickerField *>()) &&
                                  (date = form->findChild<CrmDateInput *>()) && date->isVisible(),
                              "the call log's form has no lead field or date field", waitMs);
    visitDialog(visit, QStringLiteral("callLogs/editButton/leadSearch"), lead->box(),
                QStringLiteral("leadSearchDialog"), waitMs);
    if (QTest::currentTestFailed())
        return;
    PickerAnswers answers(page->window(), visit,
                          {{QStringLiteral("crmDatePicker"), QStringLiteral("callLogs/editButton/calendar"), true},
                           {QStringLiteral("callLogTimePicker"), QStringLiteral("callLogs/editButton/time"), false}});
    press(date->box());
    QTRY_VERIFY2_WITH_TIMEOUT(answers.done(), qPrintable(QStringLiteral("no ") + answers.waitingFor()), waitMs);
}

// The modal layer open over the window, if any: a dialog's barrier, or a layer of its own.
OverlayLayer *shownLayer(const QWidget *window) {
    for (OverlayLayer *layer : window->findChildren<OverlayLayer *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (layer->isVisible())
            return layer;
    }
    return nullptr;
}

// The report pages' pickers, each opened from its chip on the performance page's filter bar: the date-range
// panel that every report and call list shares, and the agent picker. They open as the agent would find them,
// whatever stands over the window, so that what they stand on is what the visit checks.
void reportPickers(ZambrelApp *root, const Walk::Visit &visit, int waitMs) {
    QWidget *page = showSection(root, DashboardSection::performance);
    QVERIFY2(page, "the performance report is not offered");
    auto *bar = waitForShown<PerformanceFilterBar>(page, QString(), waitMs);
    QVERIFY2(bar, "the performance page shows no filter bar");
    QWidget *window = page->window();
    const QList<std::pair<QString, QWidget *>> pickers = {
        {QStringLiteral("performance/dateChip/dateRange"), bar->dateChip()},
        {QStringLiteral("performance/agentChip/agentPicker"), bar->agentChip()}};
    for (const auto &[name, chip] : pickers) {
        press(chip);
        QPointer<OverlayLayer> layer;
        QTRY_VERIFY2_WITH_TIMEOUT((layer = shownLayer(window)), qPrintable(name + QStringLiteral(": nothing opened")),
                                  waitMs);
        visit(name, page);
        if (QTest::currentTestFailed())
            return;
        screen_walk::closeDialogs(window);
        QTRY_VERIFY(!layer || !layer->isVisible());
    }
}

// The settings panel's questions: a permission's guide and signing out.
void settingsPanel(ZambrelApp *root, const Walk::Visit &visit, int waitMs) {
    Navigator *navigator = root->navigator();
    navigator->pushAndRemoveUntil(
        AppRouter::generateRoute(RouteSettings{QStringLiteral("/settingsPanel"), std::nullopt}, root->sipUserAgent()),
        [](const Route &) { return false; });
    const auto shownPanel = [navigator]() -> SettingsPanel * {
        QWidget *page = navigator->topPage();
        if (auto *panel = qobject_cast<SettingsPanel *>(page))
            return panel;
        return page ? page->findChild<SettingsPanel *>() : nullptr;
    };
    SettingsPanel *panel = nullptr;
    QTRY_VERIFY2_WITH_TIMEOUT(
        (panel = shownPanel()),
        qPrintable(QStringLiteral("/settingsPanel shows ") +
                   (navigator->topPage() ? QString::fromLatin1(navigator->topPage()->metaObject()->className())
                                         : QStringLiteral("nothing"))),
        waitMs);
    const auto show = [&](SettingsTab tab) {
        panel->switchTab(tab);
        QTRY_VERIFY(panel->currentTab() == tab && !panel->isFading());
    };
    show(SettingsTab::permissions);
    visitDialog(visit, QStringLiteral("/settingsPanel/permissionCard"),
                waitForShown(panel, QStringLiteral("permissionCard:Microphone"), waitMs),
                QStringLiteral("permissionInfoDialog"), waitMs);
    if (QTest::currentTestFailed())
        return;
    show(SettingsTab::profile);
    visitDialog(visit, QStringLiteral("/settingsPanel/panelSignOut"),
                waitForShown(panel, QStringLiteral("panelSignOut"), waitMs), QStringLiteral("panelSignOutDialog"),
                waitMs);
}

} // namespace

void dialogs(ZambrelApp *root, const Walk::Visit &visit, int waitMs) {
    for (const auto &step : {callDetails, logsViewer, callLogPickers, reportPickers, settingsPanel}) {
        step(root, visit, waitMs);
        if (QTest::currentTestFailed())
            return;
    }
}

} // namespace dialog_walk
