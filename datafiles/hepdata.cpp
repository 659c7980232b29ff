#include "datafiles/hepdata.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <sstream>
#include <tuple>

#include "datafiles/textio.h"
#include "datafiles/unittext.h"
#include "datafiles/yamltree.h"

namespace datafiles {

namespace {

// Thrown inside the reader only; parseyaml turns it into TableRead::error. A
// skip is a table of a submission that holds no cross-section.
struct Failure {
    SourcePlace place;
    std::string what;
    bool skip = false;
};

std::string uppercased(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// A node with the path that leads to it from the document, for messages.
struct At {
    YamlNode node;
    std::string path;
};

class Table {
  public:
    Table(std::string file, const ImportOverrides& o, bool listed)
        : file_(std::move(file)), o_(o), listed_(listed) {}

    SourcePlace place(const At& at) const { return {file_, at.node.line() + 1, 0, at.path}; }
    [[noreturn]] void fail(const At& at, const std::string& what) const {
        throw Failure{place(at), what};
    }

    // The value of a key of a map; nothing when the node is no map or lacks the key.
    std::optional<At> child(const At& map, const char* key) const {
        if (!map.node.IsMap()) return std::nullopt;
        for (std::size_t i = 0; i + 1 < map.node.entries(); i += 2) {
            const YamlNode name = map.node.entry(i);
            if (name.IsScalar() && name.Scalar() == key)
                return At{map.node.entry(i + 1), map.path + (map.path.empty() ? "" : ".") + key};
        }
        return std::nullopt;
    }
    At need(const At& map, const char* key) const {
        if (!map.node.IsMap()) fail(map, "expected a map with \"" + std::string(key) + "\"");
        std::optional<At> value = child(map, key);
        if (!value) fail(map, std::string("no \"") + key + "\"");
        return *value;
    }
    std::vector<At> items(const At& list) const {
        if (!list.node.IsSequence()) fail(list, "expected a list");
        std::vector<At> out;
        out.reserve(list.node.entries());
        for (std::size_t i = 0; i < list.node.entries(); ++i)
            out.push_back({list.node.entry(i), list.path + "[" + std::to_string(i) + "]"});
        return out;
    }
    std::string text(const At& at) const {
        if (!at.node.IsScalar()) fail(at, "expected a single value");
        return std::string(at.node.Scalar());
    }
    std::optional<std::string> optionaltext(const At& map, const char* key) const {
        std::optional<At> value = child(map, key);
        if (!value || value->node.IsNull()) return std::nullopt;
        return text(*value);
    }

    // A finite decimal number that is the whole scalar.
    double number(const At& at, std::string_view written) const {
        std::string_view rest = written;
        double v = 0.0;
        if (!scandouble(rest, v) || rest.find_first_not_of(" \t") != std::string_view::npos)
            fail(at, "expected a number, found \"" + escapedtext(written.substr(0, 60)) + "\"");
        if (!std::isfinite(v)) fail(at, "a number beyond the range of a double");
        return v;
    }
    double number(const At& at) const { return number(at, text(at)); }

    // A {low, high} bin times the unit's factor.
    std::pair<double, double> bin(const At& at, double factor) const {
        return {number(need(at, "low")) * factor, number(need(at, "high")) * factor};
    }

    std::vector<ImportSet> read(const YamlNode& root, TableRead& out);
    PlainTable plain(const YamlNode& root) const;

  private:
    struct Variables {
        std::vector<std::pair<double, double>> p;      // GeV/c
        std::vector<std::pair<double, double>> theta;  // rad; empty without an angle variable
    };
    Variables independent(const At& root) const;
    ImportSet dependent(const At& variable, const Variables& vars, TableRead& out) const;
    // The size of one error source; asymmetric and negative (a symerror written
    // below zero) are set when the source is one.
    double errorsize(const At& error, double value, bool& asymmetric, bool& negative) const;

    std::string file_;
    const ImportOverrides& o_;
    bool listed_;
};

Table::Variables Table::independent(const At& root) const {
    Variables vars;
    bool havep = false, havetheta = false;
    for (const At& variable : items(need(root, "independent_variables"))) {
        const At header = need(variable, "header");
        const std::string name = optionaltext(header, "name").value_or("");
        const std::optional<std::string> units = optionaltext(header, "units");
        const std::optional<double> pfactor = units ? momentumfactor(*units) : std::nullopt;
        const std::optional<double> afactor = units ? anglefactor(*units) : std::nullopt;
        const std::string upper = uppercased(trimmed(name));
        std::vector<std::pair<double, double>>* target = nullptr;
        double factor = 1.0;
        if (pfactor) {
            if (upper.starts_with("PT") || upper.starts_with("P_T") || upper.starts_with("P_{T}"))
                fail(header,
                     "\"" + escapedtext(name) +
                         "\" is a transverse momentum; the data folder holds bins in p and theta");
            if (havep) fail(header, "a second momentum variable (\"" + escapedtext(name) + "\")");
            havep = true;
            target = &vars.p;
            factor = *pfactor;
        } else if (afactor) {
            if (havetheta) fail(header, "a second angle variable (\"" + escapedtext(name) + "\")");
            havetheta = true;
            target = &vars.theta;
            factor = *afactor;
        } else {
            fail(header, "the variable \"" + escapedtext(name) + "\" (units \"" +
                             escapedtext(units.value_or("")) +
                             "\") is neither the pion momentum (GEV/C) nor the polar angle (RAD, "
                             "MRAD, DEG)");
        }
        for (const At& value : items(need(variable, "values"))) {
            const auto [low, high] = bin(value, factor);
            if (!(low >= 0.0 && low < high)) fail(value, "the bin must satisfy 0 <= low < high");
            if (target == &vars.theta && high > std::numbers::pi)
                fail(value, "an angle above pi rad");
            target->push_back({low, high});
        }
    }
    if (!havep) fail(root, "no pion momentum among the independent variables (units GEV/C)");
    if (havetheta && vars.theta.size() != vars.p.size())
        fail(root, "the angle variable has " + std::to_string(vars.theta.size()) +
                       " values, the momentum " + std::to_string(vars.p.size()));
    return vars;
}

double Table::errorsize(const At& error, double value, bool& asymmetric, bool& negative) const {
    // "12%" is 12 percent of the value; the sign as written, for the caller to judge.
    const auto signedsize = [&](const At& at) -> std::optional<double> {
        const std::string written = trimmed(text(at));
        if (written.empty()) return std::nullopt;
        if (written.back() == '%')
            return number(at, std::string_view(written).substr(0, written.size() - 1)) *
                   std::fabs(value) / 100.0;
        return number(at, written);
    };
    // The side of an asymerror below the value is written negative by convention.
    const auto size = [&](const At& at) -> std::optional<double> {
        const std::optional<double> e = signedsize(at);
        return e ? std::optional<double>(std::fabs(*e)) : std::nullopt;
    };
    if (std::optional<At> sym = child(error, "symerror")) {
        const std::optional<double> e = signedsize(*sym);
        if (!e) fail(*sym, "an empty symerror");
        if (*e < 0.0) negative = true;
        return std::fabs(*e);
    }
    if (std::optional<At> asym = child(error, "asymerror")) {
        const std::optional<double> plus = size(need(*asym, "plus")),
                                    minus = size(need(*asym, "minus"));
        if (!plus && !minus) fail(*asym, "an asymerror with neither side");
        if (!plus || !minus) return plus ? *plus : *minus;
        if (*plus != *minus) asymmetric = true;
        return 0.5 * (*plus + *minus);
    }
    fail(error, "an error needs \"symerror\" or \"asymerror\"");
}

// Reads "<beam> <target> --> PI+ X" into the set.
void readreaction(const Table& t, const At& at, const std::string& reaction, ImportSet& set,
                  std::optional<int>& sign) {
    std::vector<std::string> words;
    std::string word;
    for (char c : reaction + " ") {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) words.push_back(uppercased(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (words.size() < 4 || words[2] != "-->" || (words[3] != "PI+" && words[3] != "PI-"))
        t.fail(at, "cannot read the reaction \"" + escapedtext(reaction) +
                       "\" as \"<beam> <target> --> PI+ X\" (or PI-)");
    // Both go into messages and IMPORT.txt.
    set.beam = words[0] == "P" ? "proton" : escapedtext(words[0]);
    set.target = escapedtext(words[1]);
    for (std::size_t i = 1; i < set.target.size(); ++i)
        if (set.target[i] >= 'A' && set.target[i] <= 'Z')
            set.target[i] = char(set.target[i] - 'A' + 'a');
    sign = words[3] == "PI+" ? 0 : 1;
}

// "0.35-0.55" or "0.35 TO 0.55".
std::pair<double, double> readrange(const Table& t, const At& at, const std::string& written,
                                    double factor) {
    std::string_view rest = written;
    double low = 0.0, high = 0.0;
    bool ok = scandouble(rest, low);
    if (ok) {
        rest.remove_prefix(std::min(rest.size(), rest.find_first_not_of(" \t")));
        if (rest.starts_with("-")) {
            rest.remove_prefix(1);
        } else if (uppercased(rest.substr(0, 2)) == "TO") {
            rest.remove_prefix(2);
        } else {
            ok = false;
        }
    }
    ok = ok && scandouble(rest, high) && rest.find_first_not_of(" \t") == std::string_view::npos;
    if (!ok)
        t.fail(at, "cannot read the angle range \"" + escapedtext(written) +
                       "\" (write 0.35-0.55 or 0.35 TO 0.55)");
    return {low * factor, high * factor};
}

ImportSet Table::dependent(const At& variable, const Variables& vars, TableRead& out) const {
    ImportSet set;
    set.origin = file_ + ": " + variable.path;
    const At header = need(variable, "header");
    const std::string unitstext = optionaltext(header, "units").value_or("");
    std::optional<XsUnit> own = parsexsunit(unitstext);
    if (!own && o_.unit && o_.unit->persr) own = XsUnit{};  // the option says everything
    if (!own) {
        const std::string what =
            "the units \"" + escapedtext(unitstext) +
            "\" are not a cross-section per GeV/c per sr or rad (like B/(GEV/C*SR))";
        if (listed_) throw Failure{place(header), what + "; table not imported", true};
        fail(header, what + "; --unit with /rad or /sr names one");
    }
    set.unit = withoverride(*own, o_);

    std::optional<double> momentum;
    std::optional<int> sign;
    std::optional<std::pair<double, double>> theta;
    std::string unused;
    if (std::optional<At> qualifiers = child(variable, "qualifiers")) {
        for (const At& q : items(*qualifiers)) {
            const std::string name = uppercased(trimmed(text(need(q, "name"))));
            const std::optional<std::string> units = optionaltext(q, "units");
            const At value = need(q, "value");
            if (name == "RE") {
                readreaction(*this, value, text(value), set, sign);
            } else if (name == "PLAB" || name == "P") {
                double factor = 1.0;
                if (units) {
                    const std::optional<double> f = momentumfactor(*units);
                    if (!f)
                        fail(q, "the beam momentum's units \"" + escapedtext(*units) +
                                    "\" are no momentum unit");
                    factor = *f;
                } else {
                    out.notes.push_back(
                        {place(q), "the beam momentum has no units: read as GeV/c"});
                }
                momentum = number(value) * factor;
            } else if (name == "THETA") {
                const std::optional<double> f = units ? anglefactor(*units) : std::nullopt;
                if (!f) fail(q, "the THETA qualifier needs units RAD, MRAD or DEG");
                theta = readrange(*this, value, text(value), *f);
            } else {
                unused += (unused.empty() ? "" : ", ") + escapedtext(name);
            }
        }
    }
    if (!unused.empty()) out.notes.push_back({place(variable), "qualifiers not used: " + unused});
    if (o_.momentum) momentum = o_.momentum;
    if (o_.sign) sign = o_.sign;
    if (!momentum) fail(variable, "no beam momentum: no PLAB (or P) qualifier; give --momentum");
    if (!sign)
        fail(variable, "no pion charge: no RE qualifier (\"P TA --> PI+ X\"); give --charge");
    const std::optional<int> gevc = foldermomentum(*momentum);
    if (!gevc) fail(variable, momentumrefusal(*momentum));
    set.gevc = *gevc;
    set.sign = *sign;
    if (theta && !vars.theta.empty())
        fail(variable, "both an angle variable and a THETA qualifier");
    if (!theta && vars.theta.empty())
        fail(variable, "no polar angle: neither an angle variable nor a THETA qualifier");
    if (theta &&
        !(theta->first >= 0.0 && theta->first < theta->second && theta->second <= std::numbers::pi))
        fail(variable, "the THETA range must satisfy 0 <= low < high <= pi (rad)");

    const std::vector<At> values = items(need(variable, "values"));
    if (values.size() != vars.p.size())
        fail(variable, "has " + std::to_string(values.size()) + " values, the momentum variable " +
                           std::to_string(vars.p.size()));
    int sources = 0, asymmetricrows = 0, negativerows = 0;
    std::optional<SourcePlace> firstasymmetric, firstnegative;
    for (std::size_t k = 0; k < values.size(); ++k) {
        const At& entry = values[k];
        ++out.rowsread;
        const std::optional<At> value = child(entry, "value");
        const std::string written =
            value && !value->node.IsNull() ? trimmed(text(*value)) : std::string();
        if (written.empty() || written == "-") {
            ++out.missingvalue;
            out.warnings.push_back(
                {place(entry), "no value (a bin without a measurement); skipped"});
            continue;
        }
        ImportRow row;
        std::tie(row.pmin, row.pmax) = vars.p[k];
        std::tie(row.thmin, row.thmax) = theta ? *theta : vars.theta[k];
        row.value = number(*value, written);
        double sum = 0.0;
        bool asymmetric = false, negative = false;
        if (std::optional<At> errors = child(entry, "errors")) {
            const std::vector<At> list = items(*errors);
            sources = std::max(sources, int(list.size()));
            for (const At& error : list)
                sum += std::pow(errorsize(error, row.value, asymmetric, negative), 2);
        }
        row.error = std::sqrt(sum);
        row.place = place(entry);
        if (asymmetric) {
            ++asymmetricrows;
            if (!firstasymmetric) firstasymmetric = row.place;
        }
        if (negative) {
            ++negativerows;
            if (!firstnegative) firstnegative = row.place;
        }
        set.rows.push_back(std::move(row));
    }
    if (sources > 1)
        out.notes.push_back({place(variable), "up to " + std::to_string(sources) +
                                                  " error sources per row, added in quadrature"});
    if (asymmetricrows > 0)
        out.warnings.push_back(
            {*firstasymmetric, std::to_string(asymmetricrows) + " row" +
                                   (asymmetricrows > 1 ? "s" : "") +
                                   " with asymmetric errors (this is the first), each "
                                   "symmetrised as the mean of plus and minus"});
    if (negativerows > 0)
        out.warnings.push_back({*firstnegative, std::to_string(negativerows) + " row" +
                                                    (negativerows > 1 ? "s" : "") +
                                                    " with a negative symerror (this is the "
                                                    "first), each taken as its size, without "
                                                    "the sign"});

    bool allrows = true;
    for (const ImportRow& row : set.rows)
        allrows = allrows && lasrowof(row.thmin, row.thmax).has_value();
    set.region = o_.region                      ? *o_.region
                 : allrows && !set.rows.empty() ? Region::las
                                                : Region::forward;
    if (set.region == Region::las)
        for (const ImportRow& row : set.rows)
            if (!lasrowof(row.thmin, row.thmax))
                throw Failure{row.place, "--region las: " + lasrowrefusal(row.thmin, row.thmax)};
    return set;
}

std::vector<ImportSet> Table::read(const YamlNode& document, TableRead& out) {
    const At root{document, ""};
    const Variables vars = independent(root);
    std::vector<ImportSet> sets;
    for (const At& variable : items(need(root, "dependent_variables")))
        sets.push_back(dependent(variable, vars, out));
    return sets;
}

PlainTable Table::plain(const YamlNode& document) const {
    const At root{document, ""};
    PlainTable out;
    std::optional<std::size_t> rows;  // the first variable's count
    const auto header = [&](const At& variable, PlainVariable& v) {
        const At h = need(variable, "header");
        v.name = optionaltext(h, "name").value_or("");
        v.units = optionaltext(h, "units").value_or("");
    };
    const auto count = [&](const At& at, std::size_t n) {
        if (!rows) rows = n;
        if (n != *rows)
            fail(at, std::to_string(n) + " values where the first variable has " +
                         std::to_string(*rows));
    };
    for (const At& variable : items(need(root, "independent_variables"))) {
        PlainVariable& v = out.independent.emplace_back();
        header(variable, v);
        const At values = need(variable, "values");
        for (const At& value : items(values)) {
            if (child(value, "low") || child(value, "high")) {
                const auto [low, high] = bin(value, 1.0);
                v.low.push_back(low);
                v.high.push_back(high);
                v.values.push_back(NAN);
            } else {
                v.low.push_back(NAN);
                v.high.push_back(NAN);
                v.values.push_back(number(need(value, "value")));
            }
        }
        count(values, v.values.size());
    }
    if (out.independent.empty()) fail(root, "no independent variable");
    for (const At& variable : items(need(root, "dependent_variables"))) {
        PlainVariable& v = out.dependent.emplace_back();
        header(variable, v);
        if (std::optional<At> qualifiers = child(variable, "qualifiers"))
            for (const At& q : items(*qualifiers))
                v.qualifiers.push_back(
                    {optionaltext(q, "name").value_or(""), optionaltext(q, "value").value_or("")});
        const At values = need(variable, "values");
        for (const At& value : items(values)) {
            const double x = number(need(value, "value"));
            double sum = 0.0;
            if (std::optional<At> errors = child(value, "errors"))
                for (const At& e : items(*errors)) {
                    bool negative = false;  // a plain table has no place for warnings
                    const double size = errorsize(e, x, v.asymmetric, negative);
                    sum += size * size;
                }
            v.values.push_back(x);
            v.errors.push_back(std::sqrt(sum));
        }
        count(values, v.values.size());
    }
    return out;
}

// "file:line:column: not readable as YAML: what" for a stream the parser refused.
std::string unreadable(const std::string& file, const YamlStream::Error& e) {
    std::string where = file;
    if (e.line >= 0) {
        where += ':';
        where += std::to_string(e.line + 1);
        where += ':';
        where += std::to_string(e.column + 1);
    }
    return where + ": not readable as YAML: " + e.what;
}

}  // namespace

YamlRead parseyaml(std::string_view text, const std::string& file, const ImportOverrides& overrides,
                   bool listed) {
    YamlRead out;
    const YamlStream stream = readyaml(text);
    if (stream.error) {
        out.table.error = unreadable(file, *stream.error);
        return out;
    }
    const std::vector<YamlNode>& docs = stream.documents;
    try {
        Table table(file, overrides, listed);
        for (const YamlNode& document : docs) {
            if (std::optional<At> datafile = table.child(At{document, ""}, "data_file")) {
                if (!datafile->node.IsScalar() || datafile->node.Scalar().empty())
                    table.fail(At{document, ""}, "data_file names no file");
                out.submission = true;
                out.tables.push_back(table.text(*datafile));
            }
        }
        if (out.submission) return out;
        if (docs.size() != 1 || !table.child(At{docs[0], ""}, "dependent_variables"))
            throw Failure{{file, 0, 0, {}},
                          "neither a HEPData table (independent_variables, dependent_variables "
                          "in one document) nor a submission.yaml (documents with data_file)"};
        out.table.sets = table.read(docs[0], out.table);
    } catch (const Failure& failure) {
        // A submission with a bad entry lists no tables: its error is all it gives.
        out = YamlRead{};
        if (failure.skip) {
            out.table.warnings.push_back({failure.place, failure.what});
        } else {
            out.table.error = placetext(failure.place) + ": " + failure.what;
        }
    }
    return out;
}

PlainTable parseplaintable(std::string_view text, const std::string& file) {
    const YamlStream stream = readyaml(text);
    if (stream.error) {
        PlainTable out;
        out.error = unreadable(file, *stream.error);
        return out;
    }
    const std::vector<YamlNode>& docs = stream.documents;
    try {
        if (docs.size() != 1) throw Failure{{file, 0, 0, {}}, "expected one YAML document"};
        const ImportOverrides none;
        return Table(file, none, false).plain(docs[0]);
    } catch (const Failure& failure) {
        PlainTable out;
        out.error = placetext(failure.place) + ": " + failure.what;
        return out;
    }
}

}  // namespace datafiles
