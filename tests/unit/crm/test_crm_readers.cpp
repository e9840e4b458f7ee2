/*
 * Feeds short JSON texts to the CRM readers and compares the typed values, the keys written back
 * and the errors thrown. Texts become Json through parsed, and keysOf and fieldSummary flatten
 * results into string lists that a failed comparison can print. Where a slot has a partner ending
 * in _data, Qt Test runs that one first and then calls the slot once for each row. The class has
 * no members and each slot builds its own values, so the slots can run in any order or alone.
 */
#include "Features/crm_features/call_logs_features/data/call_log_records.h"
#include "Features/crm_features/contacts_features/data/add_contact_repo_imp.h"
#include "Features/crm_features/contacts_features/data/contact_fields_meta.h"
#include "Features/crm_features/contacts_features/data/contact_form_records.h"
#include "Features/crm_features/contacts_features/data/contacts_response.h"
#include "Features/crm_features/leads_features/data/lead_form_records.h"
#include "Features/crm_features/leads_features/data/leads_response.h"
#include "Features/crm_features/shared/data/crm_lookup.h"
#include "Features/crm_features/shared/data/crm_paging.h"
#include "Features/crm_features/shared/logic/record_form.h"
#include "core/networking/api_service.h"

#include <QHash>
#include <QtTest>

#include <functional>

namespace {

// Reads up to the terminating zero byte, which is why the table rows hand over constData() of
// their QByteArray.
Json parsed(const char *text) { return json::parse(text); }

// Returns the keys in the order items() yields them. The expected lists in this test are not
// alphabetical, so they hold only while Json keeps the order in which keys were inserted; a
// sorting object type would break them.
QStringList keysOf(const Json &object) {
    QStringList keys;
    for (const auto &[key, value] : object.items())
        keys << QString::fromStdString(key);
    return keys;
}

// Turns each field into one text: its key, then " required" if it is required, then "
// not-nullable" if it may not be null. A nullable optional field is just its key, so "A" alone
// states two flags as well. The key is not trimmed here, which lets a test see whether the reader
// kept its spaces.
QStringList fieldSummary(const QList<ContactFieldMeta> &fields) {
    QStringList summary;
    for (const ContactFieldMeta &field : fields)
        summary << field.key.value_or(QString()) + (field.required ? QStringLiteral(" required") : QString()) +
                       (field.nullable ? QString() : QStringLiteral(" not-nullable"));
    return summary;
}

} // namespace

