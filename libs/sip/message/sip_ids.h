#pragma once

// Random identifiers for new transactions and dialogs. All are URL- and token-safe
// ([A-Za-z0-9]) and drawn from the system's cryptographic generator, so tags and Call-IDs
// cannot be guessed by another party.

#include <cstddef>
#include <string>

namespace kivora::sip::ids {

std::string randomToken(std::size_t length);
std::string newBranch(); // "z9hG4bK" followed by 16 random characters
std::string newTag();    // 12 random characters
std::string newCallId(); // 24 random characters
std::string newCnonce(); // 16 random characters

} // namespace kivora::sip::ids
