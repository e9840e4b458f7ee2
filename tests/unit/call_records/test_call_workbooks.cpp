/*
 * Exports call lists to XLSX files, unpacks them again and checks the cells, then checks file
 * names, sharing and the short texts of the call rows. An export is a coroutine that
 * QCoro::waitFor drives to its end; the path it returns goes to readWorkbook, which turns the XML
 * parts into a ReadSheet of plain texts. The export folder and the preferences are set once before
 * the first test and shared by those that follow. The tests of names and times pass in a fixed
 * moment, so their results do not depend on the day they run.
 */
#include "Features/crm_features/shared/logic/call_workbooks.h"
#include "Features/crm_features/shared/logic/compact_call_format.h"
#include "core/services/desktop_seams.h"
#include "support/zone_scope.h"
#include "unit/server/test_support.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// One part of an XLSX file (a zip), as unzip reads it.
QByteArray workbookPart(const QString &file, const QString &part) {
    // This needs the unzip program on the PATH; -p sends the part to standard output instead of a
    // file. If the program is missing or the part does not exist, the result is empty and the
    // comparisons on the sheet fail, not this function.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), file, part});
    unzip.waitForFinished(10000);
    return unzip.readAllStandardOutput();
}

// The sheet as text cells, row by row, with the style index of each cell; formulas are counted apart.
struct ReadSheet {
    QString name;
    // A text is added only for a cell that refers to a shared string, while styles gets an entry
    // for every cell. An index in rows is thus the column number only as long as nonTextCells is
    // 0.
    QList<QStringList> rows;
    QList<QList<int>> styles;
    int formulas = 0;
    // Counts every cell not marked as a shared string, including one that has a style but no
    // value.
    int nonTextCells = 0;
    QString firstColumnWidth;
    // The last column covered by the first col element, not by the sheet as a whole; it equals the
    // column count only when one element spans them all.
    QString lastColumn;
};

// The shared strings have to be read before the sheet, because its cells hold only positions in
// that list.
ReadSheet readWorkbook(const QString &file) {
    ReadSheet sheet;
    QXmlStreamReader book(workbookPart(file, QStringLiteral("xl/workbook.xml")));
    // readNextStartElement also returns false at each closing tag, so its result cannot end the
    // loop. Only atEnd does, and isStartElement sorts out the stops in between.
    while (book.readNextStartElement() || !book.atEnd())
        if (book.isStartElement() && book.name() == u"sheet")
            sheet.name = book.attributes().value(QStringLiteral("name")).toString();
    // Each t element takes one place in the list, and cells count on that order. A string split
    // into several formatted runs would take several places and shift all those after it.
    QStringList shared;
    QXmlStreamReader strings(workbookPart(file, QStringLiteral("xl/sharedStrings.xml")));
    while (!strings.atEnd())
        if (strings.readNext() == QXmlStreamReader::StartElement && strings.name() == u"t")
            shared << strings.readElementText();
    QXmlStreamReader xml(workbookPart(file, QStringLiteral("xl/worksheets/sheet1.xml")));
    // Remembers the kind of the latest cell until its v element arrives, since the value itself
    // does not say whether it is a string position or a number.
    bool inText = false;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token != QXmlStreamReader::StartElement)
            continue;
        // Only the first col element is taken; the empty width marks that none has been seen yet.
        if (xml.name() == u"col" && sheet.firstColumnWidth.isEmpty()) {
            sheet.firstColumnWidth = xml.attributes().value(QStringLiteral("width")).toString();
            sheet.lastColumn = xml.attributes().value(QStringLiteral("max")).toString();
        } else if (xml.name() == u"row") {
            sheet.rows << QStringList();
            sheet.styles << QList<int>();
        } else if (xml.name() == u"c") {
            // In a sheet, t="s" means that the value is a position in the shared strings.
            inText = xml.attributes().value(QStringLiteral("t")) == u"s";
            sheet.nonTextCells += inText ? 0 : 1;
            // A cell without a style attribute gives an empty text, which toInt turns into 0, the
            // default style.
            sheet.styles.last() << xml.attributes().value(QStringLiteral("s")).toInt();
        } else if (xml.name() == u"f") {
            ++sheet.formulas;
        } else if (xml.name() == u"v" && inText) {
            // A position outside the list gives an empty text instead of a crash, so a broken
            // reference shows up as a failed comparison.
            sheet.rows.last() << shared.value(xml.readElementText().toInt());
        }
    }
    return sheet;
}

