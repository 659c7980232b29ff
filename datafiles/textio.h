// Line and field reading shared by every data-file reader: one line of any length
// from a raw-byte file, a text cut at a separator, and the decimal number
// conversions the readers use.
//
// Line ends: a line ends at a line feed (10), a carriage return (13), a CR LF pair
// (one terminator) or a zero byte. The terminator is not part of the line.
//
// Numbers: every reader converts decimal text the way atof does, restricted to the
// decimal form: leading white space, an optional sign, digits with an optional
// decimal point, an optional exponent ("e" or "E", optional sign, digits); the
// conversion stops at the first character that does not fit, and text without a
// number gives 0. The words "inf", "infinity" and "nan" and hexadecimal numbers,
// which the C library would also accept, are not numbers here: data files hold
// measured values, and a non-finite value would poison every sum over the bins.
// A decimal value beyond the range of a double still converts as the C library
// does (to an infinity); values below the range go to 0 or a subnormal.
// The decimal point is always ".".
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/inputfile.h"

namespace datafiles {

using FileCloser = foundation::FileCloser;
using FilePtr = foundation::FilePtr;

// What the user must hear about data files that exist, one text each, in the order
// met: why a file was not read ("<path>: <reason>"), and where a file that was read
// does not match its format ("<path>:<line>: <what>"; the readers still read it as
// their format says). The caller shows them.
using Problems = std::vector<std::string>;

// The most bytes any text data file may hold. The real tables are a few hundred
// kilobytes at most; a larger file is refused as too large.
inline constexpr std::uint64_t textfilelimit = 64 * foundation::mebibyte;

// Opens a text data file for reading as raw bytes (foundation::openinput with
// textfilelimit: a regular file only, never blocking). Null when the file is
// absent or refused; a refusal's reason (not the absence) is added to problems
// when that is given.
FilePtr openread(const std::string& path, Problems* problems);

// After a reader has read what it needs of a file from openread: true when no
// read failed. Otherwise the file grew past textfilelimit while it was read or
// could not be read on; the reason is added to problems when that is given, and
// the caller drops what it read, as for a file refused at the open.
bool readwhole(std::FILE* file, const std::string& path, Problems* problems);
// The same, and when the file was read whole, the reader's warnings about it are
// appended to problems (a file dropped for a failed read is told only as that).
bool readwhole(std::FILE* file, const std::string& path, Problems* problems,
               const Problems& warnings);

// Reads one line from the current position and leaves the position just after
// its terminator. Returns the line without its terminator (an empty line gives an
// empty string), or nothing when the line is empty and a read has met the end of
// the file or a read error. So a last line without terminator is returned and the
// next call gives nothing; a final line feed is followed by no extra empty line;
// and a carriage return alone as the very last byte, right after another line
// end, gives nothing at once, since its look-ahead for a line feed meets the end.
std::optional<std::string> readline(std::FILE* file);

// The fields of a text cut at a separator, in order. Owned by the caller.
using FieldList = std::vector<std::string>;

// Cuts the text at every occurrence of the separator, found from left to right
// without overlapping. There is always one field more than occurrences: a
// separator at the start or end or two in a row give empty fields there, and an
// empty text gives one empty field. An empty separator occurs nowhere (one field,
// the whole text).
FieldList splitfields(std::string_view separator, std::string_view text);

// Number of fields of the list.
int fieldcount(const FieldList& fields);

// Converts the decimal number at the start of the text (after white space); 0 when
// the text holds no number there.
double textnumber(std::string_view text);

// Reads one decimal number after white space from the front of rest and removes
// what it read from rest. False, with rest and value unchanged, when no number
// starts there.
bool scandouble(std::string_view& rest, double& value);

// Reads one decimal integer (optional sign, digits) after white space from the
// front of rest. False, with rest and value unchanged, when no integer starts
// there or it does not fit an int.
bool scanint(std::string_view& rest, int& value);

// True when the text holds nothing but white space (an empty text included).
bool blank(std::string_view text);

// True when the text is one decimal number in the form above with nothing but white
// space before and after it.
bool wholenumber(std::string_view text);

// The text as a message shows it: in double quotes, with every byte outside printable
// ASCII (and the quote and backslash) written as \xNN, and cut after 40 bytes of the
// text with "..." when longer.
std::string quotedtext(std::string_view text);

// A file name, or a word taken from an input, as messages and IMPORT.txt show it:
// unchanged but for the control bytes (below 0x20, and 0x7F) and the backslash,
// each written \xNN, so that a name holding a newline cannot begin a line of its
// own and no escaped name reads as another.
std::string escapedtext(std::string_view path);

// Reads numbers separated by white space from the start of the text into values,
// at most values.size(), and stops at the first place that holds no number.
// Returns how many were read; anything after the last one is ignored.
int scannumbers(std::string_view text, std::span<double> values);

}  // namespace datafiles
