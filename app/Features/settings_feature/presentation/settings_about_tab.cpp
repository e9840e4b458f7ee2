/*
 * Builds the About tab: logo, product name and version, the build date, and a card with the state
 * of the logs and crash dumps and the buttons that act on them. The card's numbers are read while
 * the page is built, so they change only when the view builds the tab again, as it does after a
 * successful import. The import waits in a coroutine, and the view can be destroyed meanwhile, so
 * the handlers reach it through a QPointer. Outcomes that need telling go to the view's message
 * bar.
 */
#include "Features/settings_feature/logic/about_facts.h"
#include "Features/settings_feature/presentation/compact_settings_view.h"
#include "Features/settings_feature/presentation/logs_viewer_dialog.h"
#include "Features/settings_feature/presentation/settings_parts.h"
#include "Features/settings_feature/presentation/settings_tabs.h"
#include "Features/settings_feature/presentation/settings_texts.h"
#include "core/app/app_environment.h"
#include "core/services/desktop_seams.h"
#include "core/utils/error_text.h"
#include "core/utils/run_detached.h"
#include "core/widgets/modal_barrier.h"
#include "services/error_log_service.h"
#include "services/windows_native_crash_service.h"

#include "core/utils/bidi_text.h"
#include "libs/base/private_files.h"

#include <QClipboard>
#include <QDir>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace settings_texts;

namespace {

// Message backgrounds: green for something done, blue for a plain notice, red for a failure. The
// red also colours the dot of waiting dumps.
const QColor successGreen(0x10, 0xB9, 0x81);
const QColor infoBlue(0x3B, 0x82, 0xF6);
const QColor failureRed(0xEF, 0x44, 0x44);

using ViewGuard = QPointer<CompactSettingsView>;

// Opens the log folder in the file manager. When that fails, the path goes to the clipboard and a
// message says so, which leaves the user a way to get there by hand.
void openLogsFolder(CompactSettingsView &view) {
    const QString folder = ErrorLogService::instance().logFolderPath();
    if (folder.isEmpty())
        return;
    if (DesktopSeams::openFolder(folder))
        return;
    // The clipboard gets the bare path, so that it can be pasted as it is; ltrIsolated is applied
    // only to the text shown.
    QGuiApplication::clipboard()->setText(folder);
    view.showMessage(plain(logPathCopied) + ltrIsolated(folder), infoBlue);
}

// Opens the folder of native crash dumps, and does nothing where the service names none. Unlike
// openLogsFolder it has no clipboard fallback: each failure shows a red message with its own
// reason.
void openDumpsFolder(CompactSettingsView &view) {
    const std::optional<QString> folder = WindowsNativeCrashService::getNativeCrashDirectory();
    if (!folder)
        return;
    // Made before it is opened, because the file manager needs a folder that exists.
    if (!kivora::private_files::makeFolder(*folder)) {
        view.showMessage(plain(openDumpsFailed) + QStringLiteral("cannot create ") + ltrIsolated(*folder), failureRed);
        return;
    }
    if (!DesktopSeams::openFolder(*folder))
        view.showMessage(plain(openDumpsFailed) + QStringLiteral("the file manager did not start"), failureRed);
}

// Imports the waiting dumps and reports the result. The guard is taken by value, so the coroutine
// keeps its own copy while it is suspended.
QCoro::Task<void> importCrashDumps(ViewGuard view) {
    int count = 0;
    std::exception_ptr failure;
    try {
        count = co_await WindowsNativeCrashService::importPendingReports();
    } catch (...) {
        // Kept rather than reported here, so that success and failure both pass the same check of
        // the view below.
        failure = std::current_exception();
    }
    // The view may have been destroyed during the wait. The import itself has ended by then; only
    // its report is dropped.
    if (!view)
        co_return;
    if (failure) {
        view->showMessage(plain(importFailed) + errorText(failure), failureRed);
        co_return;
    }
    // Builds the tab anew so that the dump row shows the count and size after the import. This
    // replaces the card and its buttons, but the view stays, so the message can follow.
    view->rebuild();
    // A count of 3 puts "3" between the two halves of the success text; 0 gets the blue notice
    // instead.
    if (count != 0)
        view->showMessage(plain(imported) + QString::number(count) + plain(importedTail), successGreen);
    else
        view->showMessage(plain(noNewDumps), infoBlue);
}

// Gives the card's buttons one look, and each an object name to find it by.
QPushButton *logAction(const QString &name, SymbolIcon icon, const QString &label, const SettingsLook &look) {
    QPushButton *action = settings_parts::button(icon, label, look.accent, false);
    action->setObjectName(name);
    return action;
}

QWidget *logsCard(CompactSettingsView &view, const SettingsLook &look) {
    // Read once for both rows, so the log size and the dump numbers come from the same call.
    const about_facts::CrashLogsSummary summary = about_facts::crashLogsSummary();
    const ViewGuard guard(&view);
    QVBoxLayout *column = nullptr;
    QWidget *card = settings_parts::card(look, &column);
    card->setObjectName(QStringLiteral("crashLogsCard"));
    QLabel *heading = nullptr;
    column->addWidget(settings_parts::iconText(SymbolIcon::bug, 20, plain(crashLogs), look.text, &heading));
    heading->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; font-weight: 600;").arg(look.text.name()));
    column->addWidget(settings_parts::note(plain(crashLogsSubtitle), look));
    QWidget *logRow = settings_parts::infoRow(SymbolIcon::file, look.muted, plain(errorLogs),
                                              plain(sizePrefix) + summary.logSize, look);
    logRow->setObjectName(QStringLiteral("logSizeRow"));
    column->addWidget(logRow);
    // A red dot while dumps wait, a grey one without.
    QWidget *dumpRow =
        settings_parts::infoRow(SymbolIcon::dot, summary.dumpCount > 0 ? failureRed : look.muted, plain(crashDumps),
                                QString::number(summary.dumpCount) + plain(dumpsJoin) + summary.dumpSize, look);
    dumpRow->setObjectName(QStringLiteral("dumpRow"));
    column->addWidget(dumpRow);

    auto *grid = new QGridLayout;
    // The underscore only keeps this button apart from the view parameter; it is a local, not a
    // member.
    QPushButton *view_ = logAction(QStringLiteral("viewLogs"), SymbolIcon::eye, plain(viewLogs), look);
    QObject::connect(view_, &QPushButton::clicked, &view, [guard] {
        if (!guard)
            return;
        auto *dialog = new LogsViewerDialog(guard->isDark(), guard);
        // A closed viewer deletes itself, so each click makes a new one, which lists the log files
        // afresh.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The viewer belongs to the settings that opened it: it goes when they go.
        QObject::connect(guard.data(), &QObject::destroyed, dialog, &QDialog::reject);
        ModalBarrier::open(dialog, guard.data(), {0.5, true, plain(errorLogs)});
    });
    QPushButton *folder = logAction(QStringLiteral("openLogsFolder"), SymbolIcon::folder, plain(openFolder), look);
    QObject::connect(folder, &QPushButton::clicked, &view, [guard] {
        if (guard)
            openLogsFolder(*guard);
    });
    QPushButton *import = logAction(QStringLiteral("importDumps"), SymbolIcon::download, plain(importDumps), look);
    QObject::connect(import, &QPushButton::clicked, &view, [guard] {
        // The click handler returns without waiting for the import, which carries its own copy of
        // the guard.
        if (guard)
            runDetached(importCrashDumps(guard));
    });
    QPushButton *dumps = logAction(QStringLiteral("openDumps"), SymbolIcon::archive, plain(openDumps), look);
    QObject::connect(dumps, &QPushButton::clicked, &view, [guard] {
        if (guard)
            openDumpsFolder(*guard);
    });
    grid->addWidget(view_, 0, 0);
    grid->addWidget(folder, 0, 1);
    grid->addWidget(import, 1, 0);
    grid->addWidget(dumps, 1, 1);
    column->addLayout(grid);
    return card;
}

} // namespace

