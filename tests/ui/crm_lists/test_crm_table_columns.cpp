#include "Features/call_history_feature/presentation/call_history_panel.h"
#include "Features/crm_features/call_logs_features/presentation/desktop/call_log_list_views.h"
#include "Features/crm_features/call_logs_features/presentation/desktop/windows_call_logs_view.h"
#include "Features/crm_features/contacts_features/presentation/desktop/contact_list_views.h"
#include "Features/crm_features/contacts_features/presentation/desktop/windows_contacts_view.h"
#include "Features/crm_features/leads_features/presentation/desktop/windows_leads_view.h"
#include "Features/crm_features/shared/presentation/call_list_page.h"
#include "Features/crm_features/tickets_features/presentation/desktop/ticket_list_views.h"
#include "Features/crm_features/tickets_features/presentation/desktop/windows_tickets_view.h"
#include "Features/layout/logic/dashboard_section.h"
#include "Features/layout/presentation/dashboard_layout_screen.h"
#include "Features/layout/presentation/desktop_layout.h"
#include "Features/layout/presentation/phone_side_panel.h"
#include "core/app/app_mode.h"
#include "core/di/injection_container.h"
#include "core/networking/http_client.h"
#include "core/networking/http_client_factory.h"
#include "core/services/shared_pref.h"
#include "core/utils/bidi_text.h"
#include "core/widgets/elided_label.h"
#include "dev_server.h"
#include "ui/settings/settings_test_support.h"
#include "unit/server/test_support.h"
#include "zambrel_app.h"

#include "support/drawn_text.h"
#include "support/every_right.h"
#include "support/label_fit.h"
#include "support/screen_test.h"
#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTemporaryDir>

#include <QtTest>

#include <algorithm>

using server_test::await;

namespace crm_table_columns {

using screen_test::networkWaitMs;

// A real status of a tenant, longer than the status column's share at every width.
const QString longStatus = QStringLiteral("Waiting for third-party vendor");
// Names the phone panel's history draws cut, and one it draws whole with a mark at its edge.
const QString longLatinName = QStringLiteral("Jonathan Alexander Whitfield-Montgomery");
const QString shortLatinName = QStringLiteral("Acme Ltd.");
const QString longArabicName = QStringLiteral("عبد الرحمن بن محمد بن عبد العزيز الهاشمي القرشي");

// The first line of a history row as it is drawn: its runs from left to right, each run's characters in the order
// they stand on screen, without the invisible isolate marks; and the span they cover.
struct DrawnLine {
    QString leftToRight;
    QRectF span;
};

DrawnLine firstLineOf(QWidget *tile) {
    using drawn_text::DrawnRun;
    QList<DrawnRun> runs;
    for (const DrawnRun &run : drawn_text::runsOf(tile))
        if (run.box.center().y() < 28 && !withoutIsolates(run.text).isEmpty())
            runs << run;
    std::sort(runs.begin(), runs.end(), [](const DrawnRun &a, const DrawnRun &b) { return a.box.x() < b.box.x(); });
    DrawnLine line;
    for (const DrawnRun &run : runs) {
        QString shown = withoutIsolates(run.text);
        if (run.rightToLeft)
            std::reverse(shown.begin(), shown.end());
        line.leftToRight += shown;
        line.span = line.span.isNull() ? run.box : line.span.united(run.box);
    }
    return line;
}

// The history's rows of the calls this test named.
QList<QWidget *> namedTiles(const QWidget *history) {
    QList<QWidget *> tiles;
    for (QWidget *tile : history->findChildren<QWidget *>(QStringLiteral("historyCallTile"))) {
        const QString name = tile->property("displayName").toString();
        if (tile->isVisibleTo(history) && (name == longLatinName || name == shortLatinName || name == longArabicName))
            tiles << tile;
    }
    return tiles;
}

QString reversed(QString text) {
    std::reverse(text.begin(), text.end());
    return text;
}

// What is wrong with how a history row draws its name: it must read in its own script's direction, with a cut
// name's "…" at the name's own end, and start where the row's text starts.
QStringList historyNameFaults(QWidget *tile) {
    const QString name = tile->property("displayName").toString();
    const DrawnLine line = firstLineOf(tile);
    const QChar ellipsis(0x2026);
    const bool cut = line.leftToRight.contains(ellipsis);
    const bool ownRightToLeft = name.isRightToLeft();
    qInfo().noquote() << "history row" << name << "is drawn as" << line.leftToRight << "over" << line.span;
    QStringList faults;
    // A right-to-left name shows its letters from the right: on screen, from the left, it reads reversed.
    const QString begins = ownRightToLeft ? reversed(name.left(4)) : name.left(4);
    const bool ordered = ownRightToLeft
                             ? line.leftToRight.endsWith(begins) && (!cut || line.leftToRight.startsWith(ellipsis))
                             : line.leftToRight.startsWith(begins) && (!cut || line.leftToRight.endsWith(ellipsis));
    if (!ordered || (!cut && withoutIsolates(line.leftToRight) != (ownRightToLeft ? reversed(name) : name)))
        faults << QStringLiteral("\"%1\" is drawn as \"%2\" (left to right)").arg(name, line.leftToRight);
    // The row's text starts 52 px in from its leading edge (the status tile's side).
    const bool rowRightToLeft = tile->layoutDirection() == Qt::RightToLeft;
    const qreal start = rowRightToLeft ? tile->width() - 52 - line.span.right() : line.span.left() - 52;
    if (std::abs(start) > 2)
        faults << QStringLiteral("\"%1\" starts %2 px away from the row's text").arg(name).arg(start);
    return faults;
}

// A cell of a table line: the widget its layout holds, where it stands in the table.
struct LineCell {
    QWidget *widget;
    int x;
    int width;
};

QList<LineCell> cellsOf(const QWidget *table, QWidget *line) {
    QList<LineCell> cells;
    QLayout *layout = line->layout();
    for (int i = 0; layout && i < layout->count(); ++i) {
        QWidget *cell = layout->itemAt(i)->widget();
        if (cell && cell->isVisibleTo(table))
            cells.append({cell, cell->mapTo(table, QPoint(0, 0)).x(), cell->width()});
    }
    return cells;
}

QString titleOf(const QWidget *cell) {
    const auto *label = qobject_cast<const QLabel *>(cell);
    if (!label)
        return {};
    const QVariant full = label->property("fullText");
    return withoutIsolates(full.isValid() ? full.toString() : label->text());
}

// Every title of the header stands over a cell of the same place and width in each row.
QStringList titlesOffTheirCells(const QWidget *table, QWidget *header, const QList<QWidget *> &rows) {
    QStringList faults;
    for (const LineCell &title : cellsOf(table, header)) {
        const QString text = titleOf(title.widget);
        if (text.isEmpty())
            continue;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            const QList<LineCell> cells = cellsOf(table, rows.at(r));
            const bool under = std::any_of(cells.begin(), cells.end(), [&](const LineCell &cell) {
                return cell.x == title.x && cell.width == title.width;
            });
            if (!under) {
                QStringList spans;
                for (const LineCell &cell : cells)
                    spans << QStringLiteral("%1+%2").arg(cell.x).arg(cell.width);
                faults << QStringLiteral("\"%1\" at %2+%3 is over no cell of row %4 (%5)")
                              .arg(text)
                              .arg(title.x)
                              .arg(title.width)
                              .arg(r)
                              .arg(spans.join(u' '));
                break;
            }
        }
    }
    return faults;
}

