#include "datafiles/blocktable.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "datafiles/textio.h"

namespace datafiles {

namespace {

// What the file name says; each part unset when the name does not give it.
struct NameParts {
    std::string beam, target;
    std::optional<double> momentum;
    std::optional<int> sign;
    std::optional<Region> region;
};

std::string lowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

std::vector<std::string_view> cut(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string_view::npos;
         start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

// A decimal number that is the whole text (white space around it allowed).
std::optional<double> wholenumber(std::string_view text) {
    double value = 0.0;
    if (!scandouble(text, value)) return std::nullopt;
    for (char c : text)
        if (c != ' ' && c != '\t') return std::nullopt;
    return value;
}

NameParts parsename(const std::string& file) {
    NameParts name;
    std::string_view base = file;
    if (const std::size_t slash = base.rfind('/'); slash != std::string_view::npos)
        base.remove_prefix(slash + 1);
    if (lowercased(base).ends_with(".dat")) base.remove_suffix(4);
    const std::vector<std::string_view> parts = cut(base, '_');
    if (parts.size() != 5) return name;
    const std::string gev = lowercased(parts[2]), charge = lowercased(parts[3]),
                      region = lowercased(parts[4]);
    if (gev.ends_with("gev"))
        name.momentum = wholenumber(std::string_view(gev).substr(0, gev.size() - 3));
    if (charge == "piplus") name.sign = 0;
    if (charge == "piminus") name.sign = 1;
    if (region == "la") name.region = Region::las;
    if (region == "fw") name.region = Region::forward;
    if (name.momentum && name.sign && name.region && !parts[0].empty() && !parts[1].empty()) {
        name.beam = parts[0];
        name.target = parts[1];
    } else {
        name = NameParts{};  // half a match is no match: nothing of the name is used
    }
    return name;
}

// The line for a message: at most 60 bytes, anything but printable ASCII as "?".
std::string quoted(std::string_view line) {
    std::string out;
    for (char c : line.substr(0, 60)) out += (c >= ' ' && c <= '~') ? c : '?';
    if (line.size() > 60) out += "...";
    return out;
}

// Thrown inside the reader only; parseblocktable turns it into TableRead::error.
struct Failure {
    std::string message;
};

class Reader {
  public:
    Reader(std::string_view text, std::string file) : rest_(text), file_(std::move(file)) {}

    // The next line that is not blank, its number in line(); nothing at the end.
    std::optional<std::string_view> next() {
        while (!rest_.empty()) {
            const std::size_t end = rest_.find('\n');
            std::string_view line = rest_.substr(0, end);
            rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
            ++line_;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (line.find_first_not_of(" \t") != std::string_view::npos) return line;
        }
        return std::nullopt;
    }

    int line() const { return line_; }
    SourcePlace place() const { return {file_, line_, 0, {}}; }

    [[noreturn]] void fail(const std::string& what) const {
        throw Failure{placetext(place()) + ": " + what};
    }

    // Exactly count finite numbers and nothing else on the line.
    std::vector<double> numbers(std::string_view line, std::size_t count, const char* what) const {
        std::vector<double> values;
        std::string_view rest = line;
        double v = 0.0;
        while (scandouble(rest, v)) {
            if (!std::isfinite(v)) fail("a number beyond the range of a double");
            values.push_back(v);
        }
        if (values.size() != count || rest.find_first_not_of(" \t") != std::string_view::npos)
            fail(std::string("expected ") + what + ", found \"" + quoted(line) + "\"");
        return values;
    }

  private:
    std::string_view rest_;
    std::string file_;
    int line_ = 0;
};

// The whole file's rows in one set; the name's parts put together with the overrides.
ImportSet makeset(const std::string& file, const NameParts& name, const ImportOverrides& o) {
    ImportSet set;
    set.origin = file;
    set.beam = name.beam;
    set.target = name.target;
    const std::optional<double> momentum = o.momentum ? o.momentum : name.momentum;
    const std::optional<int> sign = o.sign ? o.sign : name.sign;
    const std::optional<Region> region = o.region ? o.region : name.region;
    if (!momentum || !sign || !region)
        throw Failure{
            file +
            ": the name does not follow <beam>_<Target>_<P>GeV_<piplus|piminus>_<LA|FW>.dat; give "
            "--momentum, --charge and --region"};
    const std::optional<int> gevc = foldermomentum(*momentum);
    if (!gevc) throw Failure{file + ": " + momentumrefusal(*momentum)};
    set.gevc = *gevc;
    set.sign = *sign;
    set.region = *region;
    XsUnit own;
    own.persr = *region == Region::forward;
    own.text = own.persr ? "b/(GeV/c sr)" : "b/(GeV/c rad)";
    set.unit = withoverride(own, o);
    return set;
}

}  // namespace

TableRead parseblocktable(std::string_view text, const std::string& file,
                          const ImportOverrides& overrides) {
    TableRead out;
    try {
        ImportSet set = makeset(file, parsename(file), overrides);
        Reader in(text, file);
        while (const std::optional<std::string_view> header = in.next()) {
            const std::vector<double> angles =
                in.numbers(*header, 2, "the angle bin \"thlow thhigh\" (rad)");
            if (!(angles[0] >= 0.0 && angles[0] < angles[1] && angles[1] <= std::numbers::pi))
                in.fail("the angle bin must satisfy 0 <= thlow < thhigh <= pi (rad)");
            if (set.region == Region::las && !lasrowof(angles[0], angles[1]))
                in.fail("large-angle block: " + lasrowrefusal(angles[0], angles[1]));
            const int headerline = in.line();
            const std::optional<std::string_view> countline = in.next();
            if (!countline)
                in.fail("the file ends where the row count of the block of line " +
                        std::to_string(headerline) + " should be");
            std::string_view countrest = *countline;
            int count = 0;
            if (!scanint(countrest, count) || count < 0 ||
                countrest.find_first_not_of(" \t") != std::string_view::npos)
                in.fail("expected the number of rows of the block, a whole number >= 0");
            for (int i = 0; i < count; ++i) {
                const std::optional<std::string_view> line = in.next();
                if (!line)
                    in.fail("the file ends after " + std::to_string(i) + " of the " +
                            std::to_string(count) + " rows the block of line " +
                            std::to_string(headerline) + " announces");
                const std::vector<double> v =
                    in.numbers(*line, 4, "a row \"pmin pmax value error\"");
                if (!(v[0] >= 0.0 && v[0] < v[1]))
                    in.fail("the momentum bin must satisfy 0 <= pmin < pmax (GeV/c)");
                ImportRow row;
                row.pmin = v[0];
                row.pmax = v[1];
                row.thmin = angles[0];
                row.thmax = angles[1];
                row.value = v[2];
                row.error = v[3];
                row.place = in.place();
                set.rows.push_back(std::move(row));
                ++out.rowsread;
            }
        }
        out.sets.push_back(std::move(set));
    } catch (const Failure& failure) {
        TableRead failed;
        failed.error = failure.message;
        return failed;
    }
    return out;
}

}  // namespace datafiles
