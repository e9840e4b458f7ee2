/*
 * Shows the application's log files one at a time: a strip of chips to choose from, the chosen
 * file's text, and buttons to copy it or list the files again. The constructor builds the widgets
 * and then calls loadLogFiles, which passes the first file to selectLogFile. A click on a chip
 * enters at selectLogFile too, so the text, the name under the title and the marked chip change
 * together. Copy takes the string kept from the last read, not the editor's text.
 */
#include "Features/settings_feature/presentation/logs_viewer_dialog.h"

#include "Features/settings_feature/logic/about_facts.h"
#include "Features/settings_feature/presentation/compact_settings_view.h"
#include "Features/settings_feature/presentation/settings_parts.h"
#include "Features/settings_feature/presentation/settings_texts.h"
#include "core/widgets/modal_barrier.h"
#include "core/widgets/sideways_wheel.h"
#include "services/error_log_service.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace settings_texts;

namespace {

// These values are the page indexes in body_, so the two pages must be inserted in this order.
enum LogsPage { emptyPage, textPage };

// Cuts the fixed parts out of a file name to keep the chip short: "kivora_log_7.log" becomes "7".
// A name without them stays whole.
QString chipLabel(const QString &fileName) {
    QString label = fileName;
    label.remove(QStringLiteral("kivora_log_"));
    label.remove(QStringLiteral(".log"));
    return label;
}

} // namespace

LogsViewerDialog::LogsViewerDialog(bool isDark, QWidget *parent) : QDialog(parent), isDark_(isDark) {
    setObjectName(QStringLiteral("logsViewerDialog"));
    setWindowTitle(plain(errorLogs));
    const SettingsLook look = SettingsLook::of(isDark);
    ModalBarrier::styleCard(this, look.card, look.border);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(10);

    auto *head = new QHBoxLayout;
    auto *titles = new QVBoxLayout;
    QLabel *heading = nullptr;
    titles->addWidget(settings_parts::iconText(SymbolIcon::bug, 20, plain(errorLogs), look.text, &heading));
    heading->setStyleSheet(QStringLiteral("color: %1; font-size: 17px; font-weight: 700;").arg(look.text.name()));
    fileName_ = settings_parts::note(QString(), look);
    fileName_->setObjectName(QStringLiteral("logFileName"));
    titles->addWidget(fileName_);
    head->addLayout(titles, 1);
    auto *close = new QPushButton;
    close->setIcon(symbol_icon::icon(SymbolIcon::close, look.text, close, 16));
    close->setProperty("symbolIcon", QString::fromLatin1(symbol_icon::name(SymbolIcon::close)));
    close->setFlat(true);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    head->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(head);

    auto *chipStrip = new QScrollArea;
    chipStrip->setObjectName(QStringLiteral("logChipStrip"));
    chipStrip->setFrameShape(QFrame::NoFrame);
    // The holder fills the strip while the chips fit and grows past it when they don't, which is
    // what gives the strip something to scroll sideways.
    chipStrip->setWidgetResizable(true);
    chipStrip->setFixedHeight(44);
    chipStrip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollSidewaysOnShiftOrAltWheel(chipStrip);
    auto *chipHolder = new QWidget;
    chips_ = new QHBoxLayout(chipHolder);
    chips_->setContentsMargins(0, 0, 0, 0);
    chipStrip->setWidget(chipHolder);
    column->addWidget(chipStrip);

    body_ = new QStackedWidget;
    auto *emptyBox = new QWidget;
    auto *emptyColumn = new QVBoxLayout(emptyBox);
    emptyColumn->addStretch(1);
    emptyColumn->addWidget(symbol_icon::label(SymbolIcon::inbox, 40, look.muted), 0, Qt::AlignHCenter);
    auto *empty = new QLabel(plain(noLogs) + QLatin1Char('\n') + plain(noLogsDetail));
    empty->setObjectName(QStringLiteral("noLogs"));
    empty->setAlignment(Qt::AlignCenter);
    empty->setStyleSheet(QStringLiteral("color: %1;").arg(look.muted.name()));
    emptyColumn->addWidget(empty);
    emptyColumn->addStretch(1);
    body_->insertWidget(emptyPage, emptyBox);
    text_ = new QPlainTextEdit;
    text_->setObjectName(QStringLiteral("logText"));
    text_->setReadOnly(true);
    text_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Seen whenever the text page is up with an empty text.
    text_->setPlaceholderText(plain(selectLog));
    body_->insertWidget(textPage, text_);
    column->addWidget(body_, 1);

    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    QPushButton *copyButton = settings_parts::button(plain(copy), look.accent, false);
    copyButton->setObjectName(QStringLiteral("copyLog"));
    connect(copyButton, &QPushButton::clicked, this, &LogsViewerDialog::copyContent);
    actions->addWidget(copyButton);
    QPushButton *refreshButton = settings_parts::button(plain(refresh), look.accent, true);
    refreshButton->setObjectName(QStringLiteral("refreshLogs"));
    connect(refreshButton, &QPushButton::clicked, this, &LogsViewerDialog::loadLogFiles);
    actions->addWidget(refreshButton);
    column->addLayout(actions);

    // Must stay last: it writes to fileName_, chips_, body_ and text_, which have no value until
    // the lines above set them.
    loadLogFiles();
}

