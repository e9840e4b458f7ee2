/*
 * Checks, through Qt Test, the values that the contact screens are built from, without creating a
 * window. JSON literals are turned into contacts, field descriptions and dependency rules by the
 * helpers at the top, handed to the display functions or to a form object, and the results are
 * compared with exact texts or JSON. A slot whose name ends in _data fills a table, and Qt runs
 * the slot of the same name without that suffix once per row. A form has to be described first,
 * then filled, and only then asked for messages or a request body. Each test builds its own
 * objects, so the tests do not depend on their order.
 */
#include "Features/crm_features/contacts_features/logic/contact_display.h"
#include "Features/crm_features/contacts_features/logic/edit_contact_form.h"
#include "Features/crm_features/shared/logic/record_form.h"

#include <QtTest>

namespace {

Contact contactOf(const char *json) { return Contact::fromJson(Json::parse(json)); }

// Expects a JSON array and keeps its order, which matters because some tests later pick a field by
// its index. The parsed array is a temporary, but the range-for keeps it alive until the loop has
// ended.
QList<ContactFieldMeta> fieldsOf(const char *json) {
    QList<ContactFieldMeta> fields;
    for (const Json &entry : Json::parse(json))
        fields << ContactFieldMeta::fromJson(entry);
    return fields;
}

// Each entry names the dependent field, the field it watches in "when_field", and the choices
// offered for each value of the watched field.
QList<ContactFieldRule> rulesOf(const char *json) {
    QList<ContactFieldRule> rules;
    for (const Json &entry : Json::parse(json))
        rules << ContactFieldRule::fromJson(entry);
    return rules;
}

} // namespace

