/*
 * Encodes values, method calls and answers to bytes, decodes them again and demands an equal
 * result, then feeds the decoders broken input and demands a CodecError. Rows for a table-driven
 * test come from the function of the same name ending in _data, which Qt Test runs first; the test
 * body then runs once per row. The messages written out by hand pin the byte layout itself. A
 * round trip alone cannot do that, since an encoder and a decoder that share a mistake still
 * agree.
 */
#include "engine/standard_method_codec.h"
#include "support/engine_metatypes.h"

#include <QRandomGenerator>
#include <QtTest>

#include <limits>

namespace kivora::engine {

class StandardMethodCodecTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void roundTripsEveryKind_data() {
        QTest::addColumn<EncodableValue>("value");
        QTest::newRow("null") << EncodableValue();
        QTest::newRow("true") << EncodableValue(true);
        QTest::newRow("false") << EncodableValue(false);
        QTest::newRow("int32 min") << EncodableValue(std::numeric_limits<int32_t>::min());
        QTest::newRow("int32 max") << EncodableValue(std::numeric_limits<int32_t>::max());
        QTest::newRow("int64 min") << EncodableValue(std::numeric_limits<int64_t>::min());
        QTest::newRow("int64 max") << EncodableValue(std::numeric_limits<int64_t>::max());
        QTest::newRow("float64 tiny") << EncodableValue(std::numeric_limits<double>::denorm_min());
        QTest::newRow("float64 max") << EncodableValue(std::numeric_limits<double>::max());
        QTest::newRow("float64 -inf") << EncodableValue(-std::numeric_limits<double>::infinity());
        QTest::newRow("empty string") << EncodableValue(std::string());
        QTest::newRow("arabic") << EncodableValue("مرحبا بالعالم ☎");
        // Lengths up to 253 fit in the single size byte. 254 and 255 there are markers for a
        // two-byte and a four-byte size, so 254 is the first length in the longer form and 65536
        // the first that two bytes cannot hold.
        QTest::newRow("253-byte string") << EncodableValue(std::string(253, 'a'));
        QTest::newRow("254-byte string") << EncodableValue(std::string(254, 'b'));
        QTest::newRow("65536-byte string") << EncodableValue(std::string(65536, 'c'));
        QTest::newRow("bytes") << EncodableValue(std::vector<uint8_t>{0, 1, 255});
        QTest::newRow("int32s") << EncodableValue(std::vector<int32_t>{-1, 0, 7});
        QTest::newRow("int64s") << EncodableValue(std::vector<int64_t>{std::numeric_limits<int64_t>::min(), 3});
        QTest::newRow("float64s") << EncodableValue(std::vector<double>{0.5, -2.25});
        QTest::newRow("empty list") << EncodableValue(EncodableList{});
        QTest::newRow("empty map") << EncodableValue(EncodableMap{});
        QTest::newRow("nested") << EncodableValue(
            EncodableList{EncodableMap{{"deviceId", "{0.0.1.00000000}"}, {"label", "Speakers"}, {"isDefault", true}},
                          EncodableList{EncodableValue(), 1, int64_t(2), 3.5, EncodableMap{{"x", EncodableList{}}}}});
        EncodableList large;
        for (int i = 0; i < 10000; ++i)
            large.push_back(EncodableMap{{"i", i}, {"s", std::to_string(i)}});
        QTest::newRow("large list") << EncodableValue(std::move(large));
    }

    void roundTripsEveryKind() {
        QFETCH(EncodableValue, value);
        const auto bytes = StandardMethodCodec::encodeValue(value);
        QCOMPARE(StandardMethodCodec::decodeValue(bytes.data(), bytes.size()), value);
    }

    // The number 5 fits all three types, so a codec that chose the type by value would fail here:
    // an int64 must not come back as an int32, nor 5.0 as an integer.
    void keepsIntegerWidthAndFloatApart() {
        const auto decode = [](const EncodableValue &v) {
            const auto bytes = StandardMethodCodec::encodeValue(v);
            return StandardMethodCodec::decodeValue(bytes.data(), bytes.size());
        };
        QVERIFY(decode(int32_t(5)).is<int32_t>());
        QVERIFY(decode(int64_t(5)).is<int64_t>());
        QVERIFY(decode(5.0).is<double>());
    }

    void roundTripsMethodCallsAndAnswers() {
        const MethodCall call{"setSystemDefaultAudioDevice", EncodableMap{{"deviceId", "x"}, {"isCapture", true}}};
        const auto callBytes = StandardMethodCodec::encodeMethodCall(call);
        const MethodCall decoded = StandardMethodCodec::decodeMethodCall(callBytes.data(), callBytes.size());
        QCOMPARE(decoded.method, call.method);
        QCOMPARE(decoded.arguments, call.arguments);

        const std::vector<MethodResponse> responses = {
            MethodResponse::success(true),
            MethodResponse::error("INVALID_ARGUMENT", "Missing argument: isCapture"),
            MethodResponse::error("E", "", EncodableMap{{"k", 1}}),
            MethodResponse::notImplemented(),
        };
        for (const auto &response : responses) {
            const auto bytes = StandardMethodCodec::encodeResponse(response);
            const MethodResponse back = StandardMethodCodec::decodeResponse(bytes.data(), bytes.size());
            QCOMPARE(back.kind, response.kind);
            QCOMPARE(back.value, response.value);
            QCOMPARE(back.errorCode, response.errorCode);
            QCOMPARE(back.errorMessage, response.errorMessage);
        }
    }

