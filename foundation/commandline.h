// What the command lines of both programs share beyond the option parser (CLI11):
// options that take one of a few words, and errors that say what was meant.
//
// A refused command line ends with one line on standard error that names what is
// wrong and, where a valid option, command or value is near what was typed, suggests
// it ("unknown option --dat; did you mean --data?"; "--momentum: expected one of 3,
// 5, 8, 12, not "8GeV""), then the command's usage line and where to find the rest.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
class ParseError;
}  // namespace CLI

namespace foundation {

// Lets the option take exactly one of values, spelled as given; its value in the help
// reads "A|B|C". Anything else is refused with "expected one of A, B, C, not "x"",
// and "; did you mean B?" when one of them is near (suggest.h). Returns option.
CLI::Option* oneof(CLI::Option* option, const std::vector<std::string>& values);

// Lets the option take a number from low to high (both included), refusing anything
// else with "expected a number from 4 to 30, not "x"". With whole set only whole
// numbers are taken ("expected a whole number from 1 to 1000"); a high of infinity
// reads "0 or more"; above set makes low itself refused ("expected a number above
// 0", or "above 0 and at most 5" below a finite high). A whole number is written in
// decimal digits, with a minus sign at most ("2.0", "1e3" and "0x10" are refused), so
// that the number checked is the number the option gets. Returns option.
CLI::Option* numberin(CLI::Option* option, double low, double high, bool whole = false,
                      bool above = false);

// Refuses an empty value of an option that names a file or folder to write, with
// "an empty name; give the file or folder to write", instead of writing nothing
// without a word. Returns option.
CLI::Option* outputname(CLI::Option* option);

// Lets the option take a whole number from 0 to high, written in decimal digits alone
// and read as 64 bits exactly: through a double a large number would round, and a
// saturating conversion would take every number above 2^64 - 1 as 2^64 - 1. Anything
// else (a sign, a fraction, an exponent, a larger number) is refused with "expected
// a whole number from 0 to 18446744073709551615, not "x"". Returns option.
CLI::Option* unsignedin(CLI::Option* option, std::uint64_t high = UINT64_MAX);

// The end of a parse that threw: --help, --version and the like print what they
// print on standard output and give 0; anything else prints
//   <program>: <what is wrong>[; did you mean <nearest>?]
//   Usage: <program> [<command>] [OPTIONS]...
//   Run '<program> [<command>] --help' for more information.
// on standard error and gives 2. app is the program's whole command line, as parsed.
int commandlinefailure(CLI::App& app, const CLI::ParseError& error);

// The words of a list joined with separator, as the help texts show choices.
std::string joinwords(const std::vector<std::string>& words, const std::string& separator);

}  // namespace foundation