// What the contacts screens derive without a screen: the texts of a contact, the form engine's panels,
// choices, messages and request body, and the edit form's body.
class ContactFormsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Values in a row must follow the order of the addColumn calls and match their types; plain
    // string literals are stored as QString by Qt Test.
    void displayRules_data() {
        QTest::addColumn<QString>("contact");
        QTest::addColumn<bool>("showPhones");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("company");
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QString>("callNumber");
        QTest::addColumn<QString>("cardStatus");
        // A full name of blanks counts as missing, so the first name is used and gives the
        // initial. The department stands in for the company and is trimmed from " Sales " to
        // "Sales".
        QTest::newRow("blank full name falls to first name")
            << R"({"id":1,"full_name":"  ","first_name":"Ann","department":" Sales "})" << true << "Ann"
            << "A"
            << "Sales"
            << "N/A"
            << ""
            << "New";
        // The initial is "U" and not "N", so it is not cut from the "N/A" shown as the name.
        QTest::newRow("nothing to name") << R"({"id":2})" << true << "N/A"
                                         << "U"
                                         << "N/A"
                                         << "N/A"
                                         << ""
                                         << "New";
        // Hiding numbers affects the name and the shown phone, but the number to call is still
        // found: "+9715" stays available for the call action.
        QTest::newRow("hidden numbers never name a contact")
            << R"({"id":3,"index_fields":[{"key":"phone","label":"Phone","value":"+9715"}]})" << false << "N/A"
            << "U"
            << "N/A"
            << "N/A"
            << "+9715"
            << "New";
        // The key " Mobile " is matched after trimming and without regard to case, and its value
        // serves both as the shown phone and as the number to call.
        QTest::newRow("mobile index field is called, keys trimmed and any case")
            << R"({"id":4,"full_name":"Bo","index_fields":[{"key":" Mobile ","label":"M","value":"0501"}]})" << true
            << "Bo"
            << "B"
            << "N/A"
            << "0501"
            << "0501"
            << "New";
        // Status id 7 matches the one chip the test passes in, so its label "Won" wins over the
        // fallback "New".
        QTest::newRow("status from the chip with its id")
            << R"({"id":5,"full_name":"Cy","contact_status_id":7})" << true << "Cy"
            << "C"
            << "N/A"
            << "N/A"
            << ""
            << "Won";
        // An array value is joined with ", ", and the initial is the first letter in upper case:
        // "a, b" gives "A".
        QTest::newRow("list value joined")
            << R"({"id":6,"index_fields":[{"key":"name","label":"Name","value":["a","b"]}]})" << true << "a, b"
            << "A"
            << "N/A"
            << "N/A"
            << ""
            << "New";
    }
    void displayRules() {
        QFETCH(QString, contact);
        QFETCH(bool, showPhones);
        const Contact row = contactOf(contact.toUtf8().constData());
        // With a single chip of id 7, a row without that status id must come out with the fallback
        // passed to resolveStatus below.
        const QList<CrmStatusFilter> chips{{7, QStringLiteral("Won")}};
        QTEST(contact_display::resolveName(row, showPhones), "name");
        QTEST(contact_display::resolveInitial(row, showPhones), "initial");
        QTEST(contact_display::resolveCompany(row), "company");
        QTEST(contact_display::resolvePhone(row, showPhones), "phone");
        // No number to call is an empty optional; it is turned into an empty text so that the
        // table can write it as "".
        QTEST(contact_display::resolveActionPhone(row).value_or(QString()), "callNumber");
        QTEST(contact_display::resolveStatus(row, chips, QStringLiteral("New")), "cardStatus");
    }

    // The quint32 casts are needed because Qt Test checks the type of each value against its
    // column, and a bare literal of this size is an int. The padded and the upper-case rows show
    // that blanks and letter case do not matter; a status that is not recognised, such as "Won",
    // gets the green.
    void statusColours_data() {
        QTest::addColumn<QString>("status");
        QTest::addColumn<quint32>("colour");
        QTest::newRow("new") << "New" << quint32(0x3B82F6);
        QTest::newRow("in progress padded") << "  In Progress " << quint32(0xF59E0B);
        QTest::newRow("trash") << "TRASH" << quint32(0xEF4444);
        QTest::newRow("unknown is green") << "Won" << quint32(0x10B981);
    }
    void statusColours() {
        QFETCH(QString, status);
        QTEST(contact_display::statusColor(status), "colour");
    }

    void columnsFollowTheFirstRowByKey() {
        const QList<Contact> rows{contactOf(R"({"id":1,"index_fields":[{"key":"phone","label":"Phone","value":"1"},
                {"key":"name","label":"Name","value":"Ann"},{"key":"email","label":"Email","value":"a@x.io"}]})"),
                                  contactOf(R"({"id":2,"index_fields":[{"key":"email","label":"Email","value":"b@x.io"},
                {"key":"city","label":"City","value":"Dubai"},{"key":"name","label":"Name","value":"Bo"}]})")};
        const QList<contact_display::TableColumn> hidden = contact_display::tableColumns(rows, false);
        QCOMPARE(hidden.size(), 2);
        QCOMPARE(hidden.at(0).title, QStringLiteral("Name"));
        QCOMPARE(hidden.at(1).title, QStringLiteral("Email"));
        // The second row's e-mail sits under "Email" although its fields come in another order.
        QCOMPARE(contact_display::cellText(rows.at(1), hidden.at(0), false, {}), QStringLiteral("Bo"));
        QCOMPARE(contact_display::cellText(rows.at(1), hidden.at(1), false, {}), QStringLiteral("b@x.io"));
        // When the first row has no index fields, a fixed set of four columns is used instead.
        QStringList fixed;
        for (const auto &column : contact_display::tableColumns({contactOf(R"({"id":3})")}, false))
            fixed << column.title;
        QCOMPARE(fixed, (QStringList{"Name", "Email", "Company", "Status"}));
    }

    // Panels are sorted by order, and equal orders keep the sequence in which they were described.
    // Field b has a blank panel and lands in "general" with order 1; c gives p3 order 3; e has the
    // text "3", read as the number 3, so basic_info follows p3; a gives p5 order 5; d has no order
    // and goes last. Titles are made from the key, so "basic_info" reads "Basic Info".
    void panelsByOrder() {
        record_form::Form form;
        form.setDescription(fieldsOf(R"([{"key":"a","panel":"p5","order":5},{"key":"b","panel":"  ","order":1},
            {"key":"c","panel":"p3","order":3},{"key":"d","panel":"none"},{"key":"e","panel":"basic_info","order":"3"},
            {"key":"f","panel":"p5","order":9,"readonly":1}])"),
                            {}, {});
        QStringList keys;
        QStringList titles;
        for (const record_form::Panel &panel : form.panels()) {
            keys << panel.key;
            titles << panel.title;
        }
        QCOMPARE(keys, (QStringList{"general", "p3", "basic_info", "p5", "none"}));
        QCOMPARE(titles.at(0), QStringLiteral("General"));
        QCOMPARE(titles.at(2), QStringLiteral("Basic Info"));
        QCOMPARE(form.panels().at(3).fields.size(), 1); // the read-only field takes no part
    }

    // An empty message means the value passes.
    void validationMessages_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // Rule names are trimmed and matched in any case, and a value of blanks counts as missing.
        QTest::newRow("required capitalised") << R"({"key":"k","label":"Code","validation":[" Required "]})"
                                              << "  "
                                              << "Code is required";
        // The whole rule name has to match; a rule that merely starts with "required" does not
        // make the field required.
        QTest::newRow("required_if is not required") << R"({"key":"k","label":"Code","validation":["required_if:x"]})"
                                                     << ""
                                                     << "";
        // The limit is inclusive: ten characters pass "max:10", and the eleventh in the next row
        // makes it fail.
        QTest::newRow("max passes at 10") << R"({"key":"k","label":"Code","validation":["max:10"]})"
                                          << "0123456789"
                                          << "";
        QTest::newRow("max fails at 11") << R"({"key":"k","label":"Code","validation":["max:10"]})"
                                         << "01234567890"
                                         << "Code must be at most 10 characters";
        // A limit that is not a number switches the rule off, so twelve characters pass here.
        QTest::newRow("max unreadable ignored") << R"({"key":"k","label":"Code","validation":["max:x"]})"
                                                << "0123456789AB"
                                                << "";
        QTest::newRow("min fails") << R"({"key":"k","label":"Code","validation":["min:3"]})"
                                   << "ab"
                                   << "Code must be at least 3 characters";
        QTest::newRow("url https") << R"({"key":"k","label":"Site","validation":["url"]})"
                                   << "https://x.io"
                                   << "";
        // A scheme alone is not enough: ftp is refused, and so is a bare host in the next row.
        QTest::newRow("url ftp") << R"({"key":"k","label":"Site","validation":["url"]})"
                                 << "ftp://x.io"
                                 << "Invalid Site";
        QTest::newRow("url without scheme") << R"({"key":"k","label":"Site","validation":["url"]})"
                                            << "x.io"
                                            << "Invalid Site";
        // The field type brings its own check, even though no validation list is given.
        QTest::newRow("email kind without rule") << R"({"key":"k","label":"Mail","type":"email"})"
                                                 << "a@b"
                                                 << "Invalid Mail";
        // The type "integer" lets a decimal through, whereas the rule "integer" in the next row
        // refuses the same 1.5. The two are separate checks and must not be merged.
        QTest::newRow("integer kind decimal passes") << R"({"key":"k","label":"N","type":"integer"})"
                                                     << "1.5"
                                                     << "";
        QTest::newRow("integer rule") << R"({"key":"k","label":"N","validation":["integer"]})"
                                      << "1.5"
                                      << "N must be an integer";
        // The rule and the type word their messages differently: "must be numeric" comes from the
        // rule, "must be a number" from the type in the next row.
        QTest::newRow("numeric rule") << R"({"key":"k","label":"N","validation":["numeric"]})"
                                      << "x"
                                      << "N must be numeric";
        QTest::newRow("number kind") << R"({"key":"k","label":"N","type":"number"})"
                                     << "x"
                                     << "N must be a number";
    }
    void validationMessages() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        const record_form::Field described =
            record_form::Field::of(ContactFieldMeta::fromJson(Json::parse(field.toStdString())));
        QTEST(record_form::validateFieldValue(described, text).value_or(QString()), "message");
    }

    // The rules form a ring: zone depends on region, street on zone, and region on street again.
    // Choosing a value clears what depends on it, directly or further down, and that walk has to
    // end although the ring has no end of its own.
    void dependentSelectsAndCycles() {
        record_form::Form form;
        form.setDescription(fieldsOf(R"([{"key":"region","type":"select","is_custom":true,
                                          "options":[{"id":1,"name":"North"},{"id":2,"name":"South"}]},
                                         {"key":"zone","type":"select","is_custom":true},
                                         {"key":"street","type":"select","is_custom":true}])"),
                            rulesOf(R"([{"field":"zone","when_field":"region","conditions":[{"value":"1",
                                          "options":[{"id":"a","name":"A"},{"id":"b","name":"B"}]}]},
                                        {"field":"street","when_field":"zone","conditions":[{"value":"a",
                                          "options":[{"id":"s1","name":"S1"}]}]},
                                        {"field":"region","when_field":"street","conditions":[]}])"),
                            {});
        const record_form::Field zone = record_form::Field::of(form.fields().at(1));
        // Zone has no options of its own and region is still unset, so there is nothing to choose
        // from and the field is typed in instead of picked.
        QVERIFY(form.itemsFor(zone).isEmpty());
        QCOMPARE(form.inputKindOf(zone), record_form::InputKind::numericText);
        // The condition for region "1" applies now and offers zone the choices a and b.
        form.select(QStringLiteral("region"), Json("1"));
        QCOMPARE(form.itemsFor(zone).size(), 2);
        form.select(QStringLiteral("zone"), Json("a"));
        form.select(QStringLiteral("street"), Json("s1")); // clears region through the cycle, and stops there
        QVERIFY(!form.selected(QStringLiteral("region")));
        form.select(QStringLiteral("region"), Json("2")); // the child and the grandchild go
        QVERIFY(!form.selected(QStringLiteral("zone")));
        QVERIFY(!form.selected(QStringLiteral("street")));
        QCOMPARE(form.text(QStringLiteral("street")), QString());
        // Cleared fields leave no key behind, and the chosen value is sent as it was given, here
        // as the text "2" although the option's id is the number 2.
        QCOMPARE(form.payload(), (Json{{"region", "2"}}));
    }

    // Covers how each kind of field is written to the request body, and which fields are left out
    // of it.
    void payloadIsExact() {
        record_form::Form form;
        form.setDescription(fieldsOf(R"([{"key":"first_name"},{"key":"last_name"},{"key":"full_name","readonly":true},
            {"key":"contact_status_id","type":"select","options":[{"id":7,"name":"Won"},{"id":"8","name":"Lost"},{"id":"x"}]},
            {"key":"code","type":"select"},{"key":"seats","type":"number"},{"key":"rate","type":"integer"},
            {"key":"birth","type":"date"},{"key":"blank"},{"key":"locked","readonly":true}])"),
                            {}, {});
        const record_form::Field status = record_form::Field::of(form.fields().at(3));
        // Status ids become numbers: the text "8" turns into 8, while the nameless entry with id
        // "x" yields no choice.
        QCOMPARE(form.itemsFor(status), (QList<record_form::Item>{{Json(7), "Won"}, {Json(8), "Lost"}}));
        form.setText(QStringLiteral("first_name"), QStringLiteral(" Ann "));
        form.select(QStringLiteral("contact_status_id"), Json(8));
        // This select has no options, so it takes typed text and sends it as text.
        form.setText(QStringLiteral("code"), QStringLiteral("A1"));
        // Typed numbers are sent as JSON numbers, so "12.50" becomes 12.5 and the "12" below
        // becomes 12 without a fraction.
        form.setText(QStringLiteral("seats"), QStringLiteral("12.50"));
        form.setText(QStringLiteral("rate"), QStringLiteral("12"));
        form.setText(QStringLiteral("birth"), QStringLiteral("1990-03-05"));
        form.setText(QStringLiteral("blank"), QStringLiteral("   "));
        // Text set on a read-only field must not reach the body.
        form.setText(QStringLiteral("locked"), QStringLiteral("x"));
        // Comparing the dumped text also fixes the key order and the number format, which
        // comparing JSON values could let slip. The full name is read-only and was never typed: it
        // is derived from the first name alone, as no last name was given, and comes last. The
        // unfilled last name, the blank field and the locked field have no key at all.
        QCOMPARE(QString::fromStdString(form.payload().dump()),
                 QStringLiteral(R"({"first_name":"Ann","contact_status_id":8,"code":"A1","seats":12.5,"rate":12,)"
                                R"("birth":"1990-03-05","full_name":"Ann"})"));
    }

    // Users come before groups. Ids written as digits become numbers, so "3" and "7" stay as 3 and
    // 7, while the group with id "g1" is dropped.
    void fallbackOwnersUsersThenGroups() {
        const QList<record_form::Item> owners =
            record_form::ownerItems({{"3", "Ann"}}, {{"g1", "Sales"}, {"7", "Support"}});
        QCOMPARE(owners, (QList<record_form::Item>{{Json(3), "Ann"}, {Json(7), "Support"}}));
    }

    void storedDatesAsWritten_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QDate>("date");
        QTest::newRow("plain") << "1990-05-03" << QDate(1990, 5, 3);
        // In UTC this moment falls on the day before; the stored day must be kept as written and
        // not shifted.
        QTest::newRow("east of UTC") << "1990-07-04T00:00+03:00" << QDate(1990, 7, 4);
        // Half an hour before midnight UTC is already the next day in zones further east, so
        // converting to local time would change the date there.
        QTest::newRow("UTC stamp") << "1990-07-04T23:30:00.000000Z" << QDate(1990, 7, 4);
        // An unreadable text gives no date, written in the table as an invalid QDate.
        QTest::newRow("not a date") << "someday" << QDate();
    }
    void storedDatesAsWritten() {
        QFETCH(QString, stored);
        QFETCH(QDate, date);
        QCOMPARE(edit_contact::parseStoredDate(stored).value_or(QDate()), date);
        // An invalid date has no day, month or year to format, so that row stops at parsing. The
        // others must show day, month and year without leading zeros, for example 3/5/1990.
        if (date.isValid())
            QCOMPARE(edit_contact::displayDate(date),
                     QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year()));
    }

    // The update body holds changes only, so the form needs both the field descriptions and the
    // stored contact to compare against.
    void editBodyClearsAndLeavesAlone() {
        edit_contact::EditContactForm form;
        AddContactState state;
        state.contactFields = fieldsOf(R"([{"key":"first_name"},{"key":"last_name"},{"key":"full_name"},{"key":"email"},
            {"key":"phone"},{"key":"birth_date"},{"key":"contact_status_id","required":true},{"key":"region","type":"select",
            "is_custom":true,"options":[{"id":1,"name":"N"},{"id":2,"name":"S"}]},{"key":"Work Phone"}])");
        state.contactData = Json::parse(R"({"id":9,"first_name":"Ann","last_name":"Lee","phone":"+1","email":"a@x.io",
            "contact_status_id":99,"birth_date":"1990-05-03","custom_fields":{"region":2},"Work Phone":"5"})");
        // The order matters: the descriptions come first, then the stored values, then the custom
        // ones. Region's stored 2 is prefilled and, being unchanged, must not show up in the body
        // later.
        form.setState(state, false);
        form.initializeFrom(*state.contactData);
        form.prefillCustomFields();
        // The stored status is not among the choices: nothing shows and the required check stops the update.
        QCOMPARE(form.validate().value(QStringLiteral("contact_status_id")),
                 QStringLiteral("Contact Status is required"));
        form.setText(QStringLiteral("email"), QStringLiteral("  "));
        // Only the emptied e-mail goes, as cleared; untouched, hidden and undescribed values stay out.
        QCOMPARE(form.updateBody(), Json::parse(R"({"email":null})"));
        QVERIFY(!form.shouldShowField(QStringLiteral("phone"), QStringLiteral("Phone")));
    }
};

// Creates a QCoreApplication without a GUI, so the test needs no display. The moc include after it
// is required because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(ContactFormsTest)
#include "test_contact_forms.moc"
