/*
 * Plain text with names and script markers is rewritten in place into text with embedded byte
 * sequences, and the result is compared byte for byte with sequences assembled by small helpers.
 * The same sequences then serve to check that the search for the end of a text steps over them as
 * units.
 */
#include "text/markup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Bytes = std::string;

// The code follows the lead byte high byte first: 277 gives 2, 1, 21.
Bytes ref(int code) {
    return {char(2), char(code >> 8), char(code & 0xff)};
}
// Unlike a glyph code, both numbers go low byte first. A negative baseline is stored in two's
// complement: -115 becomes 0xFF8D, written as 8D FF.
Bytes size(int s, int baseline) {
    const auto b = static_cast<unsigned short>(baseline);
    return {char(5), char(2), char(s & 0xff), char(s >> 8), char(b & 0xff), char(b >> 8)};
}
const Bytes back = size(256, 0);

// A depth of -1 sets no limit on nested scripts, 0 leaves the text alone, and 1 encodes the outer
// script but keeps inner markers as written.
struct Case {
    const char* plain;
    int depth;
    Bytes encoded;
};

TEST(Markup, EncodesGreekNamesAndScripts) {
    // Closing a nested script returns to the size and baseline of the script around it, not to
    // full size. The case of a name's first letter picks the glyph, and the other letters may be
    // in either case.
    const Case cases[] = {
        {"chi^2", -1, ref(277) + size(179, 38) + "2" + back},
        {"p_pi", -1, "p" + size(179, -115) + ref(271) + back},
        {"c_12=", -1, "c" + size(179, -115) + "12" + back + "="},
        {"pi^+", -1, ref(271) + size(179, 38) + "+" + back},
        {"e^{-x^2}", -1, "e" + size(179, 38) + "-x" + size(128, 66) + "2" + size(179, 38) + back},
        {"e^{-x^2}", 1, "e" + size(179, 38) + "-x^2" + back},
        {"e^{-x^2}", 0, "e^{-x^2}"},
        {"Alpha", -1, ref(280)},
        {"alpha aLPHA", -1, ref(256) + " " + ref(256)},
        {"Varphi varphi", -1, ref(307) + " " + ref(307)},
        {"theta", -1, ref(263)},
        {"psi", -1, ref(278)},
        {"pion", -1, ref(271) + "on"},
        {"3.2sigma", -1, "3.2" + ref(273)},
        {"Omega mu xi", -1, ref(303) + " " + ref(267) + " " + ref(269)},
        {"vartheta vardelta varzeta varomega", -1,
         ref(306) + " " + ref(304) + " " + ref(305) + " " + ref(308)},
        {"x^ab_{pi}", -1, "x" + size(179, 38) + "ab" + back + size(179, -115) + ref(271) + back},
        {"x^pimu!", -1, "x" + size(179, 38) + ref(271) + ref(267) + back + "!"},
        {"a^^b", -1, "a" + size(179, 38) + "^" + back + "b"},
        {"protons @ 8 GeV/c -> ", -1, "protons @ 8 GeV/c -> "},
        // Open ends: a trailing marker stays as written; an unclosed group is
        // closed at the end of the text, keeping all of it.
        {"x^", -1, "x^"},
        {"x_{ab", -1, "x" + size(179, -115) + "ab" + back},
        {"x^{", -1, "x" + size(179, 38) + back},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.plain) + " depth " + std::to_string(c.depth));
        // The copy is needed because markup changes its argument.
        std::string text = c.plain;
        EXPECT_EQ(text::markup(text, c.depth), c.encoded);
    }
}

TEST(Markup, ViewerLineBuffersGrowAsNeeded) {
    // A 99-character line of two-letter names and scripts grows well beyond 99 bytes.
    std::string line;
    while (line.size() + 4 <= 99) line += "pi^2";
    // The loop stops at 24 copies, so plain is 96. Each 4-byte copy becomes 16 bytes, 384 in all.
    const std::size_t plain = line.size();
    text::markup(line, -1);
    EXPECT_EQ(line.size(), plain / 4 * (3 + 6 + 1 + 6));
}

TEST(Markup, DeepNestingStaysBounded) {
    std::string text = "x";
    for (int i = 0; i < 5000; ++i) text += "^{y";
    text += std::string(5000, '}');
    text::markup(text, -1);
    // Reaching the full size shows that no zero byte stands outside a sequence.
    EXPECT_EQ(text::textend(text, 0), text.size());
}

TEST(TextEnd, StepsOverSequencesWhole) {
    // Both sequences contain zero bytes of their own, so a plain search for zero would stop at
    // index 3 instead of 11.
    const Bytes text = "a" + ref(256) + size(256, 0) + "b" + Bytes(1, '\0') + "c";
    EXPECT_EQ(text::textend(text, 0), 1 + 3 + 6 + 1u);
    // A sequence cut short by the end of the text never steps past it.
    const Bytes cut = "a" + Bytes{char(5), char(2), char(0)};
    // A whole size sequence would end at 7, but the text has only 4 bytes.
    EXPECT_EQ(text::textend(cut, 0), cut.size());
}

}  // namespace
