/*
 * Turns a server's Digest challenge into the credentials for the next request.
 * DigestChallenge::fromHeader parses the header, setChallenge stores the result, and authorize
 * combines it with the account in a DigestInput, hashes that and writes the same values out as
 * parameters. setChallenge has to come first, since authorize without a challenge returns just the
 * scheme. The two share the nonce count, which one resets and the other advances.
 */
#include "libs/sip/message/digest_auth.h"

#include "libs/sip/message/sip_grammar.h"
#include "libs/sip/message/sip_ids.h"

#include <QCryptographicHash>

#include <array>
#include <cstdio>
#include <utility>

namespace kivora::sip {

using grammar::iequals;

namespace {

struct AlgorithmName {
    DigestAlgorithm algorithm;
    std::string_view name;
};
// Searched in both directions. An enum value without a row here would be announced as "MD5" by
// digestAlgorithmName.
constexpr std::array<AlgorithmName, 4> algorithmNames = {{
    {DigestAlgorithm::Md5, "MD5"},
    {DigestAlgorithm::Md5Sess, "MD5-sess"},
    {DigestAlgorithm::Sha256, "SHA-256"},
    {DigestAlgorithm::Sha256Sess, "SHA-256-sess"},
}};

bool isSha256(DigestAlgorithm a) { return a == DigestAlgorithm::Sha256 || a == DigestAlgorithm::Sha256Sess; }
// The -sess forms mix nonce and cnonce into the first hash, so they need a cnonce even without
// qop.
bool isSess(DigestAlgorithm a) { return a == DigestAlgorithm::Md5Sess || a == DigestAlgorithm::Sha256Sess; }

// H(data) as lower-case hex.
class Hasher {
public:
    explicit Hasher(DigestAlgorithm a) : _hash(isSha256(a) ? QCryptographicHash::Sha256 : QCryptographicHash::Md5) {}

