/*
 * Checks the sign-in side of the program: reading the sign-in answer and writing it back, wording
 * its failures, keeping the list of saved accounts and copying the form's state. Most cases are
 * tables, where a _data slot fills the rows and the slot of the same name runs once for each row.
 * The preferences are opened once before the other slots, and the saved accounts test works on
 * that shared store through a singleton service. The other slots build the values they check in
 * memory.
 */
#include "Features/auth_feature/data/login_repo_imp.h"
#include "Features/auth_feature/data/models/login_response.h"
#include "Features/auth_feature/data/models/saved_user.h"
#include "Features/auth_feature/data/saved_users_service.h"
#include "Features/auth_feature/logic/login_state.h"
#include "unit/server/test_support.h"

#include <QtTest>

using server_test::await;

namespace {

// Starting from an explicit empty object makes an empty list of fields give {} and not null.
Json sipWith(const Json &fields) {
    Json sip = Json::object();
    for (const auto &[key, value] : fields.items())
        sip[key] = value;
    return sip;
}

// The settings must be valid JSON, since a parse error would be thrown here, before the setting
// under test is looked up.
LoginData dataWithSettings(const char *settings) {
    return LoginData::fromJson(Json{{"settings", json::parse(settings)}});
}

} // namespace

class ModelsTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;