namespace settings_tabs {

// Builds the page without a parent and returns it, so the caller has to take it over. Colours,
// texts and version are fixed at this moment; a change to the view's state shows after the next
// rebuild.
QWidget *about(CompactSettingsView &view) {
    const SettingsLook look = SettingsLook::of(view.isDark());
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(20, 16, 20, 24);
    column->setSpacing(12);

    QLabel *logo = settings_parts::logoTile(96, look);
    column->addWidget(logo, 0, Qt::AlignHCenter);
    auto *product = new QLabel(plain(productName));
    product->setAlignment(Qt::AlignCenter);
    product->setStyleSheet(QStringLiteral("color: %1; font-size: 24px; font-weight: 800;").arg(look.text.name()));
    column->addWidget(product);
    QLabel *line = settings_parts::note(pick(&view, tagline), look);
    line->setAlignment(Qt::AlignCenter);
    column->addWidget(line);
    // The text needs its namespace here: the label being declared is also called version and
    // already hides it in its own initializer.
    QLabel *version =
        settings_parts::badge(pick(&view, settings_texts::version) + view.state().appVersion, look.accent);
    version->setObjectName(QStringLiteral("versionBadge"));
    // Without this QLabel would guess the format and could read a version with markup characters
    // as rich text.
    version->setTextFormat(Qt::PlainText);
    column->addWidget(version, 0, Qt::AlignHCenter);

    QWidget *dateRow = settings_parts::infoRow(pick(&view, lastUpdated), about_facts::buildDateText(), look);
    dateRow->setObjectName(QStringLiteral("lastUpdatedRow"));
    column->addWidget(settings_parts::infoCard(pick(&view, applicationInfo), pick(&view, applicationInfoSubtitle),
                                               SymbolIcon::info, look, {dateRow}));
    column->addWidget(logsCard(view, look));
    // Takes up spare height, so the cards stay at the top of a tall window.
    column->addStretch(1);
    return page;
}

} // namespace settings_tabs
