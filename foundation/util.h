// Small scalar, character, string and file utilities used across the system.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace foundation {

// Smaller and larger of two ints.
inline int imin(int a, int b) {
    return a < b ? a : b;
}
inline int imax(int a, int b) {
    return a > b ? a : b;
}
// Smaller and larger of two doubles. Equal values give b (which matters for
// signed zeros); a NaN makes dmin give b and dmax give a.
inline double dmin(double a, double b) {
    return b > a ? a : b;
}
inline double dmax(double a, double b) {
    return b >= a ? b : a;
}
inline double sqr(double x) {
    return x * x;
}
inline int nonneg(int x) {
    return x < 0 ? 0 : x;
}
inline double dnonneg(double x) {
    return x < 0 ? 0 : x;
}
// ASCII capitals to small letters; any other char passes through as it is.
inline char lowercase(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}
// The character's code 0..255 (a negative char value gains 256).
inline int bytecode(char c) {
    return static_cast<unsigned char>(c);
}

// Replaces the owned string with a copy of the text; returns its length.
std::size_t strreplace(std::string& target, std::string_view text);
// Stores a copy of the text without looking at what the target held; returns its length.
std::size_t strclone(std::string& target, std::string_view text);

// True when two plain records are identical byte for byte. The record type must
// have no padding, so that every byte compared is a value byte.
template <class T>
bool recordsequal(const T& a, const T& b) {
    static_assert(std::is_trivially_copyable_v<T>);
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

}  // namespace foundation
