/*
 * Runs one table of phone numbers through both PhoneUtils functions: the one that strips the
 * country code and the one that gives the form used for comparing. The two agree in all rows but
 * "plus alone". A separate test fixes the text of two permission names.
 */
#include "core/app/app_permission.h"
#include "core/utils/phone_utils.h"

#include <QtTest>

class PhoneUtilsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void normalises_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("stripped");
        QTest::addColumn<QString>("comparable");
        // Empty stays empty; it does not get the leading zero that "abc" ends up with.
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        // Spaces go first, leaving +201001234567; dropping "+2" then leaves 01001234567, whose
        // zero is the one from 20.
        QTest::newRow("+20 with spaces") << "+20 100 123 4567"
                                         << "01001234567"
                                         << "01001234567";
        QTest::newRow("+20 with dashes") << "+20-100-123-4567"
                                         << "01001234567"
                                         << "01001234567";
        QTest::newRow("12 digits from 20") << "201001234567"
                                           << "01001234567"
                                           << "01001234567";
        // Starts with 20 but has only ten digits, so nothing is dropped and a zero is put in
        // front.
        QTest::newRow("10 digits from 20 kept") << "2012345678"
                                                << "02012345678"
                                                << "02012345678";
        QTest::newRow("10 digits from 1") << "1001234567"
                                          << "01001234567"
                                          << "01001234567";
        QTest::newRow("11 digits from 0") << "01001234567"
                                          << "01001234567"
                                          << "01001234567";
        // Dropping "+2" leaves 1234, which does not start with zero, so one is added: 01234.
        QTest::newRow("+2 then non-zero") << "+21234"
                                          << "01234"
                                          << "01234";
        // Twelve digits lose their leading 2 even when no zero follows: 12345678901 remains and
        // gains a zero.
        QTest::newRow("12 digits from 2 not 20") << "212345678901"
                                                 << "012345678901"
                                                 << "012345678901";
        // Two leading zeros shrink to one; the 971 behind them is kept.
        QTest::newRow("leading 00") << "00971501234567"
                                    << "0971501234567"
                                    << "0971501234567";
        QTest::newRow("no digits") << "abc"
                                   << "0"
                                   << "0";
        // The one row where the results differ: stripping keeps the plus behind the added zero,
        // and the comparable form removes it.
        QTest::newRow("plus alone") << "+"
                                    << "0+"
                                    << "0";
        // Only the digits 0 to 9 count, so this input ends up like "abc".
        QTest::newRow("arabic-indic digits dropped") << "٠١٠"
                                                     << "0"
                                                     << "0";
    }

    void normalises() {
        QFETCH(QString, input);
        QFETCH(QString, stripped);
        QFETCH(QString, comparable);
        QCOMPARE(PhoneUtils::stripCountryCode(input), stripped);
        QCOMPARE(PhoneUtils::normalizeForComparison(input), comparable);
    }

    void permissionNames() {
        // The text carries the type's name as a prefix, so the bare "crm" would not match.
        QCOMPARE(toString(AppPermission::crm), QStringLiteral("AppPermission.crm"));
        QCOMPARE(toString(AppPermission::unknown), QStringLiteral("AppPermission.unknown"));
    }
};

QTEST_GUILESS_MAIN(PhoneUtilsTest)
#include "test_phone_utils.moc"