// Every Edit and Delete button lies whole inside its row and inside the part of the page that shows the table.
QStringList actionsOutside(const QWidget *table, const QList<QWidget *> &rows) {
    const QWidget *viewport = nullptr;
    for (const QWidget *up = table->parentWidget(); up && !viewport; up = up->parentWidget())
        if (const auto *scroll = qobject_cast<const QAbstractScrollArea *>(up))
            viewport = scroll->viewport();
    QStringList faults;
    if (!viewport)
        return {QStringLiteral("the table is in no scrolling area")};
    static const QStringList names = {QStringLiteral("editTicketButton"), QStringLiteral("deleteTicketButton"),
                                      QStringLiteral("editButton"), QStringLiteral("deleteButton")};
    int seen = 0;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        for (QAbstractButton *button : rows.at(r)->findChildren<QAbstractButton *>()) {
            if (!names.contains(button->objectName()) || !button->isVisibleTo(table))
                continue;
            ++seen;
            const QRect inRow(button->mapTo(rows.at(r), QPoint(0, 0)), button->size());
            const QRect inView(button->mapTo(viewport, QPoint(0, 0)), button->size());
            if (!rows.at(r)->rect().contains(inRow) || inView.left() < 0 || inView.right() >= viewport->width())
                faults << QStringLiteral("%1 of row %2 at %3+%4 (row %5 wide, page %6)")
                              .arg(button->objectName())
                              .arg(r)
                              .arg(inView.x())
                              .arg(inView.width())
                              .arg(rows.at(r)->width())
                              .arg(viewport->width());
        }
    }
    if (seen == 0)
        faults << QStringLiteral("no Edit or Delete button");
    return faults;
}

// The long status's badge fits its cell, cut with the full text as its tooltip, and the subject still reads.
QStringList longStatusFaults(const QWidget *table, const QList<QWidget *> &rows) {
    QStringList faults;
    for (QWidget *row : rows) {
        for (QLabel *badge : row->findChildren<QLabel *>()) {
            if (titleOf(badge) != longStatus)
                continue;
            const QWidget *cell = badge->parentWidget();
            if (!cell->rect().contains(badge->geometry()))
                faults << QStringLiteral("the badge (%1 wide) overflows its cell (%2 wide)")
                              .arg(badge->width())
                              .arg(cell->width());
            if (badge->fontMetrics().horizontalAdvance(badge->text()) > badge->contentsRect().width())
                faults << QStringLiteral("the badge's text \"%1\" is wider than the badge").arg(badge->text());
            if (badge->text() != longStatus && !badge->toolTip().contains(longStatus))
                faults
                    << QStringLiteral("the cut badge \"%1\" has no tooltip with the whole status").arg(badge->text());
            // The subject is the third cell, after the status icon and the ID: beside the long status it still
            // reads, some ten letters at the least.
            const QList<LineCell> cells = cellsOf(table, row);
            const auto *subject = cells.size() < 3 ? nullptr : qobject_cast<const QLabel *>(cells.at(2).widget);
            const QString shown = subject ? withoutIsolates(subject->text()).remove(QChar(0x2026)) : QString();
            if (shown.trimmed().size() < 10)
                faults << QStringLiteral("the subject shows only \"%1\" beside the long status").arg(shown);
            return faults;
        }
    }
    return {QStringLiteral("no row shows the status ") + longStatus};
}

