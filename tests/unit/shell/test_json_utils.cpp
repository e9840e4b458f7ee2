/*
 * Pins down how JSON from the server is read. Strict readers throw JsonError when a field is
 * missing or has the wrong type, while lenient ones convert what they can and otherwise return the
 * caller's default. The other tests cover the text form of single values and the order of keys. No
 * test needs a window, so the program runs without a GUI application.
 */
#include "core/utils/json_utils.h"

#include <QtTest>

class JsonUtilsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void numbersKeepTheirServerTextForm_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        QTest::newRow("float with zero fraction") << "2.0"
                                                  << "2.0";
        QTest::newRow("fraction") << "1.5"
                                  << "1.5";
        QTest::newRow("integer") << "5"
                                 << "5";
        QTest::newRow("negative") << "-7"
                                  << "-7";
        // This is 2^53 + 1, which a double cannot hold; read through one, it would come out ending
        // in 992.
        QTest::newRow("big integer") << "9007199254740993"
                                     << "9007199254740993";
        // The quotes go but the leading zero stays, which a detour through a number would lose.
        QTest::newRow("string") << "\"0501234567\""
                                << "0501234567";
        QTest::newRow("null") << "null"
                              << "";
        QTest::newRow("bool") << "true"
                              << "true";
    }

    void numbersKeepTheirServerTextForm() {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        QCOMPARE(json::text(json::parse(source.toStdString())), expected);
    }

    void keepsKeyOrder() {
        // The keys are deliberately not in alphabetical order, so an object type that sorts them
        // would put alpha first and fail.
        const Json j = json::parse(R"({"zeta":1,"alpha":2,"mid":3})");
        QCOMPARE(QString::fromStdString(j.dump()), QStringLiteral(R"({"zeta":1,"alpha":2,"mid":3})"));
    }

    void strictReadersNameTheField() {
        const Json j = json::parse(R"({"name":"Ready","id":"7","nested":{"a":1},"list":[]})");
        QCOMPARE(json::requireString(j, "name"), QStringLiteral("Ready"));
        // Comparing addresses shows that the reader returns a reference into j and not a copy, so
        // the result must not outlive j.
        QCOMPARE(&json::requireObject(j, "nested"), &j["nested"]);
        QVERIFY(json::requireArray(j, "list").empty());
        // Caught by hand because the message is examined too: it has to contain the key in quotes.
        try {
            json::requireInt(j, "id");
            QFAIL("a string id is not an integer to a strict reader");
        } catch (const json::JsonError &e) {
            QVERIFY(QString::fromUtf8(e.what()).contains(QLatin1String("\"id\"")));
        }
        QVERIFY_THROWS_EXCEPTION(json::JsonError, json::requireString(j, "missing"));
        // A value that is not an object at all raises the same error type as a missing field.
        QVERIFY_THROWS_EXCEPTION(json::JsonError, json::requireBool(Json::array(), "x"));
        QVERIFY_THROWS_EXCEPTION(json::JsonError, json::parse("{\"unterminated\":"));
        // The variant for input that may not be JSON returns an empty optional and does not throw.
        QVERIFY(!json::tryParse("<html>").has_value());
    }

    void lenientReadersAcceptWhatServersSend() {
        const Json j =
            json::parse(R"({"s":"12","f":3.9,"i":4,"b":"true","n":null,"o":{},"bad":"x","one":1,"zero":"0"})");
        QCOMPARE(json::readInt(j, "s"), 12);
        // 3.9 is cut to 3, not rounded to 4.
        QCOMPARE(json::readInt(j, "f"), 3);
        QCOMPARE(json::readInt(j, "bad", -1), -1);
        QCOMPARE(json::readInt(j, "missing", 9), 9);
        QCOMPARE(json::readDouble(j, "s"), 12.0);
        QCOMPARE(json::readString(j, "i"), QStringLiteral("4"));
        QCOMPARE(json::readString(j, "f"), QStringLiteral("3.9"));
        QCOMPARE(json::readString(j, "n", QStringLiteral("fallback")), QStringLiteral("fallback"));
        // An object has no plain text form here, so it falls back just as null does.
        QCOMPARE(json::readString(j, "o", QStringLiteral("fallback")), QStringLiteral("fallback"));
        QVERIFY(!json::readOptionalString(j, "n").has_value());
        QVERIFY(json::readBool(j, "b"));
        QVERIFY(json::readBool(j, "one"));
        // The default is the opposite of the expected result here, which proves that "0" was
        // understood as false. In the next check "x" is not understood, so the default comes back.
        QVERIFY(!json::readBool(j, "zero", true));
        QVERIFY(json::readBool(j, "bad", true));
        // Even a root that is not an object gives the default and does not throw.
        QCOMPARE(json::readInt(Json("not an object"), "s", 5), 5);
    }
};

QTEST_GUILESS_MAIN(JsonUtilsTest)
#include "test_json_utils.moc"
