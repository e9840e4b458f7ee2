#pragma once

// Readable QCOMPARE failures for the std string types the SIP library returns.

#include <QtTest>

#include <string>
#include <string_view>

namespace QTest {
template <>
inline char *toString(const std::string_view &s) {
    return qstrdup(QByteArray(s.data(), qsizetype(s.size())).toPercentEncoding(" \"<>:;=@/!?*'~`()[]{}").constData());
}
template <>
inline char *toString(const std::string &s) {
    return toString(std::string_view(s));
}
} // namespace QTest
