// The SHA-256 digest of a byte string, for the import's record of its inputs.
// Computed by OpenSSL's libcrypto, which stays out of this header.
#pragma once

#include <string>
#include <string_view>

namespace datafiles {

// The digest as 64 lower-case hexadecimal digits (a text saying so in the
// unlikely case that libcrypto cannot make one).
std::string sha256hex(std::string_view bytes);

}  // namespace datafiles
