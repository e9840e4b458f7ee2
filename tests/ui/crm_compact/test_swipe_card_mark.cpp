#include "Features/crm_features/missed_display/presentation/widgets/missed_call_list_item.h"
#include "Features/crm_features/shared/presentation/crm_compact_parts.h"
#include "core/app/app_environment.h"
#include "core/theme/app_fonts.h"

#include "support/drawn_text.h"
#include <QtTest>

// What a compact card's swipe uncovers: "Delete" beside the bin at a record card's end, "Call Back" beside the phone
// at a missed call's start, in either direction.
class SwipeCardMarkTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        AppEnvironment::set({qEnvironmentVariable("KIVORA_SOURCE_DIR"), {}, nullptr});
        AppFonts::install();
    }

    void deleteStandsBesideTheBin_data() {
        QTest::addColumn<Qt::LayoutDirection>("direction");
        QTest::newRow("left to right") << Qt::LeftToRight;
        QTest::newRow("right to left") << Qt::RightToLeft;
    }
    void deleteStandsBesideTheBin() {
        QFETCH(Qt::LayoutDirection, direction);
        QWidget page;
        page.setLayoutDirection(direction);
        page.resize(360, 80);
        // The question after the swipe stays unanswered, so the card stays swiped open.
        crm_compact::SwipeCard card({[] {}, [](const std::function<void(bool)> &) {}}, &page);
        card.resize(360, 80);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        // From near the card's end towards its start, past a third of its width.
        const int towardsStart = direction == Qt::RightToLeft ? 1 : -1;
        const QPoint from(direction == Qt::RightToLeft ? 20 : 340, 40);
        QTest::mousePress(&card, Qt::LeftButton, {}, from);
        for (int step = 1; step <= 8; ++step)
            QTest::mouseMove(&card, from + QPoint(towardsStart * step * 36, 0));
        QTest::mouseRelease(&card, Qt::LeftButton, {}, from + QPoint(towardsStart * 288, 0));
        QCOMPARE(card.swipeOffset(), 360.0);
        QList<drawn_text::DrawnRun> words;
        for (const drawn_text::DrawnRun &run : drawn_text::runsOf(&card))
            if (run.text == QStringLiteral("Delete"))
                words << run;
        QCOMPARE(words.size(), 1);
        // The bin's 20 px stand 16 px in from the card's end; the word ends 6 px before it.
        const qreal binStart = direction == Qt::RightToLeft ? 16 + 96 - 20 : 360 - 16 - 20;
        QVERIFY2(std::abs(words.constFirst().box.right() - (binStart - 6)) <= 2,
                 qPrintable(QStringLiteral("\"Delete\" ends at %1, the bin starts at %2")
                                .arg(words.constFirst().box.right())
                                .arg(binStart)));
    }

    void callBackStandsBesideThePhone_data() { deleteStandsBesideTheBin_data(); }
    void callBackStandsBesideThePhone() {
        QFETCH(Qt::LayoutDirection, direction);
        QWidget page;
        page.setLayoutDirection(direction);
        page.resize(360, 120);
        MissedCallListItem item(
            MissedCall::fromJson(Json{{"id", 7}, {"phone_number", "+971501234567"}}), [] {}, [] {}, &page);
        item.resize(360, 120);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *strip = item.findChild<QWidget *>(QStringLiteral("callBackStrip"));
        QVERIFY(strip && strip->width() > 200);
        QList<drawn_text::DrawnRun> words;
        for (const drawn_text::DrawnRun &run : drawn_text::runsOf(strip))
            if (run.text == QStringLiteral("Call Back"))
                words << run;
        QCOMPARE(words.size(), 1);
        // The 22 px phone stands 24 px in from the strip's start; the words begin 8 px past it.
        const QRectF box = words.constFirst().box;
        const qreal gap = direction == Qt::RightToLeft ? (strip->width() - 46) - box.right() : box.left() - 46;
        QVERIFY2(gap >= 0 && gap <= 20,
                 qPrintable(QStringLiteral("\"Call Back\" stands %1 px from the phone").arg(gap)));
    }
};

QTEST_MAIN(SwipeCardMarkTest)
#include "test_swipe_card_mark.moc"