// The CRM's readers and writers on their own: lenient booleans and integers of the field descriptions, the
// form field choice, the paging rule, key order and the text form of numbers.
class CrmReadersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Three outcomes share one int column: 1 for true, 0 for false and -1 when no boolean could be
    // read. Absent must stay apart from false, because the required rule of a field falls back to
    // its validation list only when the flag is absent.
    void lenientBool_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("expected"); // -1: absent
        QTest::newRow("true") << QByteArray("true") << 1;
        QTest::newRow("false") << QByteArray("false") << 0;
        // Numbers count as true when they are not zero, so 2 reads as true and 0.0 as false.
        QTest::newRow("number 2") << QByteArray("2") << 1;
        QTest::newRow("number 0.0") << QByteArray("0.0") << 0;
        // Texts are compared without outer spaces and without regard to case.
        QTest::newRow("text TRUE padded") << QByteArray("\" TRUE \"") << 1;
        QTest::newRow("text 0") << QByteArray("\"0\"") << 0;
        // A word outside the known ones is absent, not false, and so are null, lists and objects,
        // even a list holding 1.
        QTest::newRow("text yes") << QByteArray("\"yes\"") << -1;
        QTest::newRow("null") << QByteArray("null") << -1;
        QTest::newRow("list") << QByteArray("[1]") << -1;
        QTest::newRow("object") << QByteArray("{}") << -1;
    }
    void lenientBool() {
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
        const std::optional<bool> read = ContactFieldMeta::_toBool(parsed(value.constData()));
        // The optional is unfolded into the column's coding: true gives 1, false gives 0 and an
        // empty optional gives -1.
        QCOMPARE(read ? int(*read) : -1, expected);
    }

    // present has its own column because 0 is a possible reading; where present is false, the 0 in
    // expected is a filler that is not compared.
    void lenientInt_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<qint64>("expected");
        QTest::addColumn<bool>("present");
        QTest::newRow("integer") << QByteArray("7") << qint64(7) << true;
        // Fractions are cut toward zero, so 7.9 gives 7 and -2.5 gives -2; rounding down would
        // give -3 for the second.
        QTest::newRow("fraction truncated") << QByteArray("7.9") << qint64(7) << true;
        QTest::newRow("negative fraction") << QByteArray("-2.5") << qint64(-2) << true;
        QTest::newRow("text 12") << QByteArray("\" 12 \"") << qint64(12) << true;
        // A text has to be a whole number once its outer spaces are gone. "3.5" is therefore
        // absent although the bare number 7.9 above is accepted and cut.
        QTest::newRow("text 3.5") << QByteArray("\"3.5\"") << qint64(0) << false;
        QTest::newRow("empty text") << QByteArray("\"\"") << qint64(0) << false;
        // A boolean does not pass for the number 1.
        QTest::newRow("bool") << QByteArray("true") << qint64(0) << false;
    }
    void lenientInt() {
        QFETCH(QByteArray, value);
        QFETCH(qint64, expected);
        QFETCH(bool, present);
        const std::optional<int64_t> read = ContactFieldMeta::_toInt(parsed(value.constData()));
        // A mismatch here leaves the slot, so the dereference below is reached only when the
        // optional holds a value and present is true.
        QCOMPARE(read.has_value(), present);
        if (present)
            QCOMPARE(qint64(*read), expected);
    }

    // Each row gives one field description and the two flags it must lead to. A flag missing from
    // the text takes its default: required is false unless validation says otherwise, nullable is
    // true.
    void fieldDescriptionDefaultsAndRequiredRule_data() {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<bool>("required");
        QTest::addColumn<bool>("nullable");
        // "yes" is not a readable boolean, so the flag counts as absent and the validation list
        // decides: it holds "required", which makes the field required.
        QTest::newRow("unreadable required, validation decides")
            << QByteArray(R"({"required":"yes","validation":["required"]})") << true << true;
        // "0" is readable as false, so the explicit flag stands and the validation list has no
        // say, though it names the rule.
        QTest::newRow("text 0 wins over validation")
            << QByteArray(R"({"required":"0","validation":["required"]})") << false << true;
        // The part before the first bar is compared without outer spaces and case: "
        // Required|max:20" gives "required" and makes the field required.
        QTest::newRow("required with more rules")
            << QByteArray(R"({"validation":[" Required|max:20"]})") << true << true;
        // Two near misses in one row: in "nullable|required" the rule is not the first of its
        // entry, and "required_if:x,1" only begins with the word. Neither makes the field
        // required.
        QTest::newRow("required later or required_if")
            << QByteArray(R"({"validation":["nullable|required","required_if:x,1"]})") << false << true;
        // The number 0 goes through the same lenient reading and overrides the default of true.
        QTest::newRow("nullable 0") << QByteArray(R"({"nullable":0})") << false << false;
    }
    void fieldDescriptionDefaultsAndRequiredRule() {
        QFETCH(QByteArray, field);
        QFETCH(bool, required);
        QFETCH(bool, nullable);
        const ContactFieldMeta meta = ContactFieldMeta::fromJson(parsed(field.constData()));
        QCOMPARE(meta.required, required);
        QCOMPARE(meta.nullable, nullable);
    }

    // One description covers several coercions: the number 5 becomes the key text "5", the text
    // "12" becomes the order 12, and "TRUE " with its trailing space becomes a set flag.
    void fieldDescriptionTextsAndOptions() {
        const ContactFieldMeta meta = ContactFieldMeta::fromJson(parsed(
            R"({"key":5,"order":"12","is_custom":"TRUE ","options":[{"id":3,"name":"Gold"},"bare",{"id":"4"}]})"));
        QCOMPARE(meta.key.value_or(QString()), QStringLiteral("5"));
        QCOMPARE(meta.order.value_or(0), 12);
        QVERIFY(meta.isCustom);
        // Three options go in and two come out, since the bare text is not a record and is dropped
        // without failing the field.
        QCOMPARE(meta.options.size(), 2);
        // Option ids keep their JSON type, 3 as a number and "4" as a text, unlike the key above,
        // which is turned into text. Code comparing ids has to respect that difference.
        QCOMPARE(meta.options.at(0).id, Json(3));
        QCOMPARE(meta.options.at(0).name.value_or(QString()), QStringLiteral("Gold"));
        QCOMPARE(meta.options.at(1).id, Json("4"));
        // An option without a name is kept, and its name stays an empty optional.
        QVERIFY(!meta.options.at(1).name);
        // A bad option costs one entry, but a fields member that is not a list makes the whole
        // description unreadable.
        QVERIFY_THROWS_EXCEPTION(json::JsonError, ContactsFieldsData::fromJson(parsed(R"({"fields":"A"})")));
    }

    // The choice between the two members depends on null or absence, not on the type: a
    // filter_params that is present and not null is taken, and only then is it checked to be a
    // list.
    void theListFiltersComeFromFilterParamsElseIndexFilters_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<bool>("readable");
        // An empty list is still a choice. index_filters is not looked at, so its wrong type does
        // no harm.
        QTest::newRow("filter_params a list wins") << QByteArray(R"({"filter_params":[],"index_filters":"x"})") << true;
        // The reverse case: the usable index_filters does not rescue a filter_params of the wrong
        // type.
        QTest::newRow("filter_params a text") << QByteArray(R"({"filter_params":"x","index_filters":[]})") << false;
        // Null passes the choice on to index_filters, whose own type then matters: the text here
        // fails, the list in the next row is accepted.
        QTest::newRow("filter_params null, index_filters a text")
            << QByteArray(R"({"filter_params":null,"index_filters":"x"})") << false;
        QTest::newRow("filter_params null, index_filters a list")
            << QByteArray(R"({"filter_params":null,"index_filters":[{"key":"search"}]})") << true;
        QTest::newRow("index_filters alone an object") << QByteArray(R"({"index_filters":{}})") << false;
        // With neither member there is simply no filter list, which is a readable answer.
        QTest::newRow("neither") << QByteArray(R"({"filter_params":null})") << true;
    }
    void theListFiltersComeFromFilterParamsElseIndexFilters() {
        QFETCH(QByteArray, data);
        QFETCH(bool, readable);
        // Turns the exception into a value the table can hold. Only JsonError counts as
        // unreadable; another exception would escape the slot and not be mistaken for a refusal.
        bool read = true;
        try {
            ContactsFieldsData::fromJson(parsed(data.constData()));
        } catch (const json::JsonError &) {
            read = false;
        }
        QCOMPARE(read, readable);
    }

    // Expected texts are in the form fieldSummary writes. The rows go down the order of
    // preference: create_update_fields, then fields marked by the two key sets, then fields alone,
    // then the two sets joined.
    void normalizedCreateUpdateFields_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("expected");
        // Once create_update_fields has entries the other members are ignored: A is neither added
        // from fields nor from required_fields.
        QTest::newRow("create_update_fields win")
            << QByteArray(
                   R"({"create_update_fields":[{"key":"X"}],"fields":[{"key":"A"}],"required_fields":[{"key":"A"}]})")
            << QStringList{"X"};
        // The neighbouring raw strings form one JSON text. " B " and "B " match because keys are
        // compared without outer spaces, yet the result keeps the field's own spelling, hence the
        // two spaces before required. C asks to be required but is in the optional set, which
        // wins. A is in neither set and stays as it was.
        QTest::newRow("fields marked by key sets")
            << QByteArray(R"({"fields":[{"key":"A"},{"key":" B "},{"key":"C","required":true}],)"
                          R"("required_fields":[{"key":"B "}],"optional_fields":[{"key":"C"}]})")
            << QStringList{"A", " B  required not-nullable", "C"};
        // Without key sets the flags stay as read. A is required but still nullable, in contrast
        // to a field marked through required_fields, which also loses nullable.
        QTest::newRow("fields alone unchanged")
            << QByteArray(R"({"fields":[{"key":"A","required":1},{"key":"B"}]})") << QStringList{"A required", "B"};
        // Required fields come first, then the optional ones, and membership overrides the flags
        // in the text: A becomes not-nullable despite its true, B optional despite its true.
        QTest::newRow("required then optional")
            << QByteArray(
                   R"({"required_fields":[{"key":"A","nullable":true}],"optional_fields":[{"key":"B","required":true}]})")
            << QStringList{"A required not-nullable", "B"};
        QTest::newRow("nothing") << QByteArray(R"({})") << QStringList{};
    }
    void normalizedCreateUpdateFields() {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, expected);
        QCOMPARE(fieldSummary(ContactsFieldsData::fromJson(parsed(data.constData())).normalizedCreateUpdateFields()),
                 expected);
    }

    // The table covers the page to show and whether another one follows. There is more when the
    // current page is below the last or when a next link is given; without page numbers the
    // requested page stands and nothing follows.
    void pagingRule_data() {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("requested");
        QTest::addColumn<int>("current");
        QTest::addColumn<bool>("more");
        // 3 is below 5, so there is more even though the link is null.
        QTest::newRow("3 of 5, no next link")
            << QByteArray(R"({"data":[{"current_page":3,"last_page":5,"next_page_url":null}]})") << 3 << 3 << true;
        QTest::newRow("5 of 5") << QByteArray(R"({"data":[{"current_page":5,"last_page":5}]})") << 5 << 5 << false;
        // The numbers say this is the last page, but a next link is enough on its own to go on.
        QTest::newRow("5 of 5 with next link")
            << QByteArray(R"({"data":[{"current_page":5,"last_page":5,"next_page_url":"x"}]})") << 5 << 5 << true;
        // Page 1 was asked for and the answer says 2.0: the answer's number wins and reads as the
        // whole number 2. As 2 is also the last page, nothing follows.
        QTest::newRow("2.0 reads as 2") << QByteArray(R"({"data":[{"current_page":2.0,"last_page":2}]})") << 1 << 2
                                        << false;
        // Without a page record the requested 4 is kept. Reporting no more data here also ends a
        // loading loop that would otherwise ask again after an empty answer.
        QTest::newRow("no data") << QByteArray(R"({"status":true})") << 4 << 4 << false;
        QTest::newRow("empty data") << QByteArray(R"({"data":[]})") << 1 << 1 << false;
        // A page record may exist and still carry no numbers; it is then treated like an answer
        // without one.
        QTest::newRow("page without numbers") << QByteArray(R"({"data":[{"data":[]}]})") << 2 << 2 << false;
    }
    void pagingRule() {
        QFETCH(QByteArray, answer);
        QFETCH(int, requested);
        QFETCH(int, current);
        QFETCH(bool, more);
        const ContactsResponse response = ContactsResponse::fromJson(parsed(answer.constData()));
        const CrmPaging paging = crmPaging(requested, response.pageInfo());
        QCOMPARE(int(paging.currentPage), current);
        QCOMPARE(paging.hasMoreData, more);
    }

    // Rows are written with a fixed set of keys in a fixed order, independent of what came in and
    // in which order. The inputs are therefore small and out of order while the expected lists are
    // complete.
    void rowsKeepKeyOrderAndTheTextFormOfNumbers() {
        const Contact contact = Contact::fromJson(parsed(
            R"({"zip_code":10115.0,"id":"7","phone":971500000001,"index_fields":[{"key":"tags","value":[1,"a"]}]})"));
        // zip_code comes first in the input and twentieth in the output, and keys that were not
        // sent are written too. The extra parentheses keep the commas inside the braces from
        // splitting the macro's arguments.
        QCOMPARE(keysOf(contact.toJson()), (QStringList{"id",
                                                        "index_fields",
                                                        "owned_by_type",
                                                        "owned_by_id",
                                                        "first_name",
                                                        "last_name",
                                                        "full_name",
                                                        "job_title",
                                                        "department",
                                                        "contact_status_id",
                                                        "contact_source_id",
                                                        "phone",
                                                        "mobile",
                                                        "email",
                                                        "fax",
                                                        "assistant_name",
                                                        "assistant_phone",
                                                        "street",
                                                        "state",
                                                        "zip_code",
                                                        "notes",
                                                        "created_at",
                                                        "updated_at",
                                                        "deleted_at",
                                                        "account_id",
                                                        "city",
                                                        "company_id",
                                                        "profile_image",
                                                        "use_profile_image",
                                                        "birth_date",
                                                        "language_id",
                                                        "referral_id",
                                                        "country_id",
                                                        "force_assigned",
                                                        "contact_status",
                                                        "contact_source"}));
        QCOMPARE(contact.id().value_or(0), 7);
        // The number keeps the form it had in the JSON, so 10115.0 does not shrink to 10115.
        QCOMPARE(contact.text("zip_code").value_or(QString()), QStringLiteral("10115.0"));
        // 971500000001 does not fit in 32 bits; as text it has to come out digit for digit,
        // without an exponent.
        QCOMPARE(contact.phone().value_or(QString()), QStringLiteral("971500000001"));
        // An index field keeps its value as raw JSON, so a list mixing a number and a text
        // survives unchanged.
        QCOMPARE(contact.indexFields().constFirst().valueJson(), parsed(R"([1,"a"])"));

        const Lead lead = Lead::fromJson(parsed(R"({"annual_revenue":5000,"lead_source":{"id":1}})"));
        // The nested records lead_status, lead_rating, lead_industry and lead_source stand at the
        // end, after the plain values, although lead_source was one of two keys sent.
        QCOMPARE(keysOf(lead.toJson()), (QStringList{"id",
                                                     "created_by",
                                                     "custom_fields",
                                                     "index_fields",
                                                     "first_name",
                                                     "last_name",
                                                     "full_name",
                                                     "email",
                                                     "fax",
                                                     "annual_revenue",
                                                     "website",
                                                     "no_of_employees",
                                                     "skype",
                                                     "lead_company",
                                                     "job_title",
                                                     "phone",
                                                     "mobile",
                                                     "secondary_email",
                                                     "twitter",
                                                     "facebook",
                                                     "description",
                                                     "addr_street",
                                                     "addr_state",
                                                     "addr_city",
                                                     "addr_zip",
                                                     "addr_country_id",
                                                     "lead_status_id",
                                                     "lead_source_id",
                                                     "lead_industry_id",
                                                     "lead_rating_id",
                                                     "owned_by_type",
                                                     "owned_by_id",
                                                     "created_at",
                                                     "updated_at",
                                                     "deleted_at",
                                                     "company_id",
                                                     "capture_date",
                                                     "birth_date",
                                                     "language_id",
                                                     "referral_id",
                                                     "lead_status",
                                                     "lead_rating",
                                                     "lead_industry",
                                                     "lead_source"}));
        QCOMPARE(lead.text("annual_revenue").value_or(QString()), QStringLiteral("5000"));
        // The answer to adding a lead has its own key order, not that of a lead row: it has no
        // created_by, custom_fields or index_fields, and company_id follows the three timestamps.
        // An empty data object is enough to see it, because absent values are written as well.
        QCOMPARE(keysOf(AddLeadResponse::fromJson(parsed(R"({"data":{}})")).toJson()["data"]),
                 (QStringList{"id",
                              "first_name",
                              "last_name",
                              "full_name",
                              "email",
                              "fax",
                              "annual_revenue",
                              "website",
                              "description",
                              "no_of_employees",
                              "owned_by_type",
                              "owned_by_id",
                              "skype",
                              "job_title",
                              "phone",
                              "mobile",
                              "secondary_email",
                              "twitter",
                              "facebook",
                              "addr_street",
                              "addr_state",
                              "addr_city",
                              "addr_zip",
                              "lead_status_id",
                              "lead_source_id",
                              "lead_industry_id",
                              "lead_rating_id",
                              "lead_company",
                              "capture_date",
                              "birth_date",
                              "referral_id",
                              "language_id",
                              "addr_country_id",
                              "created_at",
                              "updated_at",
                              "deleted_at",
                              "company_id",
                              "lead_status"}));
        // Close to the list above but not the same: created_by is second here, and company_id
        // stands before the timestamps. Sharing one list between the two answers would break one
        // of them.
        QCOMPARE(keysOf(LeadsUpdateResponse::fromJson(parsed(R"({"data":{}})")).toJson()["data"]),
                 (QStringList{"id",
                              "created_by",
                              "first_name",
                              "last_name",
                              "full_name",
                              "email",
                              "fax",
                              "annual_revenue",
                              "website",
                              "description",
                              "no_of_employees",
                              "owned_by_type",
                              "owned_by_id",
                              "skype",
                              "job_title",
                              "phone",
                              "mobile",
                              "secondary_email",
                              "twitter",
                              "facebook",
                              "addr_street",
                              "addr_state",
                              "addr_city",
                              "addr_zip",
                              "lead_status_id",
                              "lead_source_id",
                              "lead_industry_id",
                              "lead_rating_id",
                              "lead_company",
                              "capture_date",
                              "birth_date",
                              "referral_id",
                              "language_id",
                              "addr_country_id",
                              "company_id",
                              "created_at",
                              "updated_at",
                              "deleted_at",
                              "lead_status"}));
    }

    void oneBadRowIsDroppedAndAnUnreadableListFails() {
        // Of five rows, three are dropped: "x7" is not an id, "not a row" is no record, and the
        // third has an object where first_name needs a plain value. Ids 1 and 3 remain, in their
        // order.
        const ContactsResponse page = ContactsResponse::fromJson(parsed(
            R"({"data":[{"current_page":1,"data":[{"id":1},{"id":"x7"},"not a row",{"id":2,"first_name":{"a":1}},{"id":3}]}]})"));
        QList<int64_t> ids;
        // A row kept without an id would show up as -1 instead of vanishing from the comparison.
        for (const Contact &contact : page.contacts())
            ids << contact.id().value_or(-1);
        QCOMPARE(ids, (QList<int64_t>{1, 3}));
        // Dropping stops at the rows. When data or the list inside a page is not a list, there is
        // nothing to keep and the reader throws.
        QVERIFY_THROWS_EXCEPTION(json::JsonError, ContactsResponse::fromJson(parsed(R"({"data":{"rows":[]}})")));
        QVERIFY_THROWS_EXCEPTION(json::JsonError, ContactsResponse::fromJson(parsed(R"({"data":[{"data":"none"}]})")));
    }

    // Two filters apply in turn: the reader drops entries whose value is not plain, then
    // crmLookupItems drops those whose key is not a whole number. The order 7, 2, 9 shows that
    // nothing is sorted on the way.
    void lookUpsKeepTheServersOrderAndSkipKeysThatAreNoIds() {
        const LeadsStatusResponse statuses = LeadsStatusResponse::fromJson(
            parsed(R"({"status":true,"data":{"user":{"7":"Won","2":"New","x":"Other","9":5,"4":{"a":1}}}})"));
        const crm::TextEntries entries = statuses.user().value();
        // Five entries are sent and four are kept: the object under "4" is dropped, while "x"
        // stays because keys are not judged yet. The entry for "9" moves up to index 3 and its
        // number 5 is read as text.
        QCOMPARE(entries.size(), size_t(4));
        QCOMPARE(entries.at(0).first, QStringLiteral("7"));
        QCOMPARE(entries.at(3).second, QStringLiteral("5"));
        // Now "x" goes too, since an item needs a numeric id.
        QCOMPARE(crmLookupItems(entries), (QList<CrmLookupItem>{{7, "Won"}, {2, "New"}, {9, "5"}}));

        // Owner keys such as "u9" are not numbers and are still kept here. Sara comes before Adam
        // as sent, although "u1" would sort first.
        const OwendByResponse owners =
            OwendByResponse::fromJson(parsed(R"({"data":{"user":{"Users":{"u9":"Sara","u1":"Adam"},"Groups":{}}}})"));
        QCOMPARE(owners.users().size(), size_t(2));
        QCOMPARE(owners.users().front().second, QStringLiteral("Sara"));
        // An empty Groups object gives an empty list and is not an error.
        QVERIFY(owners.groups().empty());
        // A missing user member leaves the optional empty. That differs from a user of the wrong
        // type, which the next test expects to throw.
        QVERIFY(!CountryResponse::fromJson(parsed(R"({"status":true,"data":{}})")).user());
    }

    // Scalars inside rows are coerced or spoil their row only; an answer whose structure has another type is
    // unreadable as a whole, never an empty success.
    void aWronglyTypedStructureMakesTheAnswerUnreadable_data() {
        // Names an entry of the readers table in the test slot; a new name here needs an entry
        // there too.
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("call-log fields: data a list") << "call-log fields" << QByteArray(R"({"data":[]})");
        QTest::newRow("call-log fields: fields a text")
            << "call-log fields" << QByteArray(R"({"data":{"fields":"x"}})");
        // The valid empty fields list does not cover for its neighbour: field_map is checked for
        // itself and has to be an object.
        QTest::newRow("call-log fields: field_map a list")
            << "call-log fields" << QByteArray(R"({"data":{"fields":[],"field_map":[]}})");
        QTest::newRow("stored call log: data a list") << "stored call log" << QByteArray(R"({"data":[]})");
        QTest::newRow("stored call log: fields an object")
            << "stored call log" << QByteArray(R"({"data":{"fields":{"key":"a"}}})");
        QTest::newRow("statuses: data a list") << "statuses" << QByteArray(R"({"data":[]})");
        QTest::newRow("statuses: user a list") << "statuses" << QByteArray(R"({"data":{"user":["New"]}})");
        QTest::newRow("sources: user a text") << "sources" << QByteArray(R"({"data":{"user":"Web"}})");
        QTest::newRow("countries: data a text") << "countries" << QByteArray(R"({"data":"none"})");
        // Even an empty list is refused where an object is expected, so it is not read as no
        // languages.
        QTest::newRow("languages: user a list") << "languages" << QByteArray(R"({"data":{"user":[]}})");
        QTest::newRow("owners: data a list") << "owners" << QByteArray(R"({"data":[]})");
        QTest::newRow("owners: user a text") << "owners" << QByteArray(R"({"data":{"user":"x"}})");
        // The check reaches the innermost level: data and user are fine, and the list under Users
        // alone spoils the answer.
        QTest::newRow("owners: Users a list") << "owners" << QByteArray(R"({"data":{"user":{"Users":[]}}})");
    }
    void aWronglyTypedStructureMakesTheAnswerUnreadable() {
        QFETCH(QString, reader);
        QFETCH(QByteArray, answer);
        // Parsed before the throwing check, so an error from the parser could not pass for the
        // refusal that the reader has to show.
        const Json json = parsed(answer.constData());
        // The closures hold json by reference. That works because json is declared before the
        // table and outlives it; storing them beyond this slot would leave them dangling.
        const QHash<QString, std::function<void()>> readers{
            {"call-log fields", [&] { CallLogsFieldsResponse::fromJson(json); }},
            {"stored call log", [&] { GetCallLogResponse::fromJson(json); }},
            {"statuses", [&] { LeadsStatusResponse::fromJson(json); }},
            {"sources", [&] { LeadsSourceResponse::fromJson(json); }},
            {"countries", [&] { CountryResponse::fromJson(json); }},
            {"languages", [&] { LanguageResponse::fromJson(json); }},
            {"owners", [&] { OwendByResponse::fromJson(json); }},
        };
        // For an unknown name value() would return an empty function, and calling it throws
        // bad_function_call. Stopping here names the real mistake, a row without a reader.
        QVERIFY(readers.contains(reader));
        QVERIFY_THROWS_EXCEPTION(json::JsonError, readers.value(reader)());
    }

    // A nested record is optional to its row: if it cannot be read it is left out and the row
    // survives. This is milder than a wrongly typed plain value such as first_name, which costs
    // the whole row.
    void aBadRecordInsideARowLeavesTheRowAndTheAnswerReadable() {
        // Two ways to be unreadable: contact_status is a text where a record belongs, and
        // contact_source is a record whose id is not a number.
        const Contact contact =
            Contact::fromJson(parsed(R"({"id":4,"contact_status":"Won","contact_source":{"id":"x"}})"));
        QCOMPARE(contact.id().value_or(0), 4);
        QVERIFY(!contact.contactStatus());
        QVERIFY(!contact.contactSource());
        const CallLogsFieldsResponse fields =
            CallLogsFieldsResponse::fromJson(parsed(R"({"data":{"fields":[{"key":"a"},"stray",{"key":{"x":1}}]}})"));
        // Only the field with key "a" is left. The stray text is no record, and an object cannot
        // be read as a key.
        QCOMPARE(fields.fields().size(), 1);
    }

    // Goes through the record types one by one, reading a minimal answer, checking its accessors
    // and, for several of them, what toJson writes. Counts such as 16 or 34 keys pin the full
    // written form without repeating the list.
    void namedRecordsReadAndWriteTheirKeys() {
        const ContactsResponse page = ContactsResponse::fromJson(parsed(
            R"({"data":[{"current_page":2,"last_page":3,"total":41,"data":[{"id":5}]}],"message":{"message":"Done"}})"));
        QCOMPARE(page.pages().size(), 1);
        const PaginationData first = page.pages().constFirst();
        QCOMPARE(first.currentPage().value_or(0), 2);
        QCOMPARE(first.total().value_or(0), 41);
        QCOMPARE(first.data().constFirst().id().value_or(0), 5);
        QCOMPARE(keysOf(first.toJson()).size(), 16);
        // Writing a page and reading it back has to give an equal page, so no value may be lost or
        // change its meaning between toJson and fromJson.
        QCOMPARE(PaginationData::fromJson(first.toJson()), first);
        QCOMPARE(page.message()->message().value_or(QString()), QStringLiteral("Done"));
        // Keys the record does not know, here "other", are not carried through to the output.
        QCOMPARE(Message::fromJson(parsed(R"({"message":"x","other":1})")).toJson(), parsed(R"({"message":"x"})"));

        const LeadsResponse leads = LeadsResponse::fromJson(parsed(
            R"({"data":[{"current_page":1,"links":[{"url":null,"label":"1","active":true}],"data":[{"id":8}]}]})"));
        QCOMPARE(keysOf(leads.pages().constFirst().toJson()).size(), 16);
        // The place of links within the page is pinned too: index 6, so the seventh of the 16
        // keys.
        QCOMPARE(keysOf(leads.pages().constFirst().toJson()).at(6), QStringLiteral("links"));
        QCOMPARE(leads.pages().constFirst().data().constFirst().id().value_or(0), 8);
        // The answer had no message, and the optional stays empty instead of holding a blank
        // record.
        QVERIFY(!leads.message());

        const LeadsStatusResponse statuses = LeadsStatusResponse::fromJson(parsed(R"({"data":{"user":{"3":"Won"}}})"));
        QCOMPARE(statuses.data()->toJson(), parsed(R"({"user":{"3":"Won"}})"));
        QCOMPARE(LeadStatusData::fromJson(parsed(R"({"user":{"1":"New"}})")).user()->front().second,
                 QStringLiteral("New"));
        QCOMPARE(LeadsSourceResponse::fromJson(parsed(R"({"data":{"user":{"2":"Web"}}})")).data()->user()->size(),
                 size_t(1));
        // The inner record refuses a wrong type by itself, also when it is read without the answer
        // around it.
        QVERIFY_THROWS_EXCEPTION(json::JsonError, LeadSourceData::fromJson(parsed(R"({"user":[]})")));

        const AddContactResponse created = AddContactResponse::fromJson(
            parsed(R"({"status":true,"data":{"id":9,"first_name":"Rana"},"message":{"message":"Created"}})"));
        QCOMPARE(keysOf(created.data()->toJson()).size(), 34);
        QCOMPARE(keysOf(created.data()->toJson()).last(), QStringLiteral("contact_status"));
        // contactId() gives the id found inside data, so callers need not open the record first.
        QCOMPARE(created.contactId().value_or(0), 9);
        QCOMPARE(ContactData::fromJson(parsed(R"({"id":9})")).id().value_or(0), 9);
        QCOMPARE(created.message()->message().value_or(QString()), QStringLiteral("Created"));

        const CallLogsFieldsResponse form = CallLogsFieldsResponse::fromJson(parsed(
            R"({"data":{"fields":[{"key":"notes"}],"field_map":{"notes":{"key":"notes"}}},"message":{"message":"ok"}})"));
        QCOMPARE(form.data()->fields().constFirst().key().value_or(QString()), QStringLiteral("notes"));
        // field_map is read from what toJson has just written, which shows that the map survives a
        // round trip together with the fields.
        QCOMPARE(FieldData::fromJson(form.data()->toJson()).fieldMap().size(), 1);
        QCOMPARE(form.message()->message().value_or(QString()), QStringLiteral("ok"));
        QCOMPARE(CallLogsFieldsMessage::fromJson(parsed(R"({"message":"m"})")).message().value_or(QString()),
                 QStringLiteral("m"));
        const GetCallLogResponse stored = GetCallLogResponse::fromJson(
            parsed(R"({"data":{"call_log":{"id":7,"notes":"n"},"fields":[{"key":"notes"},{"key":[]}]}})"));
        // The empty default makes a missing notes value show up as a plain mismatch with "n".
        QCOMPARE(stored.data()->callLog()->value("notes", ""), std::string("n"));
        // The second field has a list as its key and is dropped, while the stored call log beside
        // it stays readable.
        QCOMPARE(stored.data()->fields().size(), 1);
        // An empty object still writes its four keys in this order.
        QCOMPARE(keysOf(GetCallLogData::fromJson(parsed("{}")).toJson()),
                 (QStringList{"call_log", "fields", "field_map", "rules"}));

        const ContactFilterParamMeta filter = ContactFilterParamMeta::fromJson(
            parsed(R"({"key":"search","label":"Search","type":"text","note":5,"required":"0","default":[1]})"));
        QCOMPARE(filter.key.value_or(QString()), QStringLiteral("search"));
        QCOMPARE(filter.note.value_or(QString()), QStringLiteral("5"));
        // The flag of a filter is an optional boolean: "0" gives a present false, which is not the
        // same as a filter that says nothing about being required.
        QCOMPARE(filter.required, std::optional<bool>(false));
        // The default is kept as raw JSON, so a list stays a list, whereas note above is turned
        // from 5 into text.
        QCOMPARE(filter.defaultValue.value_or(Json()), parsed("[1]"));
        QCOMPARE(ContactsFieldsMessage::fromJson(parsed(R"({"message":"m"})")).message().value_or(QString()),
                 QStringLiteral("m"));
    }

    void requestBodyHasItsTwentyFiveKeysInOrder() {
        // Starts with all its keys unset. A key outside the fixed set is ignored by set, so
        // not_a_key does not appear in the list below.
        AddContactRequestBody body;
        body.set(QStringLiteral("first_name"), "Layla");
        body.set(QStringLiteral("not_a_key"), "x");
        const Json written = body.toJson();
        QCOMPARE(keysOf(written), (QStringList{"first_name",
                                               "last_name",
                                               "full_name",
                                               "job_title",
                                               "department",
                                               "contact_status_id",
                                               "contact_source_id",
                                               "account_id",
                                               "language_id",
                                               "phone",
                                               "mobile",
                                               "email",
                                               "fax",
                                               "assistant_name",
                                               "assistant_phone",
                                               "street",
                                               "city",
                                               "state",
                                               "country_id",
                                               "zip_code",
                                               "notes",
                                               "use_profile_image",
                                               "birth_date",
                                               "referral_id",
                                               "force_assigned"}));
        QCOMPARE(written["first_name"], Json("Layla"));
        // Unset keys are written as null, not left out. With one of the 25 filled, 24 nulls have
        // to remain, which also proves that the ignored key did not land under another name.
        int nulls = 0;
        for (const auto &[key, value] : written.items())
            nulls += value.is_null();
        QCOMPARE(nulls, 24);
    }

    void updateBodyCarriesOnlyWhatChanged() {
        // notes is empty here and stays empty below, so it counts as unchanged. mobile and city
        // show a value and lose it, one to a blank text and one to null, and both end up as null
        // in the result.
        const Json shown =
            parsed(R"({"first_name":"Layla","mobile":"+971500000009","notes":"","city":"Dubai","due":"2025-03-05"})");
        // email is new but empty, and since nothing was shown for it there is nothing to clear, so
        // it stays out. job_title is new with a value and is sent; first_name and due are equal on
        // both sides.
        const Json now = parsed(
            R"({"first_name":"Layla","mobile":" ","notes":"","email":"","city":null,"job_title":"CTO","due":"2025-03-05"})");
        // Untouched keys stay out; emptied ones that showed a value are cleared; a new value is sent.
        QCOMPARE(record_form::changedValues(shown, now), parsed(R"({"mobile":null,"city":null,"job_title":"CTO"})"));
        // The REST client keeps the cleared key as null and still drops the other blanks.
        QCOMPARE(ApiService::_compactPayload(parsed(R"({"a":"x","mobile":null,"b":" "})"), {QStringLiteral("mobile")}),
                 parsed(R"({"a":"x","mobile":null})"));
    }
};

// Runs with a core application and no GUI, so no display is needed. The generated moc file is
// included after it because the Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(CrmReadersTest)
#include "test_crm_readers.moc"
