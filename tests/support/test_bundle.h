#pragma once

// Compiled into every bundled test source before anything else. The tests of one folder share an
// executable, so that their sources can be compiled together: each source's QTEST_MAIN becomes an
// entry the bundle's main() runs by source path instead of a main() of its own.

#include <QtTest/qtest.h>

#include <string_view>
#include <vector>

namespace test_bundle {

using Main = int (*)(int &argc, char **argv);

struct Entry {
    const char *source;
    Main main;
};

inline std::vector<Entry> &entries() {
    static std::vector<Entry> all;
    return all;
}

inline bool add(const char *source, Main main) {
    entries().push_back({source, main});
    return true;
}

} // namespace test_bundle

#define TEST_BUNDLE_JOIN2(a, b) a##b
#define TEST_BUNDLE_JOIN(a, b) TEST_BUNDLE_JOIN2(a, b)

#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                                                            \
    static const bool TEST_BUNDLE_JOIN(testBundleEntry, __COUNTER__) =                                                 \
        test_bundle::add(__FILE__, [](int &argc, char **argv) -> int {                                                 \
            QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                                         \
            __VA_ARGS__                                                                                                \
            TestObject tc;                                                                                             \
            QTEST_SET_MAIN_SOURCE_PATH                                                                                 \
            return QTest::qExec(&tc, argc, argv);                                                                      \
        });