Json ticketRow(int id, const char *name, int status, const QString &statusName) {
    return Json{{"id", id},
                {"name", name},
                {"description", "The customer's printer on floor 3 prints blank pages since Monday."},
                {"ticket_priority_id", 1 + id % 4},
                {"ticket_status_id", status},
                {"ticket_status", {{"id", status}, {"name", statusName.toStdString()}}},
                {"created_at", "2026-01-12T08:30:00.000000Z"}};
}

DevJson historyCall(int id, const QString &name, const char *date) {
    return DevJson{{"id", id},
                   {"call_date", date},
                   {"phone_number", "+97150555" + std::to_string(1000 + id % 1000)},
                   {"duration", 65},
                   {"direction", "inbound"},
                   {"status", "ANSWERED"},
                   {"lead_name", nullptr},
                   {"contact_name", name.toStdString()},
                   {"duration_formatted", "01:05"},
                   {"created_at", "2026-01-06T09:14:08.000000Z"},
                   {"recording_path", nullptr}};
}

// Whether anything in the window still moves towards where it stays: the sections' cross-fade, or a finite
// animation (a fade-in), as opposed to the endless ones of spinners.
bool moving(const QWidget *window) {
    if (window->findChild<QWidget *>(QStringLiteral("sectionCrossFade")))
        return true;
    const QList<QAbstractAnimation *> animations = window->findChildren<QAbstractAnimation *>();
    return std::any_of(animations.begin(), animations.end(), [](const QAbstractAnimation *each) {
        return each->state() == QAbstractAnimation::Running && each->loopCount() != -1;
    });
}

struct Section {
    DashboardSection section;
    QString header; // the header's object name
    QString row;    // each row's object name
};

Section sectionNamed(const QString &name) {
    if (name == u"tickets")
        return {DashboardSection::tickets, QStringLiteral("ticketTableHeader"), QStringLiteral("ticketRow")};
    if (name == u"contacts")
        return {DashboardSection::contacts, QStringLiteral("tableHeader"), QStringLiteral("tableRow")};
    if (name == u"callLogs")
        return {DashboardSection::callLogs, QStringLiteral("tableHeader"), QStringLiteral("tableRow")};
    return {DashboardSection::leads, QStringLiteral("tableHeader"), QStringLiteral("tableRow")};
}

// The table a section shows, once its rows are in.
QWidget *tableOf(const QWidget *root, const QString &section) {
    QWidget *view = nullptr;
    if (section == u"tickets")
        view = root->findChild<WindowsTicketsView *>();
    else if (section == u"contacts")
        view = root->findChild<WindowsContactsView *>();
    else if (section == u"callLogs")
        view = root->findChild<WindowsCallLogsView *>();
    else
        view = root->findChild<WindowsLeadsView *>();
    if (!view)
        return nullptr;
    for (QWidget *child : view->findChildren<QWidget *>()) {
        if ((dynamic_cast<TicketTableView *>(child) || dynamic_cast<ContactTableView *>(child) ||
             dynamic_cast<CallLogTableView *>(child)) &&
            child->isVisibleTo(root) && child->width() > 0)
            return child;
    }
    return nullptr;
}

// What a line of a table shows of each text: the runs its labels paint, where they stand in the table, cut to the
// part each label's cell and line let show.
struct ShownText {
    QString text;
    QRectF box;
};

QList<ShownText> shownTextsOf(const QWidget *table, QWidget *line) {
    QList<ShownText> shown;
    for (QLabel *label : line->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(table) || label->text().isEmpty())
            continue;
        QRectF box;
        for (const drawn_text::DrawnRun &run : drawn_text::runsOf(label))
            box = box.isNull() ? run.box : box.united(run.box);
        box.translate(label->mapTo(table, QPoint(0, 0)));
        for (const QWidget *up = label; up && up != table; up = up->parentWidget())
            box &= QRectF(QRect(up->mapTo(table, QPoint(0, 0)), up->size()));
        if (!box.isEmpty())
            shown.append({withoutIsolates(label->text()), box});
    }
    return shown;
}

