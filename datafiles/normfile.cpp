#include "datafiles/normfile.h"

#include <charconv>
#include <cmath>

#include "datafiles/bin.h"

namespace datafiles {

namespace {

// The fields of a line cut at white space, the comment left out.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::string word;
    for (char c : line.substr(0, line.find('#'))) {
        if (c == ' ' || c == '\t' || c == '\v' || c == '\f') {
            if (!word.empty()) out.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) out.push_back(word);
    return out;
}

// The whole text as a decimal number, or none (trailing characters, no digits).
std::optional<double> wholenumber(const std::string& text) {
    double x = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, x, std::chars_format::general);
    if (ec != std::errc() || stop != end) return std::nullopt;
    return x;
}

// Why the fields cannot be an entry, or none with the entry filled.
std::optional<std::string> parse(const std::vector<std::string>& w, NormEntry& e) {
    if (w.size() != 3)
        return "expected \"<beam momentum> <plus|minus> <error>\", found " +
               std::to_string(w.size()) + " fields";
    const std::optional<double> gevc = wholenumber(w[0]);
    bool known = false;
    for (int m : momenta) known = known || (gevc && *gevc == m);
    if (!known) return "\"" + w[0] + "\" is not a beam momentum of the data (3, 5, 8 or 12)";
    e.gevc = int(*gevc);
    if (w[1] != "plus" && w[1] != "minus")
        return "\"" + w[1] + "\" is not a charge (plus or minus)";
    e.sign = w[1] == "plus" ? 0 : 1;
    if (w[2] == "free") {
        e.sigma = std::numeric_limits<double>::infinity();
        return std::nullopt;
    }
    const std::optional<double> sigma = wholenumber(w[2]);
    if (!sigma || !std::isfinite(*sigma) || !(*sigma > 0.0))
        return "\"" + w[2] + "\" is not a normalisation error (a number above 0, or free)";
    e.sigma = *sigma;
    return std::nullopt;
}

}  // namespace

NormFile readnormfile(std::FILE* file, const std::string& path) {
    NormFile f;
    int number = 0;
    while (std::optional<std::string> line = readline(file)) {
        ++number;
        const std::vector<std::string> w = words(*line);
        if (w.empty()) continue;
        NormEntry e;
        std::optional<std::string> why = parse(w, e);
        if (!why && normentry(f, e.gevc, e.sign))
            why = "the data set " + w[0] + " GeV/c " + w[1] + " is given twice";
        if (why) {
            f.entries.clear();
            f.error = path + ":" + std::to_string(number) + ": " + *why;
            return f;
        }
        f.entries.push_back(e);
    }
    return f;
}

NormFile loadnormfile(const std::string& path) {
    Problems problems;
    FilePtr file = openread(path, &problems);
    NormFile f;
    if (!file) {
        f.error = problems.empty() ? path + ": cannot be opened" : problems.front();
        return f;
    }
    f = readnormfile(file.get(), path);
    if (!readwhole(file.get(), path, &problems)) {
        f.entries.clear();
        f.error = problems.front();
    }
    return f;
}

std::optional<NormEntry> normentry(const NormFile& f, int gevc, int sign) {
    for (const NormEntry& e : f.entries)
        if (e.gevc == gevc && e.sign == sign) return e;
    return std::nullopt;
}

}  // namespace datafiles