// A caller "number" that a spreadsheet would run as a formula, were it written as one.
MissedCall formulaRow() {
    // Two agents are given so that the export has to choose one, and the duration is in m:s so
    // that it has to be converted.
    MissedCall call = MissedCall::fromJson(json::parse(
        R"({"queue_name":"Sales","hangup_type":"caller","ring_duration":"01:05",
            "ring_details":[{"agent":"Sara"},{"agent":"Omar"}]})"));
    // Set on the object and not in the JSON above, because the text contains a bracket followed by
    // a quote, which would close the raw string literal early.
    call.callerNumber = QStringLiteral("=HYPERLINK(\"http://x\")");
    return call;
}

MissedCall missedRow(const char *json) { return MissedCall::fromJson(json::parse(json)); }
OutboundCall outboundRow(const char *json) { return OutboundCall::fromJson(json::parse(json)); }

} // namespace

// The call-list workbooks as a spreadsheet reader sees them, their file names, the share stand-in, and the
// texts of the compact rows.
class CallWorkbooksTest : public QObject {
    Q_OBJECT

    QTemporaryDir preferences_;
    // The workbooks are written here, and the folder goes away with the test object.
    QTemporaryDir folder_;

private Q_SLOTS:
    // Runs before the other tests. The export folder is set through a static call and holds for
    // the whole process, so no workbook ends up in the real folder of the user.
    void initTestCase() {
        server_test::openFreshPreferences(preferences_);
        ExcelExportService::setExportFolder(folder_.path());
    }

    // The first row is complete and the second has gaps, so one workbook shows both the values and
    // what stands in for missing ones.
    void missedWorkbookKeepsServerTextAsText() {
        const QList<MissedCall> calls = {
            formulaRow(),
            missedRow(R"({"caller_number":"+971500","queuename":"Support","ring_duration":"soon","ring_details":[]})")};
        const std::optional<QString> file =
            QCoro::waitFor(call_workbooks::exportMissedCallsToExcel(calls, std::nullopt, std::nullopt));
        QVERIFY(file);
        const ReadSheet sheet = readWorkbook(*file);
        QCOMPARE(sheet.name, QStringLiteral("Missed Calls"));
        // A formula would be counted here, and a number written as such in the next line. Both at
        // zero mean that even the text starting with "=" is stored as plain text.
        QCOMPARE(sheet.formulas, 0);
        QCOMPARE(sheet.nonTextCells, 0);
        QCOMPARE(sheet.rows.size(), 3);
        QCOMPARE(sheet.rows.at(0),
                 (QStringList{"Number", "Queue name", "Hangup type", "Time", "Wait Duration", "Agent"}));
        QCOMPARE(sheet.rows.at(1).value(0), QStringLiteral("=HYPERLINK(\"http://x\")"));
        QCOMPARE(sheet.rows.at(1).value(1), QStringLiteral("Sales"));
        // The duration 01:05 is written as seconds, 60 + 5 = 65, and still as a text cell.
        QCOMPARE(sheet.rows.at(1).value(4), QStringLiteral("65"));
        // Of the two ring attempts, the agent of the first one is shown.
        QCOMPARE(sheet.rows.at(1).value(5), QStringLiteral("Sara"));
        QCOMPARE(sheet.rows.at(2).value(1), QStringLiteral("Support"));
        // N/A stands for a hangup type that was not sent, for the unreadable duration "soon" and
        // for an agent when the list of attempts is empty.
        QCOMPARE(sheet.rows.at(2).value(2), QStringLiteral("N/A"));
        QCOMPARE(sheet.rows.at(2).value(4), QStringLiteral("N/A"));
        QCOMPARE(sheet.rows.at(2).value(5), QStringLiteral("N/A"));
        // Titles share one style: bold, centred, on #D9EAD3; values none. Every column is 20 wide.
        QVERIFY(sheet.styles.at(0).value(0) > 0);
        // A set keeps each style index once, so a size of 1 proves that all title cells have the
        // same style.
        QCOMPARE(QSet<int>(sheet.styles.at(0).begin(), sheet.styles.at(0).end()).size(), 1);
        QCOMPARE(sheet.styles.at(1).value(0), 0);
        // These three checks only show that the workbook defines such formats; the index above 0
        // shows that the titles use a style other than the default.
        const QByteArray styles = workbookPart(*file, QStringLiteral("xl/styles.xml"));
        QVERIFY(styles.contains("<b/>"));
        QVERIFY(styles.contains("horizontal=\"center\""));
        QVERIFY(styles.contains("FFD9EAD3"));
        // Only the start is compared, because a width may be stored with a fraction behind it.
        QVERIFY(sheet.firstColumnWidth.startsWith(QStringLiteral("20")));
        QCOMPARE(sheet.lastColumn, QStringLiteral("6"));
    }