    void rejectsMalformedValues_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        // The length is passed explicitly in these rows because several messages contain zero
        // bytes, where a plain C string would end.
        QTest::newRow("unknown type") << QByteArray("\x05", 1);
        QTest::newRow("truncated int32") << QByteArray("\x03\x01\x02", 3);
        QTest::newRow("truncated int64") << QByteArray("\x04\x01\x02\x03\x04", 5);
        // The literal is split because a hex escape takes in all hex digits that follow, so \x05ab
        // would be read as one escape. The message promises five characters and holds two.
        QTest::newRow("string longer than message") << QByteArray("\x07\x05"
                                                                  "ab",
                                                                  4);
        QTest::newRow("huge uint32 size") << QByteArray("\x07\xff\xff\xff\xff\xff", 6);
        // After the 0xff marker the size reads 0x7fffffff, low byte first. That many eight-byte
        // elements would need about 16 GiB, and a std::bad_alloc instead of a CodecError fails the
        // test.
        QTest::newRow("huge int64 array") << QByteArray("\x0a\xff\xff\xff\xff\x7f", 6);
        QTest::newRow("huge list") << QByteArray("\x0c\xff\x00\x00\x00\x10", 6);
        QTest::newRow("huge map") << QByteArray("\x0d\xff\x00\x00\x00\x10", 6);
        // Complete except for the key's type: one entry with the int32 key 1 and a null value.
        QTest::newRow("map key not string") << QByteArray("\x0d\x01\x03\x01\x00\x00\x00\x00", 8);
        QTest::newRow("bad utf-8") << QByteArray("\x07\x02\xc3\x28", 4);
        QTest::newRow("overlong utf-8") << QByteArray("\x07\x02\xc0\xaf", 4);
        QTest::newRow("trailing byte") << QByteArray("\x00\x00", 2);
        QTest::newRow("size marker cut") << QByteArray("\x07\xfe\x01", 3);
        // Each pair of bytes opens a list with one element, so a decoder that recurses without a
        // limit could run out of stack here. The closing null makes the message complete, which
        // leaves depth as the only reason to reject it.
        QByteArray deep;
        for (int i = 0; i < 100000; ++i)
            deep.append("\x0c\x01", 2);
        deep.append('\x00');
        QTest::newRow("nested 100000 deep") << deep;
    }

    void rejectsMalformedValues() {
        QFETCH(QByteArray, bytes);
        QVERIFY_THROWS_EXCEPTION(CodecError,
                                 StandardMethodCodec::decodeValue(reinterpret_cast<const uint8_t *>(bytes.constData()),
                                                                  size_t(bytes.size())));
    }

    void rejectsMalformedCallsAndAnswers() {
        const uint8_t callWithIntName[] = {3, 1, 0, 0, 0, 0};
        QVERIFY_THROWS_EXCEPTION(CodecError, StandardMethodCodec::decodeMethodCall(callWithIntName, 6));
        // The name "x" is whole, but a call without arguments must still carry an encoded null
        // after it.
        const uint8_t callWithoutArguments[] = {7, 1, 'x'};
        QVERIFY_THROWS_EXCEPTION(CodecError, StandardMethodCodec::decodeMethodCall(callWithoutArguments, 3));
        const uint8_t unknownAnswer[] = {2, 0};
        QVERIFY_THROWS_EXCEPTION(CodecError, StandardMethodCodec::decodeResponse(unknownAnswer, 2));
        // An error answer with the code "E", then an int32 0 where the message belongs, then null
        // details.
        const uint8_t errorWithIntMessage[] = {1, 7, 1, 'E', 3, 0, 0, 0, 0, 0};
        QVERIFY_THROWS_EXCEPTION(CodecError, StandardMethodCodec::decodeResponse(errorWithIntMessage, 10));
    }

    // Every prefix of a valid message is rejected, and random bytes never crash or over-read
    // (this test also runs under AddressSanitizer).
    void survivesTruncationAndGarbage() {
        // The list announces three elements and ends with an eight-byte integer, so a cut of even
        // one byte leaves a needed value short.
        const EncodableValue sample = EncodableList{EncodableMap{{"a", std::vector<double>{1, 2}}}, "text", int64_t(9)};
        const auto bytes = StandardMethodCodec::encodeValue(sample);
        for (size_t n = 0; n < bytes.size(); ++n)
            QVERIFY_THROWS_EXCEPTION(CodecError, StandardMethodCodec::decodeValue(bytes.data(), n));

        // The fixed seed gives the same messages on each run, so a failure can be repeated.
        QRandomGenerator random(20261214);
        int decoded = 0;
        for (int round = 0; round < 20000; ++round) {
            std::vector<uint8_t> garbage(random.bounded(1, 64));
            for (auto &b : garbage)
                b = uint8_t(random.bounded(16)); // mostly valid type bytes, to reach deep paths
            // The fill yields only 0 to 15, so the marker for a four-byte size has to be put in by
            // hand to reach that path.
            if (round % 3 == 0 && garbage.size() > 4)
                garbage[1] = 0xff;
            // A CodecError is a fine outcome; a different exception leaves the loop and fails the
            // test. The counter rises only when both decoders accept the same bytes.
            try {
                StandardMethodCodec::decodeValue(garbage.data(), garbage.size());
                StandardMethodCodec::decodeResponse(garbage.data(), garbage.size());
                ++decoded;
            } catch (const CodecError &) {
            }
        }
        QVERIFY(decoded < 20000);
    }
};

} // namespace kivora::engine

QTEST_GUILESS_MAIN(kivora::engine::StandardMethodCodecTest)
#include "test_standard_method_codec.moc"
