// g++ 12 destroys some temporaries of a co_await expression twice (CONVENTIONS.md). Each row
// builds one kind of temporary inside, or before, a co_await and counts constructions against
// destructions. The rows that trigger the fault are expected to fail on g++ before 13; when a
// compiler fixes it they pass unexpectedly, and the rule and its workarounds can go.
#include <QCoroTask>
#include <QDirIterator>
#include <QRegularExpression>
#include <QtTest>

#include <functional>
#include <optional>

namespace {

// Constructions minus destructions since the last reset. Below 0 something was destroyed more
// often than it was built, above 0 something was never destroyed.
int live = 0;

// Copying and moving add one like the default constructor, because a moved-from object still runs
// its destructor. Assignment leaves the balance alone, since it neither creates nor ends an
// object.
struct Counted {
    Counted() { ++live; }
    Counted(const Counted &) { ++live; }
    Counted(Counted &&) noexcept { ++live; }
    Counted &operator=(const Counted &) = default;
    Counted &operator=(Counted &&) noexcept = default;
    ~Counted() { --live; }
};

// Has no constructor, so Aggregate{Counted{}, 1} fills the members directly. Giving it one would
// turn it into the same kind as NotAggregate and empty its rows of meaning.
struct Aggregate {
    Counted counted;
    int number = 0;
};

class NotAggregate {
public:
    explicit NotAggregate(int number) : number_(number) {}

private:
    Counted counted_;
    int number_;
};

// await_ready returns true, so the awaiting coroutine does not suspend and await_suspend is not
// called; what counts is the lifetime of the awaiter itself.
struct AggregateAwaiter {
    Counted counted;
    bool await_ready() const noexcept { return true; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
};

// An awaiter with a constructor: not an aggregate.
class ClassAwaiter {
public:
    ClassAwaiter() = default;
    bool await_ready() const noexcept { return true; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}

private:
    Counted counted_;
};

QCoro::Task<void> takeAggregate(Aggregate) { co_return; }
QCoro::Task<void> takeNotAggregate(NotAggregate) { co_return; }
QCoro::Task<void> takeCounted(Counted) { co_return; }
QCoro::Task<Aggregate> makeAggregate() {
    Aggregate aggregate;
    aggregate.number = 1;
    co_return aggregate;
}
QCoro::Task<Aggregate> passOnDirectly() { co_return co_await makeAggregate(); }
QCoro::Task<Aggregate> passOnNamed() {
    Aggregate aggregate = co_await makeAggregate();
    co_return aggregate;
}
// The statement that follows each co_await in a source (up to its ';' outside brackets), with the
// line it starts on; comment lines are left out.
QList<std::pair<int, QString>> awaitedStatements(const QString &text) {
    QString code;
    // Comment lines become empty lines instead of being removed, so the newline count used for the
    // line numbers below still matches the file.
    for (const QString &line : text.split(u'\n'))
        code += (line.trimmed().startsWith(QLatin1String("//")) ? QString() : line) + u'\n';
    QList<std::pair<int, QString>> found;
    static const QRegularExpression keyword(QStringLiteral("\\bco_await\\b"));
    for (auto it = keyword.globalMatch(code); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // In "if (co_await f(a, {b}))" the depth goes 1, 2, 1, 0, and the outer bracket takes it
        // to -1, which ends the text at " f(a, {b})". A semicolon inside a lambda body sits at a
        // depth above 0 and ends nothing.
        int depth = 0;
        qsizetype end = match.capturedEnd();
        for (; end < code.size(); ++end) {
            const QChar c = code.at(end);
            if (c == u'(' || c == u'{' || c == u'[')
                ++depth;
            else if ((c == u')' || c == u'}' || c == u']') && --depth < 0)
                break;
            else if (c == u';' && depth == 0)
                break;
        }
        found.append({int(code.left(match.capturedStart()).count(u'\n')) + 1,
                      code.mid(match.capturedEnd(), end - match.capturedEnd())});
    }
    return found;
}

QCoro::Task<void> call(std::function<void()> action) {
    action();
    co_return;
}

using Case = std::function<QCoro::Task<void>()>;

} // namespace

// Stands outside the anonymous namespace because the macro specialises a Qt template. The metatype
// lets QTest keep the closures as table cells.
Q_DECLARE_METATYPE(Case)

class CoroutineTemporariesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Rows with trigger true are those expected to fail on the affected compilers; the others pass
    // everywhere and mostly show the way out, naming the object before the co_await. The bodies
    // capture nothing, so their frames do not depend on a closure staying alive.
    void everyTemporaryIsDestroyedOnce_data() {
        QTest::addColumn<Case>("body");
        QTest::addColumn<bool>("trigger");
        QTest::newRow("braced aggregate argument") << Case([]() -> QCoro::Task<void> {
            co_await takeAggregate(Aggregate{Counted{}, 1});
        }) << true;
        QTest::newRow("aggregate awaiter") << Case([]() -> QCoro::Task<void> { co_await AggregateAwaiter{}; }) << true;
        QTest::newRow("lambda capturing by value") << Case([]() -> QCoro::Task<void> {
            Counted counted;
            co_await call([counted] {});
        }) << true;
        QTest::newRow("class with a constructor")
            << Case([]() -> QCoro::Task<void> { co_await takeNotAggregate(NotAggregate(1)); }) << false;
        QTest::newRow("plain argument") << Case([]() -> QCoro::Task<void> { co_await takeCounted(Counted{}); })
                                        << false;
        QTest::newRow("aggregate named first") << Case([]() -> QCoro::Task<void> {
            Aggregate aggregate{Counted{}, 1};
            co_await takeAggregate(aggregate);
        }) << false;
        QTest::newRow("task named first") << Case([]() -> QCoro::Task<void> {
            // The Aggregate temporary ends with this declaration, so the co_await below meets only
            // a named task.
            QCoro::Task<void> task = takeAggregate(Aggregate{Counted{}, 1});
            co_await std::move(task);
        }) << false;
        QTest::newRow("lambda named first") << Case([]() -> QCoro::Task<void> {
            Counted counted;
            std::function<void()> action = [counted] {};
            co_await call(std::move(action));
        }) << false;
        QTest::newRow("conditional between two awaiters") << Case([]() -> QCoro::Task<void> {
            // The test sets live to 0 before the body runs, so first is true and one of the two
            // awaiters is built, not both.
            const bool first = live == 0;
            co_await (first ? ClassAwaiter() : ClassAwaiter());
        }) << true;
        QTest::newRow("conditional argument") << Case([]() -> QCoro::Task<void> {
            const bool first = live == 0;
            co_await takeCounted(first ? Counted() : Counted());
        }) << true;
        QTest::newRow("class awaiter") << Case([]() -> QCoro::Task<void> { co_await ClassAwaiter(); }) << false;
        QTest::newRow("awaited aggregate returned at once")
            << Case([]() -> QCoro::Task<void> { Aggregate aggregate = co_await passOnDirectly(); }) << false;
        QTest::newRow("awaited aggregate named first")
            << Case([]() -> QCoro::Task<void> { Aggregate aggregate = co_await passOnNamed(); }) << false;
        QTest::newRow("awaited aggregate assigned") << Case([]() -> QCoro::Task<void> {
            std::optional<Aggregate> aggregate;
            aggregate = co_await makeAggregate();
        }) << false;
    }

