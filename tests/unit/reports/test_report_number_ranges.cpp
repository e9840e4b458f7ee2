/*
 * Checks how JSON numbers at and beyond the edge of a signed 64-bit integer come out of model
 * readers from several features. A data row names a reader, the JSON text of one member and the
 * expected outcome. readNumber puts the parsed member into a small object for that reader's model
 * and reports the resulting field as text, so values, absent numbers and refusals all compare as
 * plain strings. A second pair of slots takes list page numbers through CrmPageInfo and words them
 * with the same helper.
 */
#include "Features/crm_features/shared/data/crm_paging.h"
#include "Features/layout/data/permission_response.h"
#include "Features/reporting_features/attendance_features/data/attendance_models.h"
#include "Features/reporting_features/performance_features/data/performance_models.h"
#include "Features/reporting_features/shared/data/report_options.h"
#include "core/networking/api_error_model.h"

#include <QtTest>

namespace report_number_ranges {

// What a reader made of one number: its value, "none" (read as absent) or "refused" (the answer is unreadable).
QString outcomeOf(const std::optional<int64_t> &number) { return number ? QString::number(*number) : "none"; }

// Readers are chosen by their exact name, so a name in the table has to match one here letter for
// letter. A misspelt name gives "no such reader", which equals no expected outcome and therefore
// fails its rows.
QString readNumber(const QString &reader, const Json &member) {
    try {
        if (reader == QLatin1String("inbound agent calls"))
            return outcomeOf(performance::Agent::fromJson(Json{{"agent_calls", member}}).agentCalls);
        if (reader == QLatin1String("outbound agent total"))
            return outcomeOf(performance::OutPerformanceDatum::fromAgentRow(Json{{"total_calls", member}}).totalCalls);
        if (reader == QLatin1String("report option id"))
            return outcomeOf(Group::fromJson(Json{{"id", member}, {"name", "Sales"}}).id);
        if (reader == QLatin1String("attendance row id"))
            return outcomeOf(attendance::AttendanceData::fromJson(Json{{"id", member}}).id);
        if (reader == QLatin1String("error answer code"))
            return outcomeOf(ApiErrorModel::fromJson(Json{{"code", member}}).code);
        if (reader == QLatin1String("signed-in user id"))
            return outcomeOf(User::fromJson(Json{{"id", member}}).id);
    } catch (const json::JsonError &) {
        // Only json::JsonError counts as a refusal; an exception of another type leaves this
        // function and fails the test.
        return QStringLiteral("refused");
    }
    return QStringLiteral("no such reader");
}

} // namespace report_number_ranges

class ReportNumberRangesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Numbers whose whole part does not fit 64 bits are unreadable: the strict readers refuse the answer and
    // the lenient ones read them as absent, never as a wrapped negative count.
    void hugeNumbersAreUnreadable_data() {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<QString>("outcome");
        const struct {
            const char *reader;
            const char *beyond; // what 1e30 and its kin give
            bool readsText;     // also reads a number sent as text
        } readers[] = {{"inbound agent calls", "refused", true}, {"outbound agent total", "none", true},
                       {"report option id", "refused", false},   {"attendance row id", "none", false},
                       {"error answer code", "refused", false},  {"signed-in user id", "refused", false}};
        for (const auto &reader : readers) {
            // The reader's name goes into the row name because the same cases repeat for each
            // reader, as in "report option id: 1e30".
            auto row = [&](const char *name, const char *member, const char *outcome) {
                QTest::addRow("%s: %s", reader.reader, name) << reader.reader << QByteArray(member) << outcome;
            };
            row("a fraction keeps its whole part", "7.9", "7");
            row("a negative fraction too", "-7.9", "-7");
            // This is 2^63 - 1. A reader that went through a double would round it up to 2^63, so
            // the row also shows that integers are not read that way.
            row("the largest 64-bit count", "9223372036854775807", "9223372036854775807");
            row("1e30", "1e30", reader.beyond);
            row("-1e30", "-1e30", reader.beyond);
            // One past the largest int64_t, written as a double. INT64_MAX itself rounds to this
            // value when converted to double, so a range check made in doubles must exclude
            // equality.
            row("2^63 as a double", "9223372036854775808.0", reader.beyond);
            // Fits an unsigned 64-bit integer, so a plain cast to int64_t would turn it into -1.
            row("2^64 - 1", "18446744073709551615", reader.beyond);
            if (reader.readsText)
                row("1e30 as text", "\"1e30\"", reader.beyond);
        }
    }
    void hugeNumbersAreUnreadable() {
        QFETCH(QString, reader);
        QFETCH(QByteArray, member);
        QFETCH(QString, outcome);
        // Parsing happens outside readNumber's try block, so a malformed row shows up as an
        // exception and not as "refused".
        QCOMPARE(report_number_ranges::readNumber(reader, json::parse(member.toStdString())), outcome);
    }

    // A list page's number past 64 bits is read as absent, not wrapped to a negative page.
    void listPageNumbersStayInRange_data() {
        QTest::addColumn<QByteArray>("member");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("page 3") << QByteArray("3") << "3";
        QTest::newRow("the largest 64-bit page") << QByteArray("9223372036854775807") << "9223372036854775807";
        QTest::newRow("2^64 - 1") << QByteArray("18446744073709551615") << "none";
    }
    void listPageNumbersStayInRange() {
        QFETCH(QByteArray, member);
        QFETCH(QString, outcome);
        const Json page = json::parse(member.toStdString());
        // The same number fills both page members, so one expected outcome covers both fields.
        const CrmPageInfo info =
            CrmPageInfo::fromEnvelope(Json{{"data", Json::array({Json{{"current_page", page}, {"last_page", page}}})}});
        QCOMPARE(report_number_ranges::outcomeOf(info.currentPage), outcome);
        QCOMPARE(report_number_ranges::outcomeOf(info.lastPage), outcome);
    }
};

QTEST_GUILESS_MAIN(ReportNumberRangesTest)
#include "test_report_number_ranges.moc"