private Q_SLOTS:
    // dir_ is a member so that the temporary directory, which is removed with its QTemporaryDir,
    // outlives all the slots that use the preferences.
    void initTestCase() { server_test::openFreshPreferences(dir_); }

    void sipFieldsAreReadAsTheirTextForms() {
        // A number is turned into its text, 1001 into "1001", while a JSON null leaves the field
        // absent.
        QCOMPARE(SipInfo::fromJson(sipWith({{"extension", 1001}})).extension, QStringLiteral("1001"));
        QCOMPARE(SipInfo::fromJson(sipWith({{"extension", nullptr}})).extension, std::nullopt);
        // Outer spaces and the scheme are dropped, the scheme whatever its case, so only the host
        // remains.
        QCOMPARE(SipInfo::fromJson(sipWith({{"pbx_url", "  HTTPS://pbx.example.test  "}})).pbxUrl,
                 QStringLiteral("pbx.example.test"));
        // An empty address stays a present, empty text, which differs from the absent value that
        // null gives.
        QCOMPARE(SipInfo::fromJson(sipWith({{"pbx_url", ""}})).pbxUrl, QString());
    }

    void autoAnswerSetting_data() {
        QTest::addColumn<QString>("settings");
        QTest::addColumn<int>("expected"); // -1 none, 0 false, 1 true
        QTest::newRow("boolean true") << R"([{"key":"autoAnswer","value":true}])" << 1;
        // The text "true" is not converted: the item is found, but only a boolean true counts as
        // on, so the result is false and not absent.
        QTest::newRow("text true") << R"([{"key":"autoAnswer","value":"true"}])" << 0;
        // With the key given twice, the first item wins and the later true is not looked at.
        QTest::newRow("first decides") << R"([{"key":"autoAnswer","value":false},{"key":"autoAnswer","value":true}])"
                                       << 0;
        QTest::newRow("no such item") << R"([{"key":"other","value":true}])" << -1;
    }
    void autoAnswerSetting() {
        QFETCH(QString, settings);
        QFETCH(int, expected);
        const auto setting = dataWithSettings(settings.toUtf8().constData()).autoAnswerSetting();
        QCOMPARE(setting, expected < 0 ? std::nullopt : std::optional<bool>(expected == 1));
    }

    // Each row is valid JSON with one member of a wrong type. New rows must be valid too, because
    // the parser runs inside the checked expression and its exception could be mistaken for the
    // model's.
    void wrongTypesMakeTheAnswerUnreadable_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("status as text") << R"({"status":"true","data":{}})";
        QTest::newRow("token as number") << R"({"data":{"access_token":5}})";
        QTest::newRow("status element not an object") << R"({"data":{"statuses":["Available"]}})";
        // A numeric id is not read from text, whereas the SIP extension above accepts a number for
        // its text.
        QTest::newRow("user id as text") << R"({"data":{"user":{"id":"11"}}})";
        QTest::newRow("show_cid as number") << R"({"data":{"ui_constructor":{"show_cid":1}}})";
        QTest::newRow("message not a list") << R"({"message":"ok"})";
    }
    void wrongTypesMakeTheAnswerUnreadable() {
        QFETCH(QString, answer);
        QVERIFY_THROWS_EXCEPTION(json::JsonError, LoginResponse::fromJson(json::parse(answer.toStdString())));
    }

    void modelsWriteBackTheirKeys() {
        const LoginResponse response = LoginResponse::fromJson(json::parse(
            R"({"status":true,"data":{"access_token":"t","statuses":[],"user":{"id":11.7,"first_name":"Amira"}},"message":[],"errors":[]})"));
        const Json written = response.toJson();
        QCOMPARE(written["data"]["statuses"].dump(), std::string("[]"));
        // The fraction of 11.7 is cut off on reading, so the written id is 11.
        QCOMPARE(written["data"]["user"]["id"].get<int64_t>(), 11);
        // The answer held two user members, yet 34 are written: fields without a value keep their
        // keys. A key added to or removed from the user's written form changes this count.
        QCOMPARE(written["data"]["user"].size(), size_t(34));
        // The order of the keys matters too, with id written first.
        QCOMPARE(written["data"]["user"].begin().key(), std::string("id"));
        QVERIFY(written["data"]["sip"].is_null());
    }

    // An error code, inside errors or at the top level, is preferred to message, and a null code
    // is passed over. Underscores become spaces in codes and in the fallback, as in
    // "account_locked" to "account locked".
    void signInErrorText_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QString>("message"); // "<none>": no message
        QTest::newRow("errors object") << R"({"message":"Unauthorized","errors":{"error":"invalid_email_or_password"}})"
                                       << ""
                                       << "invalid email or password";
        // Here errors is not an object but a text that itself holds JSON, so it has to be decoded
        // a second time.
        QTest::newRow("errors as JSON text") << "{\"errors\":\"{\\\"error\\\":\\\"account_locked\\\"}\"}"
                                             << ""
                                             << "account locked";
        QTest::newRow("message list") << R"({"message":["The email field is required.","Other"]})"
                                      << ""
                                      << "The email field is required.";
        QTest::newRow("error before message") << R"({"error":"bad_company","message":"ignored"})"
                                              << ""
                                              << "bad company";
        QTest::newRow("HTML body uses the fallback") << "<html>500</html>"
                                                     << "Request_failed"
                                                     << "Request failed";
        // With nothing to say and an empty fallback, the message is absent and not an empty text.
        QTest::newRow("null error gives nothing") << R"({"error":null})"
                                                  << ""
                                                  << "<none>";
        QTest::newRow("null error, then the message") << R"({"errors":{"error":null},"error":null,"message":"Locked"})"
                                                      << ""
                                                      << "Locked";
        QTest::newRow("nothing at all") << R"({"errors":[]})"
                                        << ""
                                        << "<none>";
    }
    void signInErrorText() {
        QFETCH(QString, body);
        QFETCH(QString, fallback);
        QFETCH(QString, message);
        // The status passed in becomes the model's code in every row, whatever number the body
        // mentions.
        const ApiErrorModel model = LoginRepoImp::errorFromBody(body.toUtf8(), 422, fallback);
        QCOMPARE(model.code, 422);
        QCOMPARE(model.message, message == QLatin1String("<none>") ? std::nullopt : std::optional<QString>(message));
    }

    void initials_data() {
        QTest::addColumn<QString>("displayName"); // "<none>": no name
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("initials");
        QTest::newRow("two words") << "amira haddad"
                                   << "a@b.test"
                                   << "AH";
        QTest::newRow("one word") << "omar"
                                  << "a@b.test"
                                  << "O";
        QTest::newRow("no name, long local part") << "<none>"
                                                  << "lina@globex.test"
                                                  << "LI";
        QTest::newRow("no name, one character") << "<none>"
                                                << "x@globex.test"
                                                << "X";
        QTest::newRow("no name, no at") << "<none>"
                                        << "operator"
                                        << "OP";
    }
    void initials() {
        QFETCH(QString, displayName);
        QFETCH(QString, email);
        const SavedUser user(QStringLiteral("acme"), email, QStringLiteral("pw"),
                             displayName == QLatin1String("<none>") ? std::nullopt
                                                                    : std::optional<QString>(displayName));
        QTEST(user.initials(), "initials");
    }

    void savedAccountsAreDeduplicatedAndCapped() {
        SavedUsersService &service = SavedUsersService::instance();
        // The service is a singleton over the shared preferences, so the stored list is removed
        // first to make the counts below start from nothing.
        await(SharedPref::preferences().removePreference(QStringLiteral("savedUsers")));
        // Eleven saves meet a limit of ten. The newest account goes to the front, so agent11
        // leads, agent1 is dropped and agent2 is left at the end.
        for (int i = 1; i <= 11; ++i)
            await(service.saveUser(
                SavedUser(QStringLiteral("acme"), QStringLiteral("agent%1@acme.test").arg(i), QStringLiteral("pw"))));
        QList<SavedUser> users = service.getSavedUsers();
        QCOMPARE(users.size(), 10);
        QCOMPARE(users.first().email(), QStringLiteral("agent11@acme.test"));
        QCOMPARE(users.last().email(), QStringLiteral("agent2@acme.test"));

        // Company and email match an account already in the list, so it is replaced and moved to
        // the front: the size stays 10 while password and display name are the new ones.
        await(service.saveUser(SavedUser(QStringLiteral("acme"), QStringLiteral("agent5@acme.test"),
                                         QStringLiteral("new"), QStringLiteral("Amira Haddad"))));
        users = service.getSavedUsers();
        QCOMPARE(users.size(), 10);
        QCOMPARE(users.first().password(), QStringLiteral("new"));
        QCOMPARE(users.first().displayName(), QStringLiteral("Amira Haddad"));
        // The account searched for has another password and no display name, yet it matches, so
        // equality rests on neither of them. A count of 1 shows that the old entry is gone.
        QCOMPARE(
            users.count(SavedUser(QStringLiteral("acme"), QStringLiteral("agent5@acme.test"), QStringLiteral("other"))),
            1);

        await(service.deleteUser(users.first()));
        QCOMPARE(service.getSavedUsers().size(), 9);
    }

    // The faults lie at different levels: a missing member, the wrong outer type, broken JSON and
    // a time that cannot be read. decodeList answers all four with an empty list and lets no
    // exception out.
    void unreadableSavedListsReadAsEmpty_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("entry without password") << R"([{"company":"acme","email":"a@acme.test","displayName":null}])";
        QTest::newRow("not a list") << R"({"company":"acme"})";
        QTest::newRow("not JSON") << "[{";
        QTest::newRow("bad time") << R"([{"company":"a","email":"b","password":"c","savedAt":"yesterday"}])";
    }
    void unreadableSavedListsReadAsEmpty() {
        QFETCH(QString, stored);
        QVERIFY(SavedUser::decodeList(stored).isEmpty());
    }

    void savedAccountRoundTrip() {
        // The 250 milliseconds are there because a text form cut to whole seconds would fail the
        // comparison below.
        const QDateTime at(QDate(2026, 3, 1), QTime(9, 30, 15, 250));
        const SavedUser user(QStringLiteral("acme"), QStringLiteral("a@acme.test"), QStringLiteral("pw"), std::nullopt,
                             at);
        const QList<SavedUser> decoded = SavedUser::decodeList(SavedUser::encodeList({user}));
        QCOMPARE(decoded.size(), 1);
        QCOMPARE(decoded.first().savedAt(), at);
        QCOMPARE(decoded.first().displayName(), std::nullopt);
        const QString written = QString::fromStdString(user.toJson().dump());
        // The prefix fixes the order of the keys and the explicit null for a missing name. It
        // stops before the value of savedAt, which the round trip above has already compared.
        QVERIFY(written.startsWith(QLatin1String(
            "{\"company\":\"acme\",\"email\":\"a@acme.test\",\"password\":\"pw\",\"displayName\":null,\"savedAt\":")));
    }

    void everyChangeButASelectionClearsTheSelection() {
        LoginState state;
        const SavedUser user(QStringLiteral("acme"), QStringLiteral("a@acme.test"), QStringLiteral("pw"));
        // The selection is set on a fresh copy; a later copy that does not set it again loses it.
        state = state.copyWith().withSelection(user);
        QVERIFY(state.selectedSavedUser);
        const int formKey = state.formKey;
        state = state.copyWith().withPasswordVisibility(true);
        QVERIFY(!state.selectedSavedUser);
        // Only the selection is dropped; the form key passes through a change of password
        // visibility untouched.
        QCOMPARE(state.formKey, formKey);
    }
};

QTEST_MAIN(ModelsTest)
#include "test_models.moc"
