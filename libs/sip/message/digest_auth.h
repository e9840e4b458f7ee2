#pragma once

// HTTP Digest authentication for SIP (RFC 2617, RFC 7616, RFC 8760): MD5 and SHA-256 and
// their -sess forms, qop=auth with cnonce and nonce count, and the legacy form without qop.
// Works the same for 401 (WWW-Authenticate -> Authorization) and 407 (Proxy-Authenticate ->
// Proxy-Authorization).

#include "libs/sip/message/header_values.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivora::sip {

enum class DigestAlgorithm : std::uint8_t { Md5, Md5Sess, Sha256, Sha256Sess };

std::string_view digestAlgorithmName(DigestAlgorithm algorithm); // "MD5", "SHA-256-sess", ...
std::optional<DigestAlgorithm> digestAlgorithmFromName(std::string_view name);

struct DigestChallenge {
    std::string realm;
    std::string nonce;
    std::optional<std::string> opaque;
    DigestAlgorithm algorithm = DigestAlgorithm::Md5;
    bool algorithmGiven = false;  // echoed back only when the server named one
    std::vector<std::string> qop; // offered qop values, e.g. {"auth", "auth-int"}
    bool stale = false;

    // nullopt unless the scheme is Digest with a realm, a nonce and an algorithm we support.
    static std::optional<DigestChallenge> fromHeader(const AuthHeader &header);
    bool offersQopAuth() const;
};

// Everything the response hash depends on; the hash itself is computeDigestResponse().
struct DigestInput {
    DigestAlgorithm algorithm = DigestAlgorithm::Md5;
    std::string username;
    std::string realm;
    std::string password;
    std::string nonce;
    std::string method;
    std::string digestUri;
    std::string qop;    // "auth", or empty for the legacy form
    std::string cnonce; // with qop or a -sess algorithm
    std::uint32_t nonceCount = 1;
};

// Lower-case hex response hash.
std::string computeDigestResponse(const DigestInput &input);
// "00000001"
std::string formatNonceCount(std::uint32_t nonceCount);

// Answers challenges for one account: remembers the last challenge of each realm, counts
// requests per nonce and makes a fresh cnonce for each. A stale=true challenge just replaces
// the nonce; a non-stale challenge after credentials were sent means they were refused.
class DigestAuthenticator {
public:
    DigestAuthenticator(std::string username, std::string password);

    // Stores the challenge; false when it is not a usable Digest challenge.
    bool setChallenge(const DigestChallenge &challenge);
    bool hasChallenge() const { return _challenge.has_value(); }
    const std::optional<DigestChallenge> &challenge() const { return _challenge; }

    // The Authorization / Proxy-Authorization value for the next request. cnonce may be given
    // for reproducible output; otherwise a random one is made.
    AuthHeader authorize(std::string_view method, std::string_view digestUri, std::string_view cnonce = {});

private:
    std::string _username;
    std::string _password;
    std::optional<DigestChallenge> _challenge;
    std::uint32_t _nonceCount = 0;
};

} // namespace kivora::sip