    // Hashes the parts joined by colons: h("a", "b") digests "a:b". An empty part still gets its
    // colon, so "a", "", "b" becomes "a::b".
    template <typename... Parts>
    std::string operator()(const Parts &...parts) {
        // The hash object is reused between calls, so data from the previous one must be dropped
        // first.
        _hash.reset();
        bool first = true;
        auto add = [&](std::string_view part) {
            // exchange returns true just once, which puts the colon before every part but the
            // first.
            if (!std::exchange(first, false))
                _hash.addData(QByteArrayView(":", 1));
            _hash.addData(QByteArrayView(part.data(), qsizetype(part.size())));
        };
        (add(std::string_view(parts)), ...);
        return _hash.result().toHex().toStdString();
    }

private:
    QCryptographicHash _hash;
};

} // namespace

std::string_view digestAlgorithmName(DigestAlgorithm algorithm) {
    for (const auto &n : algorithmNames)
        if (n.algorithm == algorithm)
            return n.name;
    return "MD5";
}

std::optional<DigestAlgorithm> digestAlgorithmFromName(std::string_view name) {
    for (const auto &n : algorithmNames)
        if (iequals(n.name, name))
            return n.algorithm;
    return std::nullopt;
}

std::optional<DigestChallenge> DigestChallenge::fromHeader(const AuthHeader &header) {
    if (!iequals(header.scheme, "Digest"))
        return std::nullopt;
    const auto realm = header.params.value("realm");
    const auto nonce = header.params.value("nonce");
    // Both values go into the hash, so there is no answer without them. An empty nonce is turned
    // away later, in setChallenge.
    if (!realm || !nonce)
        return std::nullopt;
    DigestChallenge c;
    c.realm = *realm;
    c.nonce = *nonce;
    if (const auto opaque = header.params.value("opaque"))
        c.opaque = std::string(*opaque);
    // With no algorithm named, the MD5 default stays and algorithmGiven remains false. An unknown
    // name rejects the whole challenge, since a response made with another hash could not match.
    if (const auto algorithm = header.params.value("algorithm")) {
        const auto known = digestAlgorithmFromName(*algorithm);
        if (!known)
            return std::nullopt;
        c.algorithm = *known;
        c.algorithmGiven = true;
    }
    if (const auto qop = header.params.value("qop"))
        grammar::forEachCommaItem(*qop, [&c](std::string_view item) {
            // Empty items are skipped, so "auth,,auth-int" gives two entries.
            if (!item.empty())
                c.qop.emplace_back(item);
        });
    if (const auto stale = header.params.value("stale"))
        c.stale = iequals(*stale, "true");
    return c;
}

// Compares whole items, so "auth-int" does not count as "auth".
bool DigestChallenge::offersQopAuth() const {
    for (const auto &q : qop)
        if (iequals(q, "auth"))
            return true;
    return false;
}

std::string formatNonceCount(std::uint32_t nonceCount) {
    // Eight hex digits and the terminator. The largest 32-bit count, ffffffff, just fits; 10
    // becomes "0000000a".
    char buffer[9];
    std::snprintf(buffer, sizeof buffer, "%08x", nonceCount);
    return buffer;
}

std::string computeDigestResponse(const DigestInput &in) {
    Hasher h(in.algorithm);
    std::string ha1 = h(in.username, in.realm, in.password);
    if (isSess(in.algorithm))
        ha1 = h(ha1, in.nonce, in.cnonce);
    const std::string ha2 = h(in.method, in.digestUri);
    // An empty qop selects the legacy form, in which the nonce count plays no part.
    if (in.qop.empty())
        return h(ha1, in.nonce, ha2);
    // The count is hashed as the same eight-digit text that authorize sends as nc; any other
    // spelling would give a different hash.
    return h(ha1, in.nonce, formatNonceCount(in.nonceCount), in.cnonce, in.qop, ha2);
}

DigestAuthenticator::DigestAuthenticator(std::string username, std::string password)
    : _username(std::move(username)), _password(std::move(password)) {}

bool DigestAuthenticator::setChallenge(const DigestChallenge &challenge) {
    if (challenge.nonce.empty())
        return false;
    // The count belongs to the nonce. If the same nonce returns after three uses, the next count
    // is 4; a new nonce starts again at 1.
    if (!_challenge || _challenge->nonce != challenge.nonce)
        _nonceCount = 0;
    _challenge = challenge;
    return true;
}

AuthHeader DigestAuthenticator::authorize(std::string_view method, std::string_view digestUri,
                                          std::string_view cnonce) {
    AuthHeader header;
    header.scheme = "Digest";
    if (!_challenge)
        return header;
    const DigestChallenge &c = *_challenge;
    const bool withQop = c.offersQopAuth();

    DigestInput in;
    in.algorithm = c.algorithm;
    in.username = _username;
    in.realm = c.realm;
    in.password = _password;
    in.nonce = c.nonce;
    in.method = method;
    in.digestUri = digestUri;
    if (withQop) {
        in.qop = "auth";
        // Incremented before use, so the first request on a nonce carries 00000001. Each call uses
        // up a number, so call authorize once for each request sent.
        in.nonceCount = ++_nonceCount;
    }
    if (withQop || isSess(c.algorithm))
        in.cnonce = cnonce.empty() ? ids::newCnonce() : std::string(cnonce);

    auto &p = header.params;
    // The server recomputes the response from these parameters, so they must equal what went into
    // the DigestInput, including digestUri.
    p.set("username", _username, true);
    p.set("realm", c.realm, true);
    p.set("nonce", c.nonce, true);
    p.set("uri", digestUri, true);
    p.set("response", computeDigestResponse(in), true);
    if (c.algorithmGiven)
        p.set("algorithm", digestAlgorithmName(c.algorithm));
    // Set only when qop or a -sess algorithm made it part of the hash.
    if (!in.cnonce.empty())
        p.set("cnonce", in.cnonce, true);
    if (c.opaque)
        p.set("opaque", *c.opaque, true);
    if (withQop) {
        p.set("qop", "auth");
        p.set("nc", formatNonceCount(in.nonceCount));
    }
    return header;
}

} // namespace kivora::sip