    // A title and its value are checked at the same position, 10, so a column added or moved on
    // one side only would show.
    void outboundTitlesMatchTheirValues() {
        const QList<OutboundCall> calls = {
            outboundRow(
                R"({"dialed_number":"+9715","disposition":"ANSWERED","total_duration":"00:01:10",
                "talk_time":"00:01:05","listen_url":"https:\/\/x\/r.wav"})"),
            outboundRow(R"({"dialed_number":"+9716","disposition":"FAILED","listen_url":""})")};
        const std::optional<QString> file =
            QCoro::waitFor(call_workbooks::exportOutboundCallsToExcel(calls, std::nullopt, std::nullopt));
        QVERIFY(file);
        const ReadSheet sheet = readWorkbook(*file);
        QCOMPARE(sheet.name, QStringLiteral("Outbound Calls"));
        QCOMPARE(sheet.rows.at(0).size(), 11);
        QCOMPARE(sheet.rows.at(0).value(10), QStringLiteral("Disposition"));
        QCOMPARE(sheet.rows.at(1).value(10), QStringLiteral("ANSWERED"));
        // The recording column says whether there is a link and does not show the link itself; an
        // empty link counts as none.
        QCOMPARE(sheet.rows.at(1).value(8), QStringLiteral("Available"));
        QCOMPARE(sheet.rows.at(2).value(8), QStringLiteral("N/A"));
    }

    // No calls is not a failure: a file is still made, and its single row is the titles.
    void anEmptyListGivesTheTitleRowOnly() {
        const std::optional<QString> file =
            QCoro::waitFor(call_workbooks::exportAnswerdCallsToExcel({}, std::nullopt, std::nullopt));
        QVERIFY(file);
        const ReadSheet sheet = readWorkbook(*file);
        QCOMPARE(sheet.name, QStringLiteral("Answered Calls"));
        QCOMPARE(sheet.rows.size(), 1);
    }

    // Ten thousand rows are written on a worker while the event loop keeps turning.
    void aLargeListIsWrittenOffTheUiThread() {
        QList<MissedCall> calls;
        const MissedCall row = missedRow(R"({"caller_number":"+971500000","queue_name":"Sales","ring_duration":"00:42",
                                              "ring_details":[{"agent":"Sara"}]})");
        for (int i = 0; i < 10000; ++i)
            calls << row;
        // The timer belongs to this thread and fires only while its event loop runs. Had the
        // writing held the thread up to the end, ticks would still be 0.
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(1);
        QList<double> progress;
        QElapsedTimer clock;
        clock.start();
        const std::optional<QString> file = QCoro::waitFor(call_workbooks::exportMissedCallsToExcel(
            calls, std::nullopt, std::nullopt, [&progress](double value) { progress << value; }));
        // Taken before the workbook is read back, so unpacking and parsing ten thousand rows do
        // not count against the writer.
        const qint64 elapsed = clock.elapsed();
        QVERIFY(file);
        // Well under a second on a quiet machine; the bound only catches a writer gone quadratic.
        QVERIFY2(elapsed <= 5000, qPrintable(QString::number(elapsed)));
        QVERIFY(ticks > 0);
        QVERIFY(!progress.isEmpty());
        // Ten thousand calls and the title row.
        QCOMPARE(readWorkbook(*file).rows.size(), 10001);
    }

    // The range goes into the name only when both ends are given; with a start alone it is left
    // out. The moment always closes the name, as date and time.
    void fileNames_data() {
        QTest::addColumn<QString>("start"); // empty: none
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("name");
        QTest::newRow("range") << QString("2024/05/01") << QString("2024/05/31")
                               << "MissedCalls_2024-05-01_to_2024-05-31_20261215_093005.xlsx";
        // Blanks and colons become dashes too, while the month and day keep their single digits:
        // the text is cleaned, not read as a date.
        QTest::newRow("api dates") << QString("2024-5-1 00:00:00") << QString("2024-5-31 23:59:59")
                                   << "MissedCalls_2024-5-1-00-00-00_to_2024-5-31-23-59-59_20261215_093005.xlsx";
        QTest::newRow("start only") << QString("2024/05/01") << QString() << "MissedCalls_20261215_093005.xlsx";
        // Slashes, backslashes and bars become dashes, so the text cannot lead out of the export
        // folder. The dots may stay, since without a separator they are ordinary characters in a
        // name.
        QTest::newRow("path in text") << QString("../../x") << QString("a\\b|c")
                                      << "MissedCalls_..-..-x_to_a-b-c_20261215_093005.xlsx";
    }
    void fileNames() {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, name);
        const QDateTime moment(QDate(2026, 12, 15), QTime(9, 30, 5));
        // The table marks a missing date by an empty text, which has to become an absent value
        // here, because fileName tells the two apart by its optional arguments.
        auto given = [](const QString &text) { return text.isEmpty() ? std::nullopt : std::optional(text); };
        QCOMPARE(ExcelExportService::fileName(QStringLiteral("MissedCalls"), given(start), given(end), moment), name);
    }

    // The desktop's share stand-in: the folder is shown and the path copied; a file gone does neither.
    void sharingShowsTheFolderAndCopiesThePath() {
        QStringList opened;
        QStringList copied;
        DesktopSeams::setFolderOpener([&opened](const QString &path) {
            opened << path;
            return true;
        });
        DesktopSeams::setClipboardWriter([&copied](const QString &text) { copied << text; });
        const std::optional<QString> file =
            QCoro::waitFor(call_workbooks::exportOutboundCallsToExcel({}, std::nullopt, std::nullopt));
        QVERIFY(file);
        // The share text is worked out from the path alone, so it depends on how the export names
        // its files.
        QCOMPARE(call_workbooks::shareText(*file), QStringLiteral("Outbound Calls Report"));
        QVERIFY(ExcelExportService::shareExcelFile(*file, call_workbooks::shareText(*file)));
        QCOMPARE(copied, QStringList{QFileInfo(*file).absoluteFilePath()});
        QCOMPARE(opened, QStringList{QFileInfo(*file).absolutePath()});
        // This file was never written. Sharing returns false, and the count after it shows that
        // the clipboard was not touched a second time.
        QVERIFY(!ExcelExportService::shareExcelFile(folder_.filePath(QStringLiteral("gone.xlsx")), QString()));
        QCOMPARE(copied.size(), 1);
        DesktopSeams::setFolderOpener({});
        DesktopSeams::setClipboardWriter({});
    }

    // The three formatters treat the same kind of text differently: a bare number stays as it came
    // in "pretty" but is taken as seconds in "ring". Unreadable or empty text is shown as 0s.
    void durations_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("1m 5s") << "pretty" << QString("00:01:05") << "1m 5s";
        // From one hour on only hours and minutes are shown, so the 3 seconds are dropped.
        QTest::newRow("hours drop seconds") << "pretty" << QString("01:02:03") << "1h 2m";
        QTest::newRow("seconds") << "pretty" << QString("00:00:42") << "42s";
        QTest::newRow("m:s") << "pretty" << QString("1:30") << "1m 30s";
        QTest::newRow("bare number as it came") << "pretty" << QString("90") << "90";
        QTest::newRow("empty") << "pretty" << QString("") << "0s";
        QTest::newRow("ring 60") << "ring" << QString("60") << "1m 0s";
        QTest::newRow("ring unreadable") << "ring" << QString("soon") << "0s";
        // An attempt turns to minutes only above 60 seconds, so 60 stays 60s and 61 becomes 1m 1s,
        // while "ring" already shows 60 as 1m 0s.
        QTest::newRow("attempt 60") << "attempt" << QString("60") << "60s";
        QTest::newRow("attempt 61") << "attempt" << QString("61") << "1m 1s";
    }
    void durations() {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        // The attempt formatter takes a number and not a text, hence the toInt.
        const QString result = kind == u"pretty" ? compact_format::hmsPretty(text)
                               : kind == u"ring" ? compact_format::ringDuration(text)
                                                 : compact_format::attemptDuration(text.toInt());
        QCOMPARE(result, shown);
    }

    // Counted back from noon on 15 December 2026. 23 hours earlier is 13:00 on the 14th and still
    // "Today", because the label goes by full days elapsed and not by the calendar date.
    void callTimes_data() {
        QTest::addColumn<int>("hoursAgo");
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("day");
        QTest::newRow("23 h") << 23 << "23h"
                              << "Today";
        QTest::newRow("30 h") << 30 << "1d"
                              << "Yesterday";
        QTest::newRow("10 days") << 240 << "10d"
                                 << "Dec 05";
        QTest::newRow("2 h ahead") << -2 << "now"
                                   << "Today";
        // A time ahead is never shown as negative; its distance is "now", and two days on, the
        // 17th, the label is the name of the weekday.
        QTest::newRow("2 days ahead") << -48 << "now"
                                      << "Thursday";
    }
    void callTimes() {
        QFETCH(int, hoursAgo);
        QFETCH(QString, relative);
        QFETCH(QString, day);
        const QDateTime now(QDate(2026, 12, 15), QTime(12, 0));
        // A negative hoursAgo gives a moment in the future. The text carries no zone and is
        // therefore read back as local time, the same as now.
        const QString iso = now.addSecs(-qint64(hoursAgo) * 3600).toString(Qt::ISODate);
        QCOMPARE(compact_format::relativeTime(iso, now), relative);
        QCOMPARE(compact_format::dayLabel(iso, now, QStringLiteral("MMM dd")), day);
    }

    // What elapsed since a call is real time, also when the clocks changed in between (Beirut moves them at
    // midnight): a server time inside the skipped hour still counts from where a running clock would be, and
    // one inside the hour the clocks show twice counts from its first pass.
    void callTimesAcrossAChangeOfTheClocks_data() {
        QTest::addColumn<QString>("iso");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("day");
        // The present moment is given in UTC, where no hour is skipped or repeated, so each row
        // has one clear meaning whatever the zone of the machine.
        const auto utc = [](int month, int day, int hour, int minute) {
            return QDateTime(QDate(2024, month, day), QTime(hour, minute), Qt::UTC);
        };
        // 23:50 in Beirut is 21:50 UTC, 20 minutes before 22:10. The clock on the wall already
        // shows 01:10, so subtracting local times would give 1h.
        QTest::newRow("spring, 20 minutes over the change") << "2024-03-30T23:50:00" << utc(3, 30, 22, 10) << "20m"
                                                            << "Today";
        // 00:30 does not exist that night. Counted on from the offset before the change it is
        // 22:30 UTC, 90 minutes before midnight UTC, shown as 1h.
        QTest::newRow("spring, inside the skipped hour") << "2024-03-31T00:30:00" << utc(3, 31, 0, 0) << "1h"
                                                         << "Today";
        // 22:30 is 19:30 UTC, 100 minutes before 21:10. The wall clock shows 23:10 by then, and
        // local times would give only 40m.
        QTest::newRow("autumn, 100 minutes over the change") << "2024-10-26T22:30:00" << utc(10, 26, 21, 10) << "1h"
                                                             << "Today";
        QTest::newRow("autumn, inside the repeated hour, 10 minutes into its first pass")
            << "2024-10-26T23:30:00" << utc(10, 26, 20, 40) << "10m"
            << "Today";
        // The first 23:30 is 20:30 UTC, 70 minutes before 21:40. Taken as the second pass it would
        // be 21:30 UTC, and the result would be 10m.
        QTest::newRow("autumn, inside the repeated hour, in its second pass")
            << "2024-10-26T23:30:00" << utc(10, 26, 21, 40) << "1h"
            << "Today";
        QTest::newRow("autumn, a day and an hour") << "2024-10-25T23:00:00" << utc(10, 26, 21, 10) << "1d"
                                                   << "Yesterday";
    }
    void callTimesAcrossAChangeOfTheClocks() {
        QFETCH(QString, iso);
        QFETCH(QDateTime, now);
        QFETCH(QString, relative);
        QFETCH(QString, day);
        // The zone has to be in place before the formatters run, since iso has no offset and its
        // meaning depends on the local zone.
        const ZoneScope beirut("Asia/Beirut");
        QCOMPARE(compact_format::relativeTime(iso, now), relative);
        QCOMPARE(compact_format::dayLabel(iso, now, QStringLiteral("MMM dd")), day);
    }

    void timeoutEventsShowTheirOwnText() {
        const compact_format::EventLook look = compact_format::missedEvent(QStringLiteral("Timeout"));
        QCOMPARE(look.label, QStringLiteral("Timeout"));
        QCOMPARE(look.color, 0x6B7280u);
        // An event that was not sent gets a label of its own, so the row does not stay blank.
        QCOMPARE(compact_format::missedEvent(std::nullopt).label, QStringLiteral("Unknown"));
    }
};

// The exports need an application object and its event loop for waitFor, but no display.
QTEST_GUILESS_MAIN(CallWorkbooksTest)
#include "test_call_workbooks.moc"
