// The eliding label: the whole text while it fits, else its start and an ellipsis, never the ellipsis alone
// when a letter fits beside it; the whole text as tooltip only while cut; text, never markup; and in a
// right-to-left layout it starts on the right and keeps an Arabic name's beginning.

#include "core/widgets/elided_label.h"
#include "support/shown_text.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QStyle>
#include <QtMath>
#include <QtTest>

namespace elided_label_test {

const QChar elidedMark(0x2026);

// The room in which a letter and the ellipsis just fit, rounded up to whole pixels.
int roomForFirstLetter(const QFont &font, const QString &text) {
    const qsizetype start = text.startsWith(QChar(0x2068)) ? 1 : 0; // an isolate shows nothing
    return qCeil(QFontMetricsF(font).horizontalAdvance(text.mid(start, 1) + elidedMark));
}

// Whether text shows more than the ellipsis and invisible marks.
bool showsLetters(const QString &text) {
    for (const QChar c : text)
        if (c != elidedMark && c.category() != QChar::Other_Format)
            return true;
    return false;
}

class ElidedLabelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { QGuiApplication::setLayoutDirection(Qt::LeftToRight); }

    void cutsToItsWidthAndTellsTheWholeText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<QString>("room"); // "whole", "letter" (a letter and the ellipsis) or a width
        QTest::addColumn<bool>("cut");

