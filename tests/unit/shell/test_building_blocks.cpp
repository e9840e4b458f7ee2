/*
 * Exercises the small parts the screens are built on: state holders that announce changes, a queue
 * of asynchronous operations, timers, the lookup of a provider up the widget tree, screen scaling
 * and the scaffold. The timer tests create a FakeClock first and move time with advance(), so they
 * need no real waiting; the operation chain test has no such clock and waits through await(). Most
 * objects are local to their test, but ScreenScale is a single shared instance, and the size set
 * on it outlasts the test.
 */
#include "core/utils/clock.h"
#include "core/utils/cubit.h"
#include "core/utils/operation_chain.h"
#include "core/utils/value_notifier.h"
#include "core/widgets/custom_scaffold.h"
#include "core/widgets/find_above.h"
#include "core/widgets/platform_utils.h"
#include "core/widgets/screen_scale.h"
#include "support/await_task.h"
#include "support/fake_clock.h"

#include <QLayout>
#include <QSignalSpy>
#include <QtTest>

#include <stdexcept>

using namespace std::chrono_literals;

using task_test::await;

namespace {

// Compared by value, so two separately built Counter{1} are equal. The repeated emit in the first
// test relies on this.
struct Counter {
    int value = 0;
    bool operator==(const Counter &) const = default;
};

// Derives the next state from the current one and counts runs of the close hook, so a test can
// tell one close from two.
class CounterCubit : public Cubit<Counter> {
public:
    CounterCubit() : Cubit<Counter>(Counter{}) {}
    void increment() { emit(Counter{state().value + 1}); }
    int closedHooks = 0;

protected:
    void onClose() override { ++closedHooks; }
};

} // namespace

class BuildingBlocksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cubitEmitsChangesAndDropsAfterClose() {
        CounterCubit cubit;
        QSignalSpy changed(&cubit, &CubitBase::stateChanged);
        cubit.increment();
        cubit.emit(Counter{1}); // same state: nothing to announce
        QCOMPARE(cubit.state().value, 1);
        QCOMPARE(changed.count(), 1);

