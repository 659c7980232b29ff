// pionfit import: published tables (block tables, HEPData YAML tables and
// submissions) into one data folder that pionview and every pionfit command open
// (datafiles/dataimport.h does the work).
//
//   pionfit [--strict] import --out DIR [--force] [--assume-lost-zero]
//           [--momentum P] [--charge plus|minus] [--region las|forward]
//           [--unit U] [--probmap FILE] FILE...
//
// Warnings and notes go to standard error, one a line with their file and line; the
// summary line (rows kept, skipped, flagged) to standard output whenever the rows
// were read, so that a refused import still says what it read. A folder that cannot
// be written, bad input, or any warning under --strict is a Failure, with nothing
// written.
#include <charconv>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "datafiles/dataimport.h"
#include "datafiles/foldernames.h"
#include "datafiles/importoptions.h"
#include "datafiles/unittext.h"
#include "foundation/commandline.h"
#include "foundation/places.h"
#include "pionfit/command.h"
#include "pionfit/console.h"
#include "pionfit/failure.h"
#include "pvversion.h"

namespace pionfit {

namespace {

namespace fs = std::filesystem;

// Where the probability map is looked for when --probmap does not name one: in the
// installation's shared folder, then in the sample folder of a build tree (whose
// pionfit lies in build/pionfit/, the sample in build/sample/).
std::vector<std::string> probmapcandidates() {
    const std::string program = foundation::programfolder();
    if (program.empty()) return {};
    return {
        (fs::path(program) / pv::sharefrombin / datafiles::probmapfile).lexically_normal().string(),
        (fs::path(program) / ".." / "sample" / datafiles::probmapfile).lexically_normal().string()};
}

int runimport(const Common& common, datafiles::ImportOptions o) {
    o.strict = common.strict;
    const datafiles::ImportRequest q =
        datafiles::importrequest(o, probmapcandidates(), pv::version);

    const datafiles::ImportOutcome r = datafiles::runimport(q);
    for (const std::string& text : r.notes) note(text);
    for (const std::string& text : r.warnings) warn(text);
    Output out;
    if (r.checked)
        out.put((r.status == 0 ? o.out : std::string("nothing written")) + ": " +
                datafiles::summarytext(r.counts) + "\n");
    if (r.status != 0) fail(r.error);
    out.check();
    note("probability map copied from " + r.probmap);
    return 0;
}

}  // namespace

Command addimport(CLI::App& app, const Common& common) {
    auto q = std::make_shared<datafiles::ImportOptions>();
    CLI::App* cmd = addsubcommand(
        app, "import", "write a data folder from published tables (.dat, HEPData .yaml)");
    foundation::outputname(
        cmd->add_option("--out", q->out, "the data folder to write")->required()->type_name("DIR"));
    cmd->add_flag("--force", q->force, "replace DIR when an earlier import wrote it");
    cmd->add_flag("--assume-lost-zero", q->assumelostzero,
                  "divide the errors that look ten times too large by ten (listed in IMPORT.txt)");
    // Any number is taken here and a momentum without a data set is refused by the
    // import with the tables it read; a word is refused at once.
    cmd->add_option("--momentum", q->momentum,
                    "beam momentum of every table, GeV/c (3, 5, 8 or 12)")
        ->type_name("3|5|8|12")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                double x = 0;
                const char* end = text.data() + text.size();
                const std::from_chars_result r = std::from_chars(text.data(), end, x);
                return r.ec == std::errc() && r.ptr == end
                           ? std::string()
                           : "expected one of 3, 5, 8, 12, not \"" + text + "\"";
            },
            "", "number"));
    foundation::oneof(cmd->add_option("--charge", q->charge, "pion charge of every table"),
                      {"plus", "minus"});
    foundation::oneof(cmd->add_option("--region", q->region,
                                      "spectrometer of every table: las, the large-angle one"),
                      {"las", "forward"});
    cmd->add_option(
           "--unit", q->unit,
           "cross-section unit of every table: b, mb, ub or nb, per GeV/c, optionally /rad or /sr")
        ->type_name("UNIT")
        ->check([](const std::string& text) {
            return datafiles::parseunitoption(text)
                       ? std::string()
                       : "not a unit: give b, mb, ub or nb, optionally /rad or /sr";
        });
    cmd->add_option("--probmap", q->probmap,
                    "the probability map to copy (default: the installed one)")
        ->type_name("FILE");
    cmd->add_option("FILE", q->files,
                    "block tables (.dat), HEPData tables or submission.yaml (.yaml)")
        ->required();
    return {cmd, [&common, q] { return runimport(common, *q); }};
}

}  // namespace pionfit
