#include "datafiles/textio.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace datafiles {

namespace {

bool isspacebyte(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isdigitbyte(char c) {
    return c >= '0' && c <= '9';
}

std::size_t skipspace(std::string_view text, std::size_t i) {
    while (i < text.size() && isspacebyte(text[i])) ++i;
    return i;
}
std::size_t skipdigits(std::string_view text, std::size_t i) {
    while (i < text.size() && isdigitbyte(text[i])) ++i;
    return i;
}

}  // namespace

FilePtr openread(const std::string& path, Problems* problems) {
    foundation::InputFile in = foundation::openinput(path, textfilelimit);
    if (!in.file && !in.absent && problems) problems->push_back(std::move(in.problem));
    return std::move(in.file);
}

bool readwhole(std::FILE* file, const std::string& path, Problems* problems) {
    if (!std::ferror(file)) return true;
    // The failed read was the reader's last call, so errno still holds its reason.
    if (problems) problems->push_back(foundation::readfailure(path, textfilelimit, errno));
    return false;
}

bool readwhole(std::FILE* file, const std::string& path, Problems* problems,
               const Problems& warnings) {
    if (!readwhole(file, path, problems)) return false;
    if (problems) problems->insert(problems->end(), warnings.begin(), warnings.end());
    return true;
}

std::optional<std::string> readline(std::FILE* file) {
    // One pass with one character of look-ahead gives the same lines and leaves
    // the same position as scanning for the length, seeking back and reading the
    // line again as one block.
    // A reader owns its stream alone, so the characters are taken without the
    // stream's lock, which would otherwise cost more than the reading itself.
    std::string line;
    int c;
    while ((c = getc_unlocked(file)) != EOF && c != '\n' && c != '\r' && c != 0)
        line.push_back(static_cast<char>(c));
    if (c == '\r') {
        int next = getc_unlocked(file);
        if (next != '\n' && next != EOF) std::ungetc(next, file);
    }
    // A read error ends the lines like the end of the file does; otherwise a file
    // that opened but cannot be read (a folder) would give empty lines forever.
    if (line.empty() && (std::feof(file) || std::ferror(file))) return std::nullopt;
    return line;
}

FieldList splitfields(std::string_view separator, std::string_view text) {
    FieldList fields;
    std::size_t start = 0;
    if (!separator.empty()) {
        for (std::size_t at; (at = text.find(separator, start)) != std::string_view::npos;
             start = at + separator.size())
            fields.emplace_back(text.substr(start, at - start));
    }
    fields.emplace_back(text.substr(start));
    return fields;
}

int fieldcount(const FieldList& fields) {
    return static_cast<int>(fields.size());
}

bool scandouble(std::string_view& rest, double& value) {
    std::size_t start = skipspace(rest, 0);
    std::size_t i = start;
    if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) ++i;
    std::size_t intend = skipdigits(rest, i);
    bool digits = intend > i;
    i = intend;
    if (i < rest.size() && rest[i] == '.') {
        std::size_t fracend = skipdigits(rest, i + 1);
        digits = digits || fracend > i + 1;
        i = fracend;
    }
    if (!digits) return false;
    if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < rest.size() && (rest[j] == '+' || rest[j] == '-')) ++j;
        std::size_t expend = skipdigits(rest, j);
        if (expend > j) i = expend;  // an "e" without digits is not part of the number
    }
    // The prefix is a complete decimal number, so strtod converts all of it with
    // the C library's rounding; the copy gives it the zero byte it needs.
    const std::string number(rest.substr(start, i - start));
    value = std::strtod(number.c_str(), nullptr);
    rest.remove_prefix(i);
    return true;
}

bool scanint(std::string_view& rest, int& value) {
    std::size_t start = skipspace(rest, 0);
    std::size_t i = start;
    if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) ++i;
    std::size_t end = skipdigits(rest, i);
    if (end == i) return false;
    const std::string number(rest.substr(start, end - start));
    errno = 0;
    long long parsed = std::strtoll(number.c_str(), nullptr, 10);
    if (errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) return false;
    value = static_cast<int>(parsed);
    rest.remove_prefix(end);
    return true;
}

double textnumber(std::string_view text) {
    double value = 0.0;
    return scandouble(text, value) ? value : 0.0;
}

bool blank(std::string_view text) {
    return skipspace(text, 0) == text.size();
}

bool wholenumber(std::string_view text) {
    double unused = 0.0;
    return scandouble(text, unused) && blank(text);
}

namespace {

void appendhex(std::string& out, unsigned char c) {
    constexpr char hex[] = "0123456789ABCDEF";
    out += "\\x";
    out += hex[c >> 4];
    out += hex[c & 15];
}

}  // namespace

std::string escapedtext(std::string_view path) {
    std::string out;
    out.reserve(path.size());
    for (const char ch : path) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c == 0x7F || c == '\\') {
            appendhex(out, c);
        } else {
            out += ch;
        }
    }
    return out;
}

std::string quotedtext(std::string_view text) {
    constexpr std::size_t shown = 40;
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size() && i < shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += char(c);
        } else {
            appendhex(out, c);
        }
    }
    if (text.size() > shown) out += "...";
    return out + "\"";
}

int scannumbers(std::string_view text, std::span<double> values) {
    int count = 0;
    for (double& v : values) {
        if (!scandouble(text, v)) break;
        ++count;
    }
    return count;
}

}  // namespace datafiles