        // The second close must be harmless: the hook has still run only once.
        cubit.close();
        cubit.close();
        QCOMPARE(cubit.closedHooks, 1);
        // Would take the value from 1 to 2 if the cubit were open; closed, it neither changes its
        // state nor signals.
        cubit.increment(); // a late result after close
        QCOMPARE(cubit.state().value, 1);
        QCOMPARE(changed.count(), 1);
        QVERIFY(cubit.isClosed());
    }

    void valueNotifierAnnouncesRealChangesOnly() {
        ValueNotifier<QString> number;
        QSignalSpy changed(&number, &ValueNotifierBase::changed);
        number.setValue(QStringLiteral("0501234567"));
        number.setValue(QStringLiteral("0501234567"));
        number.setValue(QString());
        // Two changes out of three calls: empty to the number, then the number back to empty. The
        // repeat in between is silent.
        QCOMPARE(changed.count(), 2);
        QCOMPARE(number.value(), QString());
    }

    void operationChainRunsInOrderAndSurvivesFailures() {
        OperationChain chain;
        QStringList log;
        // Makes an operation that logs its start and end around a delay. The inner lambda is a
        // coroutine whose captures live in the lambda object and not in the coroutine's frame, so
        // the chain has to keep that object until the operation ends: name and fail are read after
        // the suspension.
        auto step = [&](QString name, bool fail) {
            return [&log, name, fail]() -> QCoro::Task<QString> {
                log << name + QStringLiteral(" start");
                // Suspends between the two log entries, so operations that overlapped would show
                // as "b start" before "a end".
                co_await timers::delay(5ms);
                log << name + QStringLiteral(" end");
                if (fail)
                    throw std::runtime_error(name.toStdString());
                co_return name;
            };
        };
        auto first = chain.run<QString>(step(QStringLiteral("a"), false));
        auto second = chain.run<QString>(step(QStringLiteral("b"), true));
        auto third = chain.run<QString>(step(QStringLiteral("c"), false));
        // The first operation has already begun, which leaves b and c waiting.
        QCOMPARE(chain.waitingCount(), size_t(2));

        QCOMPARE(await(std::move(first)), QStringLiteral("a"));
        // The error reaches only the caller that awaits b; c still runs and returns its value.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, await(std::move(second)));
        QCOMPARE(await(std::move(third)), QStringLiteral("c"));
        QCOMPARE(log, (QStringList{"a start", "a end", "b start", "b end", "c start", "c end"}));
        QVERIFY(!chain.isBusy());
    }

    void timersFollowTheInstalledClockAndTheirOwner() {
        FakeClock clock;
        auto owner = std::make_unique<QObject>();
        int once = 0, ticks = 0;
        timers::singleShot(owner.get(), 3s, [&] { ++once; });
        ClockTimer *poll = timers::periodic(owner.get(), 5s, [&] { ++ticks; });

        // One millisecond short of the 3 s timer, so the next step shows that it fires exactly
        // when due.
        clock.advance(2999ms);
        QCOMPARE(once, 0);
        clock.advance(1ms);
        QCOMPARE(once, 1);
        // The clock now stands at 15 s, so the 5 s timer has fired at 5, 10 and 15 s, while the
        // single shot has not repeated.
        clock.advance(12s);
        QCOMPARE(ticks, 3);
        QCOMPARE(once, 1);

        // Without the stop, the next 10 s would add ticks at 20 and 25 s.
        poll->stop();
        clock.advance(10s);
        QCOMPARE(ticks, 3);

        timers::singleShot(owner.get(), 1s, [&] { ++once; });
        owner.reset(); // the owner's death cancels its timers
        clock.advance(5s);
        QCOMPARE(once, 1);
    }

    void delayResumesWhenTheClockReachesIt() {
        FakeClock clock;
        bool resumed = false;
        // The flag is a parameter and not a capture, because the lambda is a temporary that is
        // gone while the coroutine is still suspended. The reference is kept in the coroutine's
        // frame, and resumed outlives it.
        [](bool &flag) -> QCoro::Task<void> {
            co_await timers::delay(3s);
            flag = true;
        }(resumed);
        clock.advance(2s);
        QVERIFY(!resumed);
        clock.advance(1s);
        QVERIFY(resumed);
        // The fake clock starts at 9:00:00, so 2 s plus 1 s reads 9:00:03.
        QCOMPARE(clock.now(), QDateTime(QDate(2026, 1, 5), QTime(9, 0, 3)));
    }

    void findAboveFindsTheNearestProvider() {
        QWidget root;
        auto *outer = new CounterCubit;
        outer->setParent(&root);
        QWidget *section = new QWidget(&root);
        auto *inner = new CounterCubit;
        inner->setParent(section);
        // Two levels below section, with a plain widget in between that holds no cubit, so the
        // search has to go on past it.
        QWidget *leaf = new QWidget(new QWidget(section));
        QWidget *sibling = new QWidget(&root);

        QCOMPARE(findAbove<CounterCubit>(leaf), inner);
        QCOMPARE(findAbove<CounterCubit>(sibling), outer);
        // The search begins with the widget itself and not with its parent.
        QCOMPARE(findAbove<QWidget>(leaf), leaf);
        QWidget lonely;
        QCOMPARE(findAbove<CounterCubit>(&lonely), nullptr);
    }

    void screenScaleFollowsTheDesignSize() {
        ScreenScale &scale = ScreenScale::instance();
        QSignalSpy changed(&scale, &ScreenScale::changed);
        // Twice the design width of 360 and exactly the design height of 690, so w() doubles and
        // h() leaves its argument alone. The count of 1 needs a different size to have been set
        // before.
        scale.setScreenSize(QSizeF(720, 690));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(scale.w(100), 200.0);
        QCOMPARE(scale.h(100), 100.0);
        QCOMPARE(scale.sp(14), 14.0); // the height allows no more
        scale.setScreenSize(QSizeF(720, 1380));
        // Both factors are now 2, so text may double as well: 14 becomes 28.
        QCOMPARE(scale.sp(14), 28.0);
        // The same size again is not announced, so the count stays at 2 for three calls.
        scale.setScreenSize(QSizeF(720, 1380));
        QCOMPARE(changed.count(), 2);
    }

    void scaffoldShowsTheDesktopBodyWhenGiven_data() {
        QTest::addColumn<bool>("withDesktop");
        QTest::addColumn<bool>("withAppBar");
        QTest::addColumn<QString>("shown");
        QTest::newRow("both bodies") << true << false << "desktop";
        QTest::newRow("compact only") << false << false << "compact";
        QTest::newRow("app bar above") << true << true << "desktop";
    }
    // Only the body shown is built; the app bar sits above it.
    void scaffoldShowsTheDesktopBodyWhenGiven() {
        QFETCH(bool, withDesktop);
        QFETCH(bool, withAppBar);
        QStringList built;
        // Returns a builder that logs its name when it runs, so built tells which bodies were made
        // and not just which one is visible.
        auto body = [&built](const char *name) {
            return [&built, name](QWidget *parent) {
                built << QString::fromLatin1(name);
                auto *widget = new QWidget(parent);
                widget->setObjectName(QString::fromLatin1(name));
                return widget;
            };
        };
        // Declared before the scaffold, so the scaffold is destroyed first and leaves its parent
        // before the parent deletes its children.
        QWidget page;
        auto *bar = withAppBar ? new QWidget : nullptr;
        // The conditional names BodyBuilder because a capturing lambda and nullptr have no common
        // type.
        CustomScaffold scaffold(
            {bar, body("compact"), withDesktop ? CustomScaffold::BodyBuilder(body("desktop")) : nullptr}, &page);
        // Had both bodies been built, the joined text would hold two names and match neither
        // expected value.
        QTEST(built.join(u','), "shown");
        QTEST(scaffold.body()->objectName(), "shown");
        QCOMPARE(scaffold.appBar(), bar);
        if (bar)
            QCOMPARE(scaffold.layout()->indexOf(bar), 0);
        // True in all rows, so "compact only" shows the compact body for lack of a desktop one,
        // not because the screen is small.
        QVERIFY(PlatformUtils::isLargeScreen(&scaffold));
    }
};

QTEST_MAIN(BuildingBlocksTest)
#include "test_building_blocks.moc"
