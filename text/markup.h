// Markup: converts plain text with a light TeX-like markup into encoded text for
// drawtext. Greek letter names ("chi", "Delta", "varphi") become three-byte glyph
// references (2, code high byte, code low byte); "^" and "_" with their argument
// (a run of letters, of digits or of Greek letters, a {brace group} or one other
// byte) become superscripts and subscripts, framed by six-byte size sequences
// (5, 2, size low, size high, baseline low, baseline high; size in 1/256 of the
// starting style, baseline in 1/256 of the base font's maxheight, upwards).
//
// Texts are std::string buffers that grow as needed; the text ends at its first
// zero byte outside a sequence, or at the end of the string.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace text {

// Converts the text in place: greeknames, then scripts from baseline 0 and size
// 256. depth = levels of scripts processed: 0 none, 1 only the outer level (brace
// contents stay as written), a negative depth no limit (the viewer passes -1).
std::string& markup(std::string& text, int depth);

// Greek names to glyph references (first matching name in table order, letter
// case ignored; a capital first letter selects the capital form).
std::string& greeknames(std::string& text);

// Scripts to size sequences, at the given depth, baseline and size.
void scripts(std::string& text, int depth, std::int16_t baseline, std::uint16_t size);

// Position of the text's terminating zero at or after pos, stepping over glyph
// references and control sequences whole; text.size() when there is none.
std::size_t textend(std::string_view text, std::size_t pos);

}  // namespace text
