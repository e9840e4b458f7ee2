/*
 * Checks how values such as phone numbers and paths keep their order inside right-to-left text.
 * The string tests cover wrapping a value in an isolate (U+2066 to U+2069) and taking the marks
 * out again. The layout test inserts a value into a sentence, lays it out with QTextLayout and
 * compares glyph positions, so it judges what is drawn and not which marks are present. The last
 * test runs the check that reports values left outside an isolate. Rows reach their test by column
 * name, so a QFETCH variable must be spelled like its column.
 */
#include "core/utils/bidi_text.h"

#include "support/bidi_check.h"

#include <QGlyphRun>
#include <QTextLayout>

#include <QtTest>

namespace bidi_text_test {

// Whether the characters of value, where it stands in text, run left to right on screen once text is laid out
// as a paragraph of the given direction.
bool readsLeftToRight(const QString &text, const QString &value, Qt::LayoutDirection direction) {
    QTextLayout layout(text);
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    // Only one line is created, far wider than the sentences tested, so the whole text lands on it
    // and the x positions can be compared with each other.
    layout.createLine().setLineWidth(10000);
    layout.endLayout();
    // The search uses the bare value, so it finds the same characters whether or not marks stand
    // around them. The value must occur in text, because the index is used as the loop's start
    // without a test.
    const QString plain = withoutIsolates(value);
    const int start = int(text.indexOf(plain));
    // Below the left edge of the line, so a first glyph at x = 0 still counts as a step to the
    // right.
    qreal previous = -1;
    for (int i = start; i < start + plain.size(); ++i) {
        // Where the character's glyph stands on the line.
        const QList<QGlyphRun> runs = layout.glyphRuns(i, 1);
        // A character without a glyph of its own has no position to compare, so it counts as a
        // failure and not as a pass.
        if (runs.isEmpty() || runs.constFirst().positions().isEmpty())
            return false;
        const qreal x = runs.constFirst().positions().constFirst().x();
        // Positions must strictly grow. Take a bare "+971…" in a right-to-left paragraph: the plus
        // is drawn to the right of the digits, so "9" has a smaller x than "+" and the second
        // round returns false.
        if (x <= previous)
            return false;
        previous = x;
    }
    return true;
}

} // namespace bidi_text_test

using bidi_text_test::readsLeftToRight;

class BidiTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wrapsAValueInALeftToRightIsolate_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("shown");
        // An empty value stays empty and does not turn into a pair of marks around nothing.
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("phone number") << QStringLiteral("+971556667788") << QStringLiteral("\u2066+971556667788\u2069");
        QTest::newRow("e-mail") << QStringLiteral("agent@acme.test") << QStringLiteral("\u2066agent@acme.test\u2069");
        QTest::newRow("path") << QStringLiteral("/home/agent/call.wav")
                              << QStringLiteral("\u2066/home/agent/call.wav\u2069");
        // Wrapping a value that is already one isolate changes nothing, so applying it twice does
        // not nest the marks.
        QTest::newRow("isolated already")
            << QStringLiteral("\u2066+971556667788\u2069") << QStringLiteral("\u2066+971556667788\u2069");
        // This text also starts with U+2066 and ends with U+2069, but the first isolate closes
        // after 1001. The marks at the ends are not a pair, so the whole still needs an outer
        // isolate.
        QTest::newRow("two isolates side by side") << QStringLiteral("\u20661001\u2069 \u2066+9715\u2069")
                                                   << QStringLiteral("\u2066\u20661001\u2069 \u2066+9715\u2069\u2069");
    }

    void wrapsAValueInALeftToRightIsolate() {
        QFETCH(QString, value);
        QFETCH(QString, shown);
        QCOMPARE(ltrIsolated(value), shown);
        // Both sides are stripped because some rows bring marks of their own; what must survive
        // the wrapping is the visible text.
        QCOMPARE(withoutIsolates(ltrIsolated(value)), withoutIsolates(value));
    }

    void theMarksLeaveNothingElseBehind_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("plain");
        QTest::newRow("plain text") << QStringLiteral("+971556667788") << QStringLiteral("+971556667788");
        // The three opening marks (left-to-right, right-to-left, first strong) and the shared
        // closing mark all go.
        QTest::newRow("every isolate mark")
            << QStringLiteral("\u2066a\u2069\u2067b\u2069\u2068c\u2069") << QStringLiteral("abc");
        // U+200E and U+200F set a direction without opening an isolate, so they are kept.
        QTest::newRow("other direction marks stay")
            << QStringLiteral("\u200ea\u200f") << QStringLiteral("\u200ea\u200f");
    }

    void theMarksLeaveNothingElseBehind() {
        QFETCH(QString, text);
        QFETCH(QString, plain);
        QCOMPARE(withoutIsolates(text), plain);
    }

    // What the agent sees: the value in its own order inside right-to-left text, and without the isolate
    // a leading "+" or "/" moved to the far end.
    void anIsolatedValueReadsLeftToRightInRightToLeftText_data() {
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("isolated");
        const QString alone = QStringLiteral("%1");
        const QString saved = QStringLiteral("تم حفظ التسجيل في %1");
        const QString row = QStringLiteral("اتصال %1 الرقم الداخلي");
        const struct {
            const char *name;
            QString sentence;
            QString value;
        } cases[] = {
            {"phone number alone", alone, QStringLiteral("+971556667788")},
            {"phone number with spaces", alone, QStringLiteral("+971 55 666 7788")},
            {"phone number in a sentence", row, QStringLiteral("+971556667788")},
            {"path in a sentence", saved, QStringLiteral("/home/agent/Recordings/call.wav")},
            {"path alone", alone, QStringLiteral("/home/agent/call.wav")},
        };
        // Each case gives two rows, one wrapped and one bare, so the same sentence shows both the
        // cure and the problem.
        for (const auto &c : cases) {
            QTest::newRow(qPrintable(QStringLiteral("%1, isolated").arg(QLatin1String(c.name))))
                << c.sentence << c.value << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, as it is").arg(QLatin1String(c.name))))
                << c.sentence << c.value << false;
        }
    }

    void anIsolatedValueReadsLeftToRightInRightToLeftText() {
        QFETCH(QString, sentence);
        QFETCH(QString, value);
        QFETCH(bool, isolated);
        const QString text = sentence.arg(isolated ? ltrIsolated(value) : value);
        // The flag is also the expected answer: in a right-to-left paragraph the wrapped value
        // must read in order and the bare one must not. A case whose bare value kept its order
        // anyway would fail here, as it would prove nothing about the isolate.
        QCOMPARE(readsLeftToRight(text, value, Qt::RightToLeft), isolated);
        // In a left-to-right paragraph only the wrapped value is held to its order; a bare one
        // passes either way.
        QVERIFY(readsLeftToRight(text, value, Qt::LeftToRight) || !isolated);
    }

    // The screens' check finds the values that read left to right and stand outside an isolate, and
    // nothing else.
    void theCheckFindsValuesOutsideAnIsolate_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("runs");
        const QString number = QStringLiteral("+971556667788");
        QTest::newRow("phone number") << number << QStringList{number};
        QTest::newRow("isolated phone number") << ltrIsolated(number) << QStringList();
        // Eliding can cut off the closing mark. The opening mark alone still covers the rest of
        // the text.
        QTest::newRow("isolated and elided") << QStringLiteral("\u2066+97155…") << QStringList();
        // Groups parted by spaces are reported as one run, not four.
        QTest::newRow("grouped number") << QStringLiteral("+971 55 666 7788") << QStringList{"+971 55 666 7788"};
        QTest::newRow("national number") << QStringLiteral("0501234567") << QStringList{"0501234567"};
        // The plus makes even three digits a value to report, while the bare 12 in the "count" row
        // is left alone.
        QTest::newRow("short number with plus") << QStringLiteral("+201") << QStringList{"+201"};
        QTest::newRow("e-mail") << QStringLiteral("agent@acme.test") << QStringList{"agent@acme.test"};
        QTest::newRow("web address") << QStringLiteral("https://acme.test/x") << QStringList{"https://acme.test/x"};
        QTest::newRow("path in a sentence")
            << QStringLiteral("حفظ في /home/a/call.wav") << QStringList{"/home/a/call.wav"};
        QTest::newRow("isolated path in a sentence")
            << QStringLiteral("حفظ في %1").arg(ltrIsolated(QStringLiteral("/home/a/call.wav"))) << QStringList();
        // Digits joined by dashes, colons or a slash, as in this row and the duration and fraction
        // rows, are not taken for a number or a path.
        QTest::newRow("date and time") << QStringLiteral("2026-01-05 09:12:03") << QStringList();
        QTest::newRow("duration") << QStringLiteral("1:02:05") << QStringList();
        QTest::newRow("count") << QStringLiteral("12 مكالمة") << QStringList();
        QTest::newRow("fraction") << QStringLiteral("1/2") << QStringList();
        QTest::newRow("name") << QStringLiteral("Layla Saeed") << QStringList();
    }

    void theCheckFindsValuesOutsideAnIsolate() {
        QFETCH(QString, text);
        QFETCH(QStringList, runs);
        // The whole list is compared, so a run that is split, cut short or reported in excess
        // fails too.
        QCOMPARE(bidi_check::unisolatedRuns(text), runs);
    }
};

QTEST_MAIN(BidiTextTest)
#include "test_bidi_text.moc"
