#include "pionfit/import.h"

#include <cstdio>
#include <filesystem>

#include "datafiles/dataimport.h"
#include "datafiles/foldernames.h"
#include "datafiles/numbertext.h"
#include "datafiles/unittext.h"
#include "foundation/places.h"
#include "pvversion.h"

namespace pionfit {

namespace {

namespace fs = std::filesystem;

// Where the probability map is looked for when --probmap does not name one: in
// the installation's shared folder, then in the sample folder of a build tree
// (whose pionfit lies in build/pionfit/, the sample in build/sample/).
std::vector<std::string> probmapcandidates() {
    const std::string program = foundation::programfolder();
    if (program.empty()) return {};
    return {
        (fs::path(program) / pv::sharefrombin / datafiles::probmapfile).lexically_normal().string(),
        (fs::path(program) / ".." / "sample" / datafiles::probmapfile).lexically_normal().string()};
}

// The options as given, for the record.
std::string optionstext(const ImportOptions& o) {
    std::string text;
    const auto add = [&](const std::string& option) { text += (text.empty() ? "" : " ") + option; };
    if (o.force) add("--force");
    if (o.strict) add("--strict");
    if (o.assumelostzero) add("--assume-lost-zero");
    if (o.momentum) add("--momentum " + datafiles::shortesttext(*o.momentum));
    if (!o.charge.empty()) add("--charge " + o.charge);
    if (!o.region.empty()) add("--region " + o.region);
    if (!o.unit.empty()) add("--unit " + o.unit);
    if (!o.probmap.empty()) add("--probmap " + o.probmap);
    return text;
}

}  // namespace

CLI::App* addimportcommand(CLI::App& app, ImportOptions& o) {
    CLI::App* cmd = app.add_subcommand(
        "import", "write a data folder from published tables (.dat, HEPData .yaml)");
    cmd->add_option("--out", o.out, "the data folder to write")->required()->type_name("DIR");
    cmd->add_flag("--force", o.force, "replace DIR when an earlier import wrote it");
    cmd->add_flag("--strict", o.strict, "every warning is an error: nothing is written");
    cmd->add_flag("--assume-lost-zero", o.assumelostzero,
                  "divide the errors that look ten times too large by ten (listed in IMPORT.txt)");
    cmd->add_option("--momentum", o.momentum,
                    "beam momentum of every table, GeV/c (3, 5, 8 or 12)");
    cmd->add_option("--charge", o.charge, "pion charge of every table")
        ->check(CLI::IsMember({"plus", "minus"}));
    cmd->add_option("--region", o.region, "spectrometer of every table")
        ->check(CLI::IsMember({"las", "forward"}));
    cmd->add_option(
           "--unit", o.unit,
           "cross-section unit of every table: b, mb, ub or nb, per GeV/c, optionally /rad or /sr")
        ->check([](const std::string& text) {
            return datafiles::parseunitoption(text)
                       ? std::string()
                       : "not a unit: give b, mb, ub or nb, optionally /rad or /sr";
        });
    cmd->add_option("--probmap", o.probmap,
                    "the probability map to copy (default: the installed one)")
        ->type_name("FILE");
    cmd->add_option("FILE", o.files,
                    "block tables (.dat), HEPData tables or submission.yaml (.yaml)")
        ->required();
    return cmd;
}

int runimportcommand(const ImportOptions& o) {
    datafiles::ImportRequest q;
    q.inputs = o.files;
    q.out = o.out;
    q.replace = o.force;
    q.strict = o.strict;
    q.assumelostzero = o.assumelostzero;
    q.overrides.momentum = o.momentum;
    if (!o.charge.empty()) q.overrides.sign = o.charge == "plus" ? 0 : 1;
    if (!o.region.empty())
        q.overrides.region =
            o.region == "las" ? datafiles::Region::las : datafiles::Region::forward;
    if (!o.unit.empty()) q.overrides.unit = datafiles::parseunitoption(o.unit);
    q.probmaps = o.probmap.empty() ? probmapcandidates() : std::vector<std::string>{o.probmap};
    q.version = pv::version;
    q.options = optionstext(o);

    const datafiles::ImportOutcome r = datafiles::runimport(q);
    for (const std::string& note : r.notes)
        std::fprintf(stderr, "pionfit: note: %s\n", note.c_str());
    for (const std::string& warning : r.warnings)
        std::fprintf(stderr, "pionfit: warning: %s\n", warning.c_str());
    if (r.checked) {
        std::printf("%s: %s\n", r.status == 0 ? o.out.c_str() : "nothing written",
                    datafiles::summarytext(r.counts).c_str());
        std::fflush(stdout);
    }
    if (r.status != 0) {
        std::fprintf(stderr, "pionfit: %s\n", r.error.c_str());
        return 1;
    }
    std::fprintf(stderr, "pionfit: note: probability map copied from %s\n", r.probmap.c_str());
    return 0;
}

}  // namespace pionfit