// Every two texts of a line that are drawn over each other.
QStringList crossingTexts(const QWidget *table, const QList<QWidget *> &lines) {
    QStringList faults;
    for (QWidget *line : lines) {
        const QList<ShownText> texts = shownTextsOf(table, line);
        if (texts.size() < 2)
            faults << QStringLiteral("%1 shows %2 text(s)").arg(line->objectName()).arg(texts.size());
        for (qsizetype a = 0; a < texts.size(); ++a) {
            for (qsizetype b = a + 1; b < texts.size(); ++b) {
                // Half a pixel apart at the least: a run's box is measured in fractions.
                if (texts.at(a).box.adjusted(0.5, 0.5, -0.5, -0.5).intersects(texts.at(b).box))
                    faults << QStringLiteral("\"%1\" (%2..%3) crosses \"%4\" (%5..%6) in %7")
                                  .arg(texts.at(a).text)
                                  .arg(texts.at(a).box.left())
                                  .arg(texts.at(a).box.right())
                                  .arg(texts.at(b).text)
                                  .arg(texts.at(b).box.left())
                                  .arg(texts.at(b).box.right())
                                  .arg(line->objectName());
            }
        }
    }
    return faults;
}

// The part of the page the table scrolls in.
QAbstractScrollArea *pageOf(const QWidget *table) {
    for (QWidget *up = table->parentWidget(); up; up = up->parentWidget())
        if (auto *scroll = qobject_cast<QAbstractScrollArea *>(up))
            return scroll;
    return nullptr;
}

// Scrolls the table sideways to its end, where the actions stand in either direction, as the agent would to reach
// them.
void scrollToActions(QWidget *table) {
    if (QAbstractScrollArea *page = pageOf(table)) {
        QScrollBar *sideways = page->horizontalScrollBar();
        sideways->setValue(sideways->maximum());
        QCoreApplication::processEvents();
    }
}

// The ticket row's cells whose text must read whole beside the phone panel: the ID, the priority, the status and
// the date, each with the label that shows it.
QStringList cutTicketFacts(QWidget *row) {
    QStringList faults;
    QLayout *layout = row->layout();
    const struct {
        int index;
        const char *name;
    } facts[] = {{1, "ID"}, {4, "priority"}, {5, "status"}, {6, "date"}};
    for (const auto &fact : facts) {
        QWidget *cell = layout && fact.index < layout->count() ? layout->itemAt(fact.index)->widget() : nullptr;
        auto *label = qobject_cast<QLabel *>(cell);
        if (!label && cell)
            label = cell->findChild<QLabel *>();
        if (!label) {
            faults << QStringLiteral("no %1 cell").arg(QLatin1String(fact.name));
            continue;
        }
        const QString full = withoutIsolates(label->property("fullText").toString());
        const QString shown = withoutIsolates(label->text());
        const QRect inCell(label->mapTo(cell, QPoint(0, 0)), label->size());
        const QString cut = label_fit::cut(label);
        if (shown != full || shown.contains(QChar(0x2026)) || !cut.isEmpty() || !cell->rect().contains(inCell))
            faults << QStringLiteral("the %1 \"%2\" shows as \"%3\" in %4 of %5 px %6")
                          .arg(QLatin1String(fact.name), full, shown)
                          .arg(cell->width())
                          .arg(label->sizeHint().width())
                          .arg(cut);
    }
    return faults;
}

// The titles of the columns whose values an agent reads out or dials: a phone number, a date, a status or a
// priority, an id, a direction.
const QStringList readWholeTitles = {
    QStringLiteral("Phone"),     QStringLiteral("Status"), QStringLiteral("Created At"), QStringLiteral("Call Date"),
    QStringLiteral("Direction"), QStringLiteral("ID"),     QStringLiteral("Priority"),   QStringLiteral("Created")};

// Every text under such a title that shows less than its whole: cut with an ellipsis, or wider than its label.
// Returns too how many such texts it looked at.
QStringList cutReadValues(const QWidget *table, QWidget *header, const QList<QWidget *> &rows, int *looked) {
    QList<LineCell> columns;
    QStringList titles;
    for (const LineCell &title : cellsOf(table, header)) {
        if (readWholeTitles.contains(titleOf(title.widget))) {
            columns << title;
            titles << titleOf(title.widget);
        }
    }
    QStringList faults;
    if (columns.isEmpty())
        return {QStringLiteral("no column of phone numbers, dates, statuses or ids")};
    *looked = 0;
    for (qsizetype r = 0; r < rows.size(); ++r) {
        for (ElidedLabel *label : rows.at(r)->findChildren<ElidedLabel *>()) {
            if (!label->isVisibleTo(table))
                continue;
            const int middle = label->mapTo(table, QPoint(label->width() / 2, 0)).x();
            qsizetype column = -1;
            for (qsizetype c = 0; c < columns.size() && column < 0; ++c)
                if (middle >= columns.at(c).x && middle < columns.at(c).x + columns.at(c).width)
                    column = c;
            if (column < 0)
                continue;
            ++*looked;
            const QString full = withoutIsolates(label->fullText());
            const QString shown = withoutIsolates(label->text());
            const QString cut = label_fit::cut(label);
            if (shown != full || !cut.isEmpty())
                faults << QStringLiteral("row %1, %2: \"%3\" shows as \"%4\" in %5 of %6 px %7")
                              .arg(r)
                              .arg(titles.at(column), full, shown)
                              .arg(label->width())
                              .arg(label->sizeHint().width())
                              .arg(cut);
        }
    }
    return faults;
}

} // namespace crm_table_columns

