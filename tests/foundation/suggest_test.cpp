// The hints of the command-line errors: which valid word a mistyped one was meant
// to be, and when no word is near enough to suggest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/suggest.h"

namespace {

TEST(Suggest, EditDistance) {
    const struct {
        const char *a, *b;
        int edits;
    } cases[] = {
        {"data", "data", 0},     {"dat", "data", 1},     {"dta", "data", 1},  // swap
        {"Data", "data", 0},     {"newtn", "newton", 1}, {"", "plus", 4},         {"8gev", "8", 3},
        {"charge", "change", 1}, {"abc", "ca", 3},       {"legned", "legend", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(foundation::editdistance(c.a, c.b), c.edits) << c.a << " " << c.b;
        EXPECT_EQ(foundation::editdistance(c.b, c.a), c.edits) << c.b << " " << c.a;
    }
}

TEST(Suggest, NearestWord) {
    const std::vector<std::string> options = {"--help",   "--data",         "--momentum",
                                              "--charge", "--method",       "--iterations",
                                              "--write",  "--write-params", "-h"};
    const std::vector<std::string> momenta = {"3", "5", "8", "12"};
    const std::vector<std::string> charges = {"plus", "minus"};
    const struct {
        const char* typed;
        const std::vector<std::string>& words;
        const char* expected;  // "" for no suggestion
    } cases[] = {
        {"--dat", options, "--data"},
        {"--DATA", options, "--data"},
        {"--iteration", options, "--iterations"},
        {"--itreations", options, "--iterations"},  // two letters swapped
        {"--mom", options, "--momentum"},           // the start of one option
        {"--writeparams", options, "--write-params"},
        {"--me", options, "--method"},  // too short to guess: but the start of one
        {"--m", options, ""},           // one letter: the start of two
        {"--wr", options, ""},          // the start of two
        {"--zzzzz", options, ""},
        {"-z", options, ""},  // one letter from -h, but too short to guess
        {"8GeV", momenta, ""},
        {"13", momenta, ""},
        {"plu", charges, "plus"},
        {"Minus", charges, "minus"},
        {"pi+", charges, ""},
        {"--metod", options, "--method"},
    };
    for (const auto& c : cases) {
        const auto near = foundation::nearestword(c.typed, c.words);
        EXPECT_EQ(near.value_or(""), c.expected) << c.typed;
    }
    // Two words equally near: no guess.
    EXPECT_EQ(foundation::nearestword("--bat", {"--cat", "--hat"}), std::nullopt);
}

}  // namespace
