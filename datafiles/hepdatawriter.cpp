#include "datafiles/hepdatawriter.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <set>

#include <yaml-cpp/yaml.h>

#include "datafiles/newfolder.h"
#include "foundation/outputpath.h"

namespace datafiles {

namespace {

constexpr const char* submissionfile = "submission.yaml";
// The first line of a submission.yaml this writer made: a YAML comment, which every
// reader passes over, and by which the writer knows the folder as its own.
constexpr const char* ownline =
    "# HEPData submission written by pionfit; pionfit replaces this folder whole when it "
    "writes one here again";

// The shortest text that reads back as x, with a point in the mantissa of an exponent
// form ("2.0e-04", not "2e-04"), which YAML 1.1 readers would take for a text.
std::string number(double x) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    const std::size_t e = text.find('e');
    if (e != std::string::npos && text.find('.') == std::string::npos) text.insert(e, ".0");
    return text;
}

bool finite(const HepValue& x) {
    for (const std::optional<double>& v : {x.value, x.low, x.high, x.symerror})
        if (v && !std::isfinite(*v)) return false;
    return !x.asymerror ||
           (std::isfinite(x.asymerror->first) && std::isfinite(x.asymerror->second));
}

void header(YAML::Emitter& out, const HepVariable& v) {
    out << YAML::Key << "header" << YAML::Value << YAML::Flow << YAML::BeginMap;
    out << YAML::Key << "name" << YAML::Value << v.name;
    if (!v.units.empty()) out << YAML::Key << "units" << YAML::Value << v.units;
    out << YAML::EndMap;
}

void value(YAML::Emitter& out, const HepValue& x) {
    const bool errors = x.symerror || x.asymerror;
    if (!errors) out << YAML::Flow;
    out << YAML::BeginMap;
    if (x.value)
        out << YAML::Key << "value" << YAML::Value << number(*x.value);
    else if (!x.text.empty())
        out << YAML::Key << "value" << YAML::Value << YAML::DoubleQuoted << x.text;
    if (x.low) out << YAML::Key << "low" << YAML::Value << number(*x.low);
    if (x.high) out << YAML::Key << "high" << YAML::Value << number(*x.high);
    if (errors) {
        out << YAML::Key << "errors" << YAML::Value << YAML::BeginSeq << YAML::Flow
            << YAML::BeginMap;
        if (x.symerror) {
            out << YAML::Key << "symerror" << YAML::Value << number(*x.symerror);
        } else {
            out << YAML::Key << "asymerror" << YAML::Value << YAML::Flow << YAML::BeginMap;
            out << YAML::Key << "plus" << YAML::Value << number(x.asymerror->first);
            out << YAML::Key << "minus" << YAML::Value << number(x.asymerror->second);
            out << YAML::EndMap;
        }
        out << YAML::EndMap << YAML::EndSeq;
    }
    out << YAML::EndMap;
}

void variables(YAML::Emitter& out, const char* key, const std::vector<HepVariable>& vars) {
    out << YAML::Key << key << YAML::Value << YAML::BeginSeq;
    for (const HepVariable& v : vars) {
        out << YAML::BeginMap;
        header(out, v);
        if (!v.qualifiers.empty()) {
            out << YAML::Key << "qualifiers" << YAML::Value << YAML::BeginSeq;
            for (const HepQualifier& q : v.qualifiers) {
                out << YAML::Flow << YAML::BeginMap;
                out << YAML::Key << "name" << YAML::Value << q.name;
                out << YAML::Key << "value" << YAML::Value << q.value;
                if (!q.units.empty()) out << YAML::Key << "units" << YAML::Value << q.units;
                out << YAML::EndMap;
            }
            out << YAML::EndSeq;
        }
        out << YAML::Key << "values" << YAML::Value << YAML::BeginSeq;
        for (const HepValue& x : v.values) value(out, x);
        out << YAML::EndSeq << YAML::EndMap;
    }
    out << YAML::EndSeq;
}

std::string tabletext(const HepTable& t) {
    YAML::Emitter out;
    out << YAML::BeginMap;
    variables(out, "independent_variables", t.independent);
    variables(out, "dependent_variables", t.dependent);
    out << YAML::EndMap;
    return std::string(out.c_str()) + "\n";
}

std::string submissiontext(const HepSubmission& s) {
    YAML::Emitter out;
    out << YAML::BeginDoc << YAML::BeginMap << YAML::Key << "comment" << YAML::Value
        << YAML::Literal << s.comment << YAML::EndMap;
    for (const HepTable& t : s.tables) {
        out << YAML::BeginDoc << YAML::BeginMap;
        out << YAML::Key << "name" << YAML::Value << YAML::DoubleQuoted << t.name;
        out << YAML::Key << "description" << YAML::Value << t.description;
        out << YAML::Key << "keywords" << YAML::Value << YAML::BeginSeq;
        for (const HepKeyword& k : t.keywords) {
            out << YAML::Flow << YAML::BeginMap << YAML::Key << "name" << YAML::Value << k.name;
            out << YAML::Key << "values" << YAML::Value << YAML::Flow << k.values << YAML::EndMap;
        }
        out << YAML::EndSeq;
        out << YAML::Key << "data_file" << YAML::Value << t.file;
        out << YAML::EndMap;
    }
    return std::string(ownline) + "\n" + out.c_str() + "\n";
}

bool plainyamlname(const std::string& f) {
    if (f.size() <= 5 || f.compare(f.size() - 5, 5, ".yaml") != 0 || f == submissionfile)
        return false;
    for (char c : f)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.'))
            return false;
    return f[0] != '.';
}

}  // namespace