using namespace crm_table_columns;

// The CRM tables as the workspace shows them beside the open phone panel, at the common desktop sizes and in both
// languages: every title stands over its cells, Edit and Delete stay whole, a long ticket status elides with its
// tooltip; and the phone panel's history draws each caller's name in the name's own direction.
class CrmTableColumnsTest : public QObject {
    Q_OBJECT

    DevServer server_;
    quint16 port_ = 0;
    QTemporaryDir preferences_;
    std::unique_ptr<QWidget> window_;
    QtWindowManager windowManager_;
    ZambrelApp *root_ = nullptr;
    QString shownLanguage_;

    // The workspace in a window of the given size, language and theme, with the phone panel open.
    DashboardLayoutScreen *workspace(QSize size, const QString &language, const QString &mode) {
        if (language + mode != shownLanguage_) {
            delete root_;
            root_ = nullptr;
            window_.reset();
            await(SharedPref::preferences().setString(QStringLiteral("LOCALE"), language));
            await(SharedPref::preferences().setString(QStringLiteral("mode"), mode));
            root_ = settings_test::showRootView(window_, windowManager_, size, QStringLiteral("/home"));
            shownLanguage_ = language + mode;
        }
        window_->resize(size);
        DashboardLayoutScreen *home = nullptr;
        if (!QTest::qWaitFor(
                [&] {
                    return (home = root_->findChild<DashboardLayoutScreen *>()) && home->desktopLayout() &&
                           home->desktopLayout()->phonePanel() &&
                           home->desktopLayout()->phonePanel()->openFactor() == 1.0;
                },
                networkWaitMs))
            return nullptr;
        return home;
    }

    // Lets what a resize or a section change queued land, the sections' cross-fade and the fade-ins end, and the
    // rows inside the scroll area lay out.
    void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_VERIFY(!moving(window_.get()));
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    // The tickets the server answers with: a page of its own with one waiting on a long status, or the fixtures'.
    void serveTickets(bool longStatusPage) {
        server_.clearFaults();
        if (!longStatusPage)
            return;
        Json rows = Json::array();
        rows.push_back(ticketRow(101, "Printer offline on floor 3", 1, QStringLiteral("Open")));
        rows.push_back(ticketRow(102, "Vendor must replace the fuser unit", 7, longStatus));
        rows.push_back(ticketRow(103, "Refund not received", 3, QStringLiteral("Awaiting customer")));
        rows.push_back(ticketRow(104, "Password reset", 4, QStringLiteral("Resolved")));
        DevFault tickets;
        tickets.tenant = QStringLiteral("acme");
        tickets.path = QStringLiteral("/api/tickets");
        tickets.status = 200;
        tickets.body = QByteArray::fromStdString(
            Json{{"status", true}, {"data", Json::array({{{"current_page", 1}, {"last_page", 1}, {"data", rows}}})}}
                .dump());
        tickets.count = -1;
        server_.addFault(tickets);
    }

    // Opens a section at the workspace's size and waits for its table's header and rows to lay out.
    QWidget *openTable(DashboardLayoutScreen *home, const QString &section, QWidget **header, QList<QWidget *> *rows) {
        const Section shown = sectionNamed(section);
        home->sections()->openLanding(); // away first, so the section is built anew at this size
        home->sections()->emit(shown.section);
        QWidget *table = nullptr;
        if (!QTest::qWaitFor([&] { return (table = tableOf(root_, section)); }, networkWaitMs))
            return nullptr;
        if (!QTest::qWaitFor([&] { return !(*rows = table->findChildren<QWidget *>(shown.row)).isEmpty(); },
                             networkWaitMs))
            return nullptr;
        settle();
        *header = table->findChild<QWidget *>(shown.header);
        *rows = table->findChildren<QWidget *>(shown.row);
        return *header ? table : nullptr;
    }