void LogsViewerDialog::loadLogFiles() {
    logFiles_ = ErrorLogService::instance().getLogFiles();
    body_->setCurrentIndex(logFiles_.isEmpty() ? emptyPage : textPage);
    // first() needs a non-empty list. A refresh comes through here as well, so it goes back to the
    // first file even when another was chosen.
    if (!logFiles_.isEmpty())
        selectLogFile(logFiles_.first());
    // With no files selectLogFile doesn't run, and this call is what clears the old chips.
    rebuildChips();
}

void LogsViewerDialog::selectLogFile(const QFileInfo &file) {
    selectedContent_ = about_facts::readLogText(file.absoluteFilePath());
    // Set before rebuildChips, which finds the chip to mark by comparing names with it.
    selectedFileName_ = file.fileName();
    fileName_->setText(selectedFileName_);
    text_->setPlainText(*selectedContent_);
    rebuildChips();
}

QString LogsViewerDialog::shownText() const { return text_->toPlainText(); }

void LogsViewerDialog::rebuildChips() {
    // Later: the chip being clicked is among them.
    while (QLayoutItem *item = chips_->takeAt(0)) {
        // The stretch at the end of the row is an item without a widget.
        if (QWidget *chip = item->widget()) {
            // deleteLater leaves the chip a child of the strip until the event loop runs again;
            // hidden, it doesn't show among the new ones.
            chip->hide();
            chip->deleteLater();
        }
        // takeAt hands the layout item over to the caller, and deleting it leaves the widget
        // alone.
        delete item;
    }
    const SettingsLook look = SettingsLook::of(isDark_);
    for (const QFileInfo &file : logFiles_) {
        const bool selected = file.fileName() == selectedFileName_;
        QPushButton *chip = settings_parts::button(chipLabel(file.fileName()), look.accent, selected);
        chip->setObjectName(QStringLiteral("logChip"));
        chip->setMinimumHeight(30);
        // The file is captured by value, since a refresh replaces logFiles_ while a click may
        // still be using the entry. The copy lives as long as the chip's connection.
        connect(chip, &QPushButton::clicked, this, [this, file] { selectLogFile(file); });
        chips_->addWidget(chip);
    }
    // Keeps a few chips together at the start of the row instead of spread over its width.
    chips_->addStretch(1);
}

void LogsViewerDialog::copyContent() {
    if (!selectedContent_)
        return;
    QGuiApplication::clipboard()->setText(*selectedContent_);
    // The message needs the settings view as parent; under another parent the text is copied
    // without one.
    if (auto *view = qobject_cast<CompactSettingsView *>(parentWidget()))
        view->showMessage(plain(logCopied), QColor(0x10, 0xB9, 0x81));
}