    void everyTemporaryIsDestroyedOnce() {
        QFETCH(Case, body);
        QFETCH(bool, trigger);
        // The rows share live, so a row that ended unbalanced would otherwise spoil the next. The
        // task from body() is a temporary of the waitFor statement and is gone before live is
        // compared.
        live = 0;
        QCoro::waitFor(body());
#if defined(Q_CC_GNU) && !defined(Q_CC_CLANG) && Q_CC_GNU < 1300
        // Clang defines Q_CC_GNU too, hence its exclusion above. The expectation applies to the
        // next check, so it has to stay directly before the QCOMPARE.
        if (trigger)
            QEXPECT_FAIL("", "g++ 12 destroys this temporary twice", Continue);
#else
        Q_UNUSED(trigger)
#endif
        QCOMPARE(live, 0);
    }

    // The rule held in the product's own sources: no closure is made inside a co_await, where g++ 12
    // destroys it twice (a closure holding a QPointer then releases its guard record early, and a
    // later deletion of the guarded object writes to freed memory).
    void noClosureIsMadeInsideAnAwait() {
        // An unset variable fails the test; with an empty root the loop could finish without
        // having looked at the source tree and report success.
        const QString root = qEnvironmentVariable("KIVORA_SOURCE_DIR");
        QVERIFY(!root.isEmpty());
        // Matches a capture list, optional parameters, mutable and return type, then an opening
        // brace. "[this] {" and "[=](int a) mutable {" match; "items[0]" does not, as no brace
        // follows it.
        static const QRegularExpression closure(
            QStringLiteral("\\[[^\\[\\]]*\\]\\s*(\\([^)]*\\))?\\s*(mutable\\s*)?(->\\s*[\\w:<>]+\\s*)?\\{"));
        // Gathered over all folders before the check, so one run lists the places together, in a
        // form like libs/a/b.cpp:42 relative to the root.
        QStringList offenders;
        for (const char *folder : {"app", "libs", "tools", "engine", "host"}) {
            QDirIterator files(root + u'/' + QLatin1String(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                               QDir::Files, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                QFile file(files.next());
                QVERIFY(file.open(QIODevice::ReadOnly));
                for (const auto &[line, statement] : awaitedStatements(QString::fromUtf8(file.readAll())))
                    if (statement.contains(closure))
                        offenders << file.fileName().mid(root.size() + 1) + u':' + QString::number(line);
            }
        }
        QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QStringLiteral(", "))));
    }
};

QTEST_GUILESS_MAIN(CoroutineTemporariesTest)
#include "test_coroutine_temporaries.moc"