std::optional<std::string> hepdatacheck(const HepSubmission& s) {
    if (s.tables.empty()) return "a HEPData submission needs at least one table";
    std::set<std::string> files;
    for (const HepTable& t : s.tables) {
        const std::string which = "table \"" + t.name + "\"";
        if (t.name.empty() || t.name.size() > 64) return which + ": a name of 1 to 64 characters";
        if (!plainyamlname(t.file))
            return which + ": \"" + t.file + "\" is not a plain file name ending in .yaml";
        if (!files.insert(t.file).second) return which + ": the file " + t.file + " is named twice";
        if (t.dependent.empty()) return which + " has no dependent variable";
        const std::size_t rows = t.dependent.front().values.size();
        for (const auto* vars : {&t.independent, &t.dependent})
            for (const HepVariable& v : *vars) {
                if (v.values.size() != rows)
                    return which + ": the variable \"" + v.name + "\" has " +
                           std::to_string(v.values.size()) + " rows, not " + std::to_string(rows);
                for (const HepValue& x : v.values)
                    if (!finite(x))
                        return which + ": a number that is not finite in \"" + v.name + "\"";
            }
    }
    return std::nullopt;
}

std::vector<std::pair<std::string, std::string>> hepdatatexts(const HepSubmission& s) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const HepTable& t : s.tables) out.emplace_back(t.file, tabletext(t));
    out.emplace_back(submissionfile, submissiontext(s));
    return out;
}

std::optional<std::string> writehepdata(const std::string& dir, const HepSubmission& s,
                                        bool force) {
    if (std::optional<std::string> why = hepdatacheck(s)) return why;
    std::string resolved;
    if (std::optional<std::string> why =
            foundation::resolveoutput(dir, foundation::OutputKind::folder, resolved))
        return why;
    std::vector<FolderFile> files;
    for (auto& [file, text] : hepdatatexts(s)) files.push_back({file, std::move(text)});
    FolderOptions o;
    o.marker = submissionfile;
    o.firstline = ownline;
    o.replace = true;
    o.into = force;
    return writefolder(resolved, files, o);
}

}  // namespace datafiles
