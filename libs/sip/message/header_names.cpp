/*
 * Translates between header names and HeaderId from a single table whose row order must follow the
 * enum. Two lookup tables are derived from it at compile time: one for compact letters and one
 * grouping full names by first letter. headerIdFromName chooses between them by the length of the
 * name, while canonicalHeaderName indexes the main table directly. A new header therefore needs an
 * enum value and a row at the same position.
 */
#include "libs/sip/message/header_names.h"

#include "libs/sip/message/sip_grammar.h"

#include <array>

namespace kivora::sip {

namespace {

// The names view string literals, so what canonicalHeaderName returns stays valid for the whole
// run.
struct NameEntry {
    std::string_view name;
    char compact; // 0 when the header has no compact form
};

// Indexed by HeaderId.
constexpr std::array<NameEntry, std::size_t(HeaderId::Count_)> names = {{
    {"", 0},
    {"Accept", 0},
    {"Accept-Contact", 'a'},
    {"Accept-Encoding", 0},
    {"Accept-Language", 0},
    {"Alert-Info", 0},
    {"Allow", 0},
    {"Allow-Events", 'u'},
    {"Authorization", 0},
    {"Call-ID", 'i'},
    {"Call-Info", 0},
    {"Contact", 'm'},
    {"Content-Disposition", 0},
    {"Content-Encoding", 'e'},
    {"Content-Language", 0},
    {"Content-Length", 'l'},
    {"Content-Type", 'c'},
    {"CSeq", 0},
    {"Date", 0},
    {"Error-Info", 0},
    {"Event", 'o'},
    {"Expires", 0},
    {"From", 'f'},
    {"Identity", 'y'},
    {"Identity-Info", 'n'},
    {"In-Reply-To", 0},
    {"Max-Forwards", 0},
    {"Min-Expires", 0},
    {"Min-SE", 0},
    {"Organization", 0},
    {"P-Asserted-Identity", 0},
    {"P-Preferred-Identity", 0},
    {"Priority", 0},
    {"Privacy", 0},
    {"Proxy-Authenticate", 0},
    {"Proxy-Authorization", 0},
    {"Proxy-Require", 0},
    {"RAck", 0},
    {"Reason", 0},
    {"Record-Route", 0},
    {"Referred-By", 'b'},
    {"Refer-To", 'r'},
    {"Reject-Contact", 'j'},
    {"Replaces", 0},
    {"Reply-To", 0},
    {"Request-Disposition", 'd'},
    {"Require", 0},
    {"Retry-After", 0},
    {"Route", 0},
    {"RSeq", 0},
    {"Server", 0},
    {"Session-Expires", 'x'},
    {"Subject", 's'},
    {"Subscription-State", 0},
    {"Supported", 'k'},
    {"Timestamp", 0},
    {"To", 't'},
    {"Unsupported", 0},
    {"User-Agent", 0},
    {"Via", 'v'},
    {"Warning", 0},
    {"WWW-Authenticate", 0},
}};

constexpr std::array<HeaderId, 26> makeCompactTable() {
    // Zero-initialised slots equal HeaderId::Other, so a letter without a header, such as 'g',
    // needs no special case.
    std::array<HeaderId, 26> t{};
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i].compact)
            t[std::size_t(names[i].compact - 'a')] = HeaderId(i);
    return t;
}
constexpr auto compactTable = makeCompactTable();

// Full names grouped by their lower-case first letter, so a lookup compares only a few.
struct Bucket {
    // The fullest group is 'r' with 13 names. A seventeenth in one group would index past the
    // array, which stops the build because this runs at compile time.
    std::array<std::uint8_t, 16> ids{};
    std::uint8_t count = 0;
};
constexpr std::array<Bucket, 26> makeBuckets() {
    std::array<Bucket, 26> b{};
    // Starts at 1 because row 0, Other, has no first letter.
    for (std::size_t i = 1; i < names.size(); ++i) {
        auto &bucket = b[std::size_t(grammar::toLower(names[i].name[0]) - 'a')];
        bucket.ids[bucket.count++] = std::uint8_t(i);
    }
    return b;
}
constexpr auto buckets = makeBuckets();

} // namespace

HeaderId headerIdFromName(std::string_view name) {
    // No full name is one letter long, so a single character is settled by the compact table
    // alone.
    if (name.size() == 1) {
        const char c = grammar::toLower(name[0]);
        return (c >= 'a' && c <= 'z') ? compactTable[std::size_t(c - 'a')] : HeaderId::Other;
    }
    // An empty name becomes '\0', which fails the range check below and never reaches the bucket
    // index.
    const char first = grammar::toLower(name.empty() ? '\0' : name[0]);
    if (first < 'a' || first > 'z')
        return HeaderId::Other;
    const Bucket &bucket = buckets[std::size_t(first - 'a')];
    for (std::size_t i = 0; i < bucket.count; ++i) {
        const auto &n = names[bucket.ids[i]].name;
        // Comparing sizes first is cheap and discards most candidates: "call-id" is compared
        // letter by letter with Call-ID but not with Contact-Type.
        if (n.size() == name.size() && grammar::iequals(n, name))
            return HeaderId(bucket.ids[i]);
    }
    return HeaderId::Other;
}

std::string_view canonicalHeaderName(HeaderId id) {
    const auto i = std::size_t(id);
    // The bounds check gives Count_ and anything above it an empty name.
    return i < names.size() ? names[i].name : std::string_view();
}

} // namespace kivora::sip
