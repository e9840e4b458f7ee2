/*
 * Draws each character independently from 62 letters and digits, nearly 6 bits apiece, so the 16
 * random characters of a branch carry about 95 bits.
 */
#include "libs/sip/message/sip_ids.h"

#include <QRandomGenerator>

namespace kivora::sip::ids {

std::string randomToken(std::size_t length) {
    static constexpr std::string_view alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    auto *rng = QRandomGenerator::system();
    std::string out(length, '0');
    for (auto &c : out)
        c = alphabet[rng->bounded(quint32(alphabet.size()))];
    return out;
}

// RFC 3261 requires this prefix on branch values.
std::string newBranch() { return "z9hG4bK" + randomToken(16); }
std::string newTag() { return randomToken(12); }
std::string newCallId() { return randomToken(24); }
std::string newCnonce() { return randomToken(16); }

} // namespace kivora::sip::ids