    void save(const QString &name) {
        const QString folder = qEnvironmentVariable("KIVORA_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            QVERIFY(window_->grab().save(QDir(folder).filePath(name + QStringLiteral(".png"))));
    }

private Q_SLOTS:
    void initTestCase() {
        port_ = settings_test::startServerAndShell(server_, windowManager_);
        QVERIFY(port_ != 0);
        server_.setPermissions(QStringLiteral("acme"), QStringLiteral("agent@acme.test"), everyRight());
        // Calls the history shows first, named in either script.
        server_.callLogStore().addRow(QStringLiteral("acme"), historyCall(9901, longLatinName, "2026-01-06 09:12:03"));
        server_.callLogStore().addRow(QStringLiteral("acme"), historyCall(9902, shortLatinName, "2026-01-06 09:20:00"));
        server_.callLogStore().addRow(QStringLiteral("acme"), historyCall(9903, longArabicName, "2026-01-06 09:30:00"));

        server_test::openFreshPreferences(preferences_);
        await(setupInjector());
        settings_test::storeSignedInAgent(port_);
    }

    void cleanupTestCase() {
        delete root_;
        root_ = nullptr;
        window_.reset();
        WindowManager::setInstance(nullptr);
    }

    void tablesKeepTheirColumnsBesideThePhonePanel_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("section");
        for (const char *language : {"en", "ar"})
            for (const char *mode : {"light", "dark"})
                for (const QSize size : {QSize(1280, 800), QSize(1440, 900), QSize(1920, 1080)})
                    for (const char *section : {"leads", "contacts", "tickets", "callLogs"})
                        QTest::addRow("%s %s %dx%d %s", language, mode, size.width(), size.height(), section)
                            << QString::fromLatin1(language) << QString::fromLatin1(mode) << size
                            << QString::fromLatin1(section);
    }
    void tablesKeepTheirColumnsBesideThePhonePanel() {
        QFETCH(QString, language);
        QFETCH(QString, mode);
        QFETCH(QSize, size);
        QFETCH(QString, section);
        serveTickets(true);
        DashboardLayoutScreen *home = workspace(size, language, mode);
        QVERIFY(home);
        const Section shown = sectionNamed(section);
        home->sections()->openLanding(); // away first, so the section is built anew at this size
        home->sections()->emit(shown.section);
        QWidget *table = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((table = tableOf(root_, section)), networkWaitMs);
        QWidget *header = table->findChild<QWidget *>(shown.header);
        QVERIFY(header);
        QList<QWidget *> rows;
        QTRY_VERIFY_WITH_TIMEOUT(!(rows = table->findChildren<QWidget *>(shown.row)).isEmpty(), networkWaitMs);
        settle();
        save(QStringLiteral("crm_table_%1_%2_%3x%4_%5")
                 .arg(language, mode)
                 .arg(size.width())
                 .arg(size.height())
                 .arg(section));
        QCOMPARE(window_->size(), size);

        QStringList faults =
            titlesOffTheirCells(table, header, rows) + actionsOutside(table, rows) + label_fit::cutLabels(table);
        if (section == u"tickets")
            faults << longStatusFaults(table, rows);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
    }

    // The fixtures' tickets at the smallest common size beside the phone panel: the ID, priority, status and date
    // of every row read whole, and the subject and the description make do with what is left.
    void ticketFactsReadWholeBesideThePhonePanel_data() { historyDrawsEachNameInItsOwnDirection_data(); }
    void ticketFactsReadWholeBesideThePhonePanel() {
        QFETCH(QString, language);
        QFETCH(QString, mode);
        serveTickets(false);
        DashboardLayoutScreen *home = workspace({1280, 800}, language, mode);
        QVERIFY(home);
        QWidget *header = nullptr;
        QList<QWidget *> rows;
        QWidget *table = openTable(home, QStringLiteral("tickets"), &header, &rows);
        QVERIFY(table);
        save(QStringLiteral("crm_table_ticket_facts_%1_%2").arg(language, mode));
        // Whole and in view: the row fits the page, nothing of it waits behind a sideways scroll.
        QAbstractScrollArea *page = pageOf(table);
        QVERIFY(page);
        QCOMPARE(page->horizontalScrollBar()->maximum(), 0);
        QStringList faults;
        for (qsizetype r = 0; r < rows.size(); ++r)
            for (const QString &fault : cutTicketFacts(rows.at(r)))
                faults << QStringLiteral("row %1: %2").arg(r).arg(fault);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
    }