        const QString name = QStringLiteral("Amira Haddad of the Support & Billing queue");
        const QString arabic = QStringLiteral("أميرة حداد من فريق الدعم والفوترة");
        QTest::newRow("a name that fits") << name << 13 << false << "whole" << false;
        QTest::newRow("a name cut to 90 px") << name << 13 << false << "90" << true;
        // Qt weighs "W" and "…" apart and shows only "…" in these rooms.
        QTest::newRow("a letter and the ellipsis at 13 px")
            << QStringLiteral("Wxyz abc") << 13 << false << "letter" << true;
        QTest::newRow("a letter and the ellipsis at 16 px")
            << QStringLiteral("Wxyz abc") << 16 << false << "letter" << true;
        QTest::newRow("a letter and the ellipsis at 20 px")
            << QStringLiteral("Wxyz abc") << 20 << false << "letter" << true;
        QTest::newRow("an isolated name down to a letter")
            << QStringLiteral("\u2068Wxyz abc\u2069") << 13 << false << "letter" << true;
        QTest::newRow("an Arabic name that fits") << arabic << 13 << true << "whole" << false;
        QTest::newRow("an Arabic name cut to 90 px") << arabic << 13 << true << "90" << true;
        QTest::newRow("an Arabic name down to a letter") << arabic << 16 << true << "letter" << true;
        QTest::newRow("markup that fits") << QStringLiteral("<b>x</b>") << 13 << false << "whole" << false;
        QTest::newRow("markup cut") << QStringLiteral("<b>x</b><img src=x> Sales & Support") << 13 << false << "60"
                                    << true;
    }
    void cutsToItsWidthAndTellsTheWholeText() {
        QFETCH(QString, text);
        QFETCH(int, pixels);
        QFETCH(bool, rtl);
        QFETCH(QString, room);
        QFETCH(bool, cut);
        QGuiApplication::setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        // A label on screen, as in a page: a hidden one takes its size only when shown.
        QWidget page;
        page.resize(800, 100);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        ElidedLabel &label = *new ElidedLabel(&page);
        label.show();
        QFont font = label.font();
        font.setPixelSize(pixels);
        label.setFont(font);
        label.setFullText(text);
        const int width = room == u"whole"    ? label.sizeHint().width()
                          : room == u"letter" ? roomForFirstLetter(font, text)
                                              : room.toInt();
        label.resize(width, label.sizeHint().height());

        const QString shown = label.text();
        QCOMPARE(label.textFormat(), Qt::PlainText);
        QVERIFY(!shown_text::rendersAsMarkup(&label));
        QCOMPARE(label.property("fullText").toString(), text);
        QCOMPARE(shown != text, cut);
        if (cut) {
            QVERIFY2(withoutIsolates(shown).endsWith(elidedMark), qPrintable(shown));
            QCOMPARE(shown.count(QChar(0x2069)), text.count(QChar(0x2069))); // an isolate stays closed
            QVERIFY2(showsLetters(shown), qPrintable(QStringLiteral("only the ellipsis in %1 px").arg(width)));
            QString start = withoutIsolates(shown);
            start.remove(elidedMark).remove(QChar(0x200D)); // Qt joins a cut Arabic letter to the ellipsis
            // The start in reading order, in either direction.
            QVERIFY2(withoutIsolates(text).startsWith(start), qPrintable(shown));
            QCOMPARE(shown_text::ofToolTip(label.toolTip()), withoutIsolates(text));
            QVERIFY(Qt::mightBeRichText(label.toolTip())); // wrapped, so a text like markup shows as written
        } else {
            QCOMPARE(label.toolTip(), QString());
        }
        const Qt::Alignment onScreen = QStyle::visualAlignment(label.layoutDirection(), label.alignment());
        QCOMPARE(onScreen.testFlag(Qt::AlignRight), rtl);

        // Given the width it asks for, it shows the whole text, and the tooltip goes.
        label.resize(label.sizeHint().width(), label.height());
        QCOMPARE(label.text(), text);
        QCOMPARE(label.toolTip(), QString());
        QVERIFY(label.minimumSizeHint().width() <= label.sizeHint().width());
    }

    // At every width short of the whole text: nothing, or a start that ends in the ellipsis, with a letter as
    // soon as a letter and the ellipsis fit.
    void neverCutsWithoutTheEllipsis_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pixels");
        QTest::newRow("narrow letters") << QStringLiteral("iiiiiiiiii") << 13;
        QTest::newRow("wide letters") << QStringLiteral("WWWWWWWW") << 16;
        QTest::newRow("an isolated number") << QStringLiteral("\u2066+971501234567\u2069") << 13;
        QTest::newRow("an Arabic name") << QStringLiteral("أميرة حداد") << 20;
    }
    void neverCutsWithoutTheEllipsis() {
        QFETCH(QString, text);
        QFETCH(int, pixels);
        QWidget page;
        page.resize(800, 100);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        ElidedLabel &label = *new ElidedLabel(&page);
        QFont font = label.font();
        font.setPixelSize(pixels);
        label.setFont(font);
        label.setFullText(text);
        label.show();
        const QString visible = withoutIsolates(text);
        const int letter = qCeil(QFontMetricsF(font).horizontalAdvance(visible.left(1) + elidedMark));
        for (int width = 0; width < QFontMetrics(font).horizontalAdvance(text); ++width) {
            label.resize(width, 30);
            const QString shown = label.text();
            const QString where = QStringLiteral("\"%1\" in %2 px").arg(shown).arg(width);
            if (shown == text)
                continue; // fits in fractions of a pixel short of its rounded width
            QVERIFY2(withoutIsolates(shown).isEmpty() || withoutIsolates(shown).endsWith(elidedMark),
                     qPrintable(where));
            if (width >= letter)
                QVERIFY2(showsLetters(shown), qPrintable(where));
        }
    }

    // The label keeps what its text measures until the text or the font changes: a font set later (a style
    // sheet's, a page's) is measured again, for its size hint and for the cut.
    void aLaterFontIsMeasuredAgain() {
        QWidget page;
        page.resize(800, 100);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        ElidedLabel &label = *new ElidedLabel(QStringLiteral("Amira Haddad of the Support queue"), &page);
        label.show();
        label.resize(label.sizeHint());
        QCOMPARE(label.text(), label.fullText());
        const int small = label.sizeHint().width();

        QFont font = label.font();
        font.setPixelSize(font.pixelSize() > 0 ? font.pixelSize() * 2 : 26);
        label.setFont(font);
        QCOMPARE(label.sizeHint().width(), QFontMetrics(font).horizontalAdvance(label.fullText()) + 2);
        QVERIFY(label.sizeHint().width() > small);
        QVERIFY2(label.text() != label.fullText(), qPrintable(label.text())); // the old width no longer holds it
        label.resize(label.sizeHint());
        QCOMPARE(label.text(), label.fullText());

        label.setStyleSheet(QStringLiteral("font-size: 9px;"));
        QCOMPARE(label.sizeHint().width(), QFontMetrics(label.font()).horizontalAdvance(label.fullText()) + 2);
        QVERIFY(label.sizeHint().width() < small);
        label.setFullText(QStringLiteral("Omar"));
        QCOMPARE(label.sizeHint().width(), QFontMetrics(label.font()).horizontalAdvance(QStringLiteral("Omar")) + 2);
        QCOMPARE(label.text(), QStringLiteral("Omar"));
    }

    // A tooltip the page gave the label stays, cut or not.
    void keepsATooltipOfThePagesOwn() {
        QWidget page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        ElidedLabel &label = *new ElidedLabel(QStringLiteral("Amira Haddad of the Support queue"), &page);
        label.show();
        label.setToolTip(QStringLiteral("Queue name"));
        label.resize(40, 20);
        QVERIFY(label.text() != label.fullText());
        QCOMPARE(label.toolTip(), QStringLiteral("Queue name"));
        label.resize(label.sizeHint());
        QCOMPARE(label.toolTip(), QStringLiteral("Queue name"));
    }

    // A table's cells show their whole value as tooltip whether cut or not.
    void aTableCellAlwaysTellsItsValue() {
        QWidget page;
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        ElidedLabel &label = *new ElidedLabel(QStringLiteral("<b>x</b>"), &page, ElidedLabel::Tip::always);
        label.show();
        label.resize(label.sizeHint());
        QCOMPARE(label.text(), QStringLiteral("<b>x</b>"));
        QCOMPARE(shown_text::ofToolTip(label.toolTip()), QStringLiteral("<b>x</b>"));
    }
};

} // namespace elided_label_test

QTEST_MAIN(elided_label_test::ElidedLabelTest)
#include "test_elided_label.moc"
