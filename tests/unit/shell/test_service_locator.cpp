/*
 * Checks the locator's identity and misuse rules with small local types. A singleton and a lazy
 * singleton give the same object on repeated requests, while a factory gives a new one per
 * request. get() serves the shared kinds and make() the factories; crossing the two throws
 * ServiceLocatorError.
 */
#include "core/di/service_locator.h"

#include <QtTest>

namespace {
struct Shared {
    int id;
};
struct Built {
    // Counts constructions across the whole process, so the zero check below holds only while no
    // earlier test has built one.
    static inline int count = 0;
    Built() { ++count; }
};
struct Made {
    int serial;
};
} // namespace

class ServiceLocatorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void identityRules() {
        ServiceLocator locator;
        locator.registerSingleton<Shared>(std::make_shared<Shared>(Shared{7}));
        locator.registerLazySingleton<Built>([] { return std::make_shared<Built>(); });
        int serial = 0;
        // serial is captured by reference and raised before use, so the first object carries 1 and
        // the second 2.
        locator.registerFactory<Made>([&serial] { return std::make_unique<Made>(Made{++serial}); });

        QCOMPARE(&locator.get<Shared>(), &locator.get<Shared>());
        QCOMPARE(locator.get<Shared>().id, 7);

        QCOMPARE(Built::count, 0); // lazy: nothing built before the first request
        Built *first = &locator.get<Built>();
        QCOMPARE(&locator.get<Built>(), first);
        QCOMPARE(Built::count, 1);

        auto a = locator.make<Made>();
        auto b = locator.make<Made>();
        QVERIFY(a.get() != b.get());
        QCOMPARE(b->serial, 2);
    }

    void misuseFailsAtTheRequester() {
        ServiceLocator locator;
        QVERIFY(!locator.isRegistered<Shared>());
        QVERIFY_THROWS_EXCEPTION(ServiceLocatorError, locator.get<Shared>());
        locator.registerFactory<Made>([] { return std::make_unique<Made>(); });
        QVERIFY(locator.isRegistered<Made>());
        QVERIFY_THROWS_EXCEPTION(ServiceLocatorError, locator.get<Made>());
        // Made already has a factory from above; a second registration of the same type is refused
        // instead of replacing the first.
        QVERIFY_THROWS_EXCEPTION(ServiceLocatorError,
                                 locator.registerFactory<Made>([] { return std::make_unique<Made>(); }));
        locator.registerSingleton<Shared>(std::make_shared<Shared>());
        QVERIFY_THROWS_EXCEPTION(ServiceLocatorError, locator.make<Shared>());
    }
};

QTEST_GUILESS_MAIN(ServiceLocatorTest)
#include "test_service_locator.moc"