    // Where a ringing call's phone panel leaves the page some 400-470 px, every table keeps each text in its own
    // column (the table scrolls sideways), and Edit and Delete whole.
    void tablesKeepTextsApartBesideARingingCall_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("pageWidth");
        QTest::addColumn<QString>("section");
        for (const char *language : {"en", "ar"})
            for (const int pageWidth : {470, 400})
                for (const char *section : {"leads", "contacts", "tickets", "callLogs"})
                    QTest::addRow("%s %d %s", language, pageWidth, section)
                        << QString::fromLatin1(language) << pageWidth << QString::fromLatin1(section);
    }
    void tablesKeepTextsApartBesideARingingCall() {
        QFETCH(QString, language);
        QFETCH(int, pageWidth);
        QFETCH(QString, section);
        serveTickets(false);
        DashboardLayoutScreen *home = workspace({1280, 800}, language, QStringLiteral("light"));
        QVERIFY(home);
        PhonePanelCubit *panel = home->phonePanel();
        panel->setCallLive(true);
        const auto ended = qScopeGuard([panel] { panel->setCallLive(false); });
        QWidget *header = nullptr;
        QList<QWidget *> rows;
        QWidget *table = openTable(home, section, &header, &rows);
        QVERIFY(table);
        // The window narrowed until the page beside the rail and the ringing call's panel is as wide as asked.
        QAbstractScrollArea *page = pageOf(table);
        QVERIFY(page);
        window_->resize(window_->width() - (page->width() - pageWidth), window_->height());
        QVERIFY((table = openTable(home, section, &header, &rows)));
        QVERIFY((page = pageOf(table)));
        QCOMPARE(page->width(), pageWidth);
        save(QStringLiteral("crm_table_ringing_%1_%2_%3").arg(language).arg(pageWidth).arg(section));

        QStringList faults = crossingTexts(table, QList<QWidget *>{header} + rows) + label_fit::cutLabels(table);
        if (table->width() > page->viewport()->width() && !page->horizontalScrollBar()->isVisible())
            faults << QStringLiteral("the table is %1 px wide on a page of %2 px, with no bar to scroll it")
                          .arg(table->width())
                          .arg(page->viewport()->width());
        scrollToActions(table);
        save(QStringLiteral("crm_table_ringing_%1_%2_%3_actions").arg(language).arg(pageWidth).arg(section));
        faults << actionsOutside(table, rows);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
    }

    // Beside the phone panel at the common laptop sizes, and beside a ringing call with the history open, every
    // phone number, date, status and id of each table reads whole: the names and e-mails give way, and past them
    // the table scrolls sideways.
    void readValuesShowWhole_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("ringing");
        QTest::addColumn<QString>("section");
        const struct {
            QSize size;
            bool ringing;
        } screens[] = {{{1366, 768}, false}, {{1280, 800}, false}, {{1280, 800}, true}};
        for (const char *language : {"en", "ar"})
            for (const auto &screen : screens)
                for (const char *section : {"leads", "contacts", "callLogs", "tickets"})
                    QTest::addRow("%s %dx%d%s %s", language, screen.size.width(), screen.size.height(),
                                  screen.ringing ? " ringing" : "", section)
                        << QString::fromLatin1(language) << screen.size << screen.ringing
                        << QString::fromLatin1(section);
    }
    void readValuesShowWhole() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(bool, ringing);
        QFETCH(QString, section);
        serveTickets(false);
        DashboardLayoutScreen *home = workspace(size, language, QStringLiteral("light"));
        QVERIFY(home);
        PhonePanelCubit *panel = home->phonePanel();
        panel->setCallLive(ringing);
        const auto ended = qScopeGuard([panel] { panel->setCallLive(false); });
        // The agent opens the history beside the ringing call, where the window's width had left only the dialer;
        // the dialer comes back afterwards.
        auto *history = home->findChild<CallHistoryPanel *>();
        QVERIFY(history);
        QPointer<QAbstractButton> dialer = home->findChild<QAbstractButton *>(QStringLiteral("dialerSegment"));
        bool historyOpened = false;
        const auto dialerBack = qScopeGuard([&] {
            if (historyOpened && dialer)
                dialer->click();
        });
        if (ringing && !history->isVisible()) {
            auto *historyTab = home->findChild<QAbstractButton *>(QStringLiteral("historySegment"));
            QVERIFY(historyTab && dialer);
            historyTab->click();
            historyOpened = true;
            QTRY_VERIFY(history->isVisible());
        }
        QWidget *header = nullptr;
        QList<QWidget *> rows;
        QWidget *table = openTable(home, section, &header, &rows);
        QVERIFY(table);
        QCOMPARE(window_->size(), size);
        if (ringing)
            QVERIFY(history->isVisible());
        save(QStringLiteral("crm_table_read_whole_%1_%2x%3%4_%5")
                 .arg(language)
                 .arg(size.width())
                 .arg(size.height())
                 .arg(ringing ? QStringLiteral("_ringing") : QString())
                 .arg(section));
        int looked = 0;
        QStringList faults = cutReadValues(table, header, rows, &looked);
        if (looked < rows.size())
            faults << QStringLiteral("only %1 phone, date, status or id texts in %2 rows").arg(looked).arg(rows.size());
        QAbstractScrollArea *page = pageOf(table);
        QVERIFY(page);
        if (table->width() > page->viewport()->width() && !page->horizontalScrollBar()->isVisible())
            faults << QStringLiteral("the table is %1 px wide on a page of %2 px, with no bar to scroll it")
                          .arg(table->width())
                          .arg(page->viewport()->width());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
    }

    // The call-record lists by the same rule, beside the phone panel at the common laptop sizes and beside a
    // ringing call with the history open: every caller's number, time, duration, event or outcome and queue of the
    // rows in view reads whole, and a row wider than the page scrolls sideways.
    void callListValuesShowWhole_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("ringing");
        QTest::addColumn<int>("section");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("cells"); // the object names of the cells every row shows whole
        const struct {
            QSize size;
            bool ringing;
        } screens[] = {{{1366, 768}, false}, {{1280, 800}, false}, {{1280, 800}, true}};
        const struct {
            const char *name;
            DashboardSection section;
            const char *row;
            QStringList cells;
        } lists[] = {
            {"answered",
             DashboardSection::answeredCalls,
             "answeredRow",
             {"callerCell", "queueCell", "durationCell", "timeCell"}},
            {"missed",
             DashboardSection::missedCalls,
             "missedRow",
             {"callerCell", "timeCell", "queueCell", "eventBadge", "waitCell"}},
            {"outbound", DashboardSection::outboundCalls, "outboundRow", {"callerCell", "outcomeBadge", "timeCell"}}};
        for (const char *language : {"en", "ar"})
            for (const auto &screen : screens)
                for (const auto &list : lists)
                    QTest::addRow("%s %dx%d%s %s", language, screen.size.width(), screen.size.height(),
                                  screen.ringing ? " ringing" : "", list.name)
                        << QString::fromLatin1(language) << screen.size << screen.ringing << int(list.section)
                        << QString::fromLatin1(list.row) << list.cells;
    }
    void callListValuesShowWhole() {
        QFETCH(QString, language);
        QFETCH(QSize, size);
        QFETCH(bool, ringing);
        QFETCH(int, section);
        QFETCH(QString, row);
        QFETCH(QStringList, cells);
        serveTickets(false);
        DashboardLayoutScreen *home = workspace(size, language, QStringLiteral("light"));
        QVERIFY(home);
        PhonePanelCubit *panel = home->phonePanel();
        panel->setCallLive(ringing);
        const auto ended = qScopeGuard([panel] { panel->setCallLive(false); });
        auto *history = home->findChild<CallHistoryPanel *>();
        QVERIFY(history);
        QPointer<QAbstractButton> dialer = home->findChild<QAbstractButton *>(QStringLiteral("dialerSegment"));
        bool historyOpened = false;
        const auto dialerBack = qScopeGuard([&] {
            if (historyOpened && dialer)
                dialer->click();
        });
        if (ringing && !history->isVisible()) {
            auto *historyTab = home->findChild<QAbstractButton *>(QStringLiteral("historySegment"));
            QVERIFY(historyTab && dialer);
            historyTab->click();
            historyOpened = true;
            QTRY_VERIFY(history->isVisible());
        }
        home->sections()->openLanding(); // away first, so the section is built anew at this size
        home->sections()->emit(DashboardSection(section));
        CallListPage *page = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((page = root_->findChild<CallListPage *>()) && page->isVisibleTo(root_),
                                 networkWaitMs);
        QList<QWidget *> rows;
        QTRY_VERIFY_WITH_TIMEOUT(!(rows = page->rowsView()->viewport()->findChildren<QWidget *>(row)).isEmpty(),
                                 networkWaitMs);
        settle();
        QCOMPARE(window_->size(), size);
        if (ringing)
            QVERIFY(history->isVisible());
        save(QStringLiteral("call_list_read_whole_%1_%2x%3%4_%5")
                 .arg(language)
                 .arg(size.width())
                 .arg(size.height())
                 .arg(ringing ? QStringLiteral("_ringing") : QString())
                 .arg(row));
        rows = page->rowsView()->viewport()->findChildren<QWidget *>(row);
        QStringList faults;
        for (qsizetype r = 0; r < rows.size(); ++r) {
            for (const QString &name : cells) {
                auto *label = rows.at(r)->findChild<ElidedLabel *>(name);
                if (!label || !label->isVisibleTo(rows.at(r))) {
                    faults << QStringLiteral("row %1 shows no %2").arg(r).arg(name);
                    continue;
                }
                const QString full = withoutIsolates(label->fullText());
                const QString shown = withoutIsolates(label->text());
                const QString cut = label_fit::cut(label);
                if (shown != full || !cut.isEmpty())
                    faults << QStringLiteral("row %1, %2: \"%3\" shows as \"%4\" in %5 of %6 px %7")
                                  .arg(r)
                                  .arg(name, full, shown)
                                  .arg(label->width())
                                  .arg(label->sizeHint().width())
                                  .arg(cut);
            }
        }
        CallRowsView *view = page->rowsView();
        if (rows.constFirst()->width() > view->viewport()->width() && !view->horizontalScrollBar()->isVisible())
            faults << QStringLiteral("the rows are %1 px wide in a view of %2 px, with no bar to scroll them")
                          .arg(rows.constFirst()->width())
                          .arg(view->viewport()->width());
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
    }

    void historyDrawsEachNameInItsOwnDirection_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("mode");
        QTest::newRow("en light") << "en"
                                  << "light";
        QTest::newRow("ar dark") << "ar"
                                 << "dark";
    }
    void historyDrawsEachNameInItsOwnDirection() {
        QFETCH(QString, language);
        QFETCH(QString, mode);
        // The history column shows beside the dial pad where the section keeps its room: the widest size.
        DashboardLayoutScreen *home = workspace({1920, 1080}, language, mode);
        QVERIFY(home);
        auto *history = home->findChild<CallHistoryPanel *>();
        QVERIFY(history);
        QTRY_VERIFY(history->isVisible());
        QList<QWidget *> tiles;
        QTRY_VERIFY_WITH_TIMEOUT((tiles = namedTiles(history)).size() == 3, networkWaitMs);
        settle();
        save(QStringLiteral("crm_table_history_%1_%2").arg(language, mode));
        QStringList faults;
        for (QWidget *tile : tiles)
            faults << historyNameFaults(tile);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("\n  "))));
    }
};

QTEST_MAIN(CrmTableColumnsTest)
#include "test_crm_table_columns.moc"
