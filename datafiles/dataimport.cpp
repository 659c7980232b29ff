#include "datafiles/dataimport.h"

#include <filesystem>
#include <optional>

#include "datafiles/blocktable.h"
#include "datafiles/hepdata.h"
#include "datafiles/importchecks.h"
#include "datafiles/importfolder.h"
#include "datafiles/newfolder.h"
#include "datafiles/sha256.h"
#include "datafiles/textio.h"
#include "foundation/inputfile.h"
#include "foundation/outputpath.h"

namespace datafiles {

namespace fs = std::filesystem;

namespace {

std::string lowercased(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return text;
}

// An element symbol written as one: "TA" and "ta" are "Ta".
std::string symbol(std::string text) {
    text = lowercased(std::move(text));
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = char(text[0] - 'a' + 'A');
    return text;
}

struct Failure {
    std::string message;
};

// The whole file as text, read as every reader reads: nothing but a regular file
// of sane size.
std::string readbytes(const std::string& path) {
    foundation::InputBytes in = foundation::readinput(path, textfilelimit);
    if (!in.bytes) throw Failure{in.problem};
    return std::string(in.bytes->begin(), in.bytes->end());
}

class Importer {
  public:
    explicit Importer(const ImportRequest& request) : q_(request) {}

    void readinput(const std::string& path, bool listed);
    void checktargets();
    ImportRecord& record() { return record_; }
    std::vector<ImportSet>& sets() { return sets_; }
    TableRead& messages() { return messages_; }

  private:
    void take(TableRead read, InputRecord& input);

    const ImportRequest& q_;
    ImportRecord record_;
    std::vector<ImportSet> sets_;
    TableRead messages_;  // the readers' warnings and notes, and their counts
};

void Importer::take(TableRead read, InputRecord& input) {
    if (read.error) throw Failure{*read.error};
    input.gave = std::to_string(read.rowsread) + (read.rowsread == 1 ? " row, " : " rows, ") +
                 std::to_string(read.sets.size()) +
                 (read.sets.size() == 1 ? " data set" : " data sets");
    messages_.rowsread += read.rowsread;
    messages_.missingvalue += read.missingvalue;
    messages_.warnings.insert(messages_.warnings.end(), read.warnings.begin(), read.warnings.end());
    messages_.notes.insert(messages_.notes.end(), read.notes.begin(), read.notes.end());
    for (ImportSet& set : read.sets) sets_.push_back(std::move(set));
}

void Importer::readinput(const std::string& path, bool listed) {
    const std::string bytes = readbytes(path);
    record_.inputs.push_back({path, sha256hex(bytes), {}});
    const std::size_t index = record_.inputs.size() - 1;
    const std::string extension = lowercased(fs::path(path).extension().string());
    if (extension == ".dat") {
        take(parseblocktable(bytes, path, q_.overrides), record_.inputs[index]);
    } else if (extension == ".yaml" || extension == ".yml") {
        YamlRead yaml = parseyaml(bytes, path, q_.overrides, listed);
        if (!yaml.submission) {
            take(std::move(yaml.table), record_.inputs[index]);
            return;
        }
        if (listed) throw Failure{path + ": a submission.yaml listed by another one"};
        record_.inputs[index].gave = "submission listing " + std::to_string(yaml.tables.size()) +
                                     (yaml.tables.size() == 1 ? " table" : " tables");
        // The tables lie beside the submission.
        const fs::path folder = fs::path(path).parent_path();
        for (const std::string& table : yaml.tables) readinput((folder / table).string(), true);
    } else {
        throw Failure{
            path +
            ": not a table this import reads (block tables end in .dat, HEPData tables and "
            "submissions in .yaml or .yml)"};
    }
}

// One folder holds one target and one beam; a name an input leaves out is no clash.
void Importer::checktargets() {
    const auto agree = [&](std::string ImportSet::*name, const char* what, auto normal) {
        const ImportSet* first = nullptr;
        for (ImportSet& set : sets_) {
            if ((set.*name).empty()) continue;
            set.*name = normal(set.*name);
            if (first && first->*name != set.*name)
                throw Failure{std::string("the inputs name different ") + what + " (" +
                              first->*name + " in " + first->origin + ", " + set.*name + " in " +
                              set.origin + "); import each into a folder of its own"};
            if (!first) first = &set;
        }
        return first ? first->*name : std::string();
    };
    record_.target = agree(&ImportSet::target, "targets", symbol);
    record_.beam = agree(&ImportSet::beam, "beams", lowercased);
}

// The folder as given, and as resolved when that reads differently.
std::string shown(const std::string& given, const std::string& resolved) {
    std::error_code ec;
    return fs::absolute(given, ec).lexically_normal() == fs::path(resolved)
               ? given
               : given + " (" + resolved + ")";
}

// A folder an import may replace: one it wrote, or an empty one. Checks the resolved
// path, which the folder is then written to.
void checkout(const ImportRequest& q, const std::string& out) {
    clearfolderleftovers(out);
    const FolderState state = folderstate(out, importmarker);
    if (state == FolderState::absent) return;
    const std::string name = shown(q.out, out);
    if (state == FolderState::other)
        throw Failure{name + ": exists and is not a folder; nothing written"};
    if (!q.replace) throw Failure{name + ": exists; give --force to replace it (nothing written)"};
    if (state == FolderState::folder)
        throw Failure{
            name +
            ": exists and holds no IMPORT.txt, so no import wrote it; not replaced even with "
            "--force (nothing written)"};
}

std::string datasetline(const ImportSet& set) {
    return std::to_string(set.gevc) + " GeV/c pi" + (set.sign == 0 ? "+" : "-") + ", " +
           regionword(set.region) + ", " + set.unit.text + ", " + std::to_string(set.rows.size()) +
           " rows kept, from " + set.origin;
}

std::vector<std::string> texts(const std::vector<ImportMessage>& messages) {
    std::vector<std::string> out;
    for (const ImportMessage& m : messages) out.push_back(placetext(m.place) + ": " + m.text);
    return out;
}

}  // namespace

ImportOutcome runimport(const ImportRequest& q) {
    ImportOutcome out;
    try {
        std::string resolved;
        if (std::optional<std::string> why =
                foundation::resolveoutput(q.out, foundation::OutputKind::folder, resolved))
            throw Failure{"the data folder to write: " + *why + " (nothing written)"};
        checkout(q, resolved);
        if (q.inputs.empty()) throw Failure{"no input tables given"};
        Importer importer(q);
        for (const std::string& input : q.inputs) importer.readinput(input, false);
        importer.checktargets();
        ImportRecord& record = importer.record();
        std::vector<ImportSet>& sets = importer.sets();
        TableRead& read = importer.messages();

        CheckOutcome checked = checkimport(sets, q.assumelostzero);
        if (std::optional<std::string> error = unconvertible(sets))
            throw Failure{*error + "; nothing written"};
        record.warnings = read.warnings;
        record.warnings.insert(record.warnings.end(), checked.warnings.begin(),
                               checked.warnings.end());
        record.notes = read.notes;
        record.changes = checked.changes;
        ImportCounts& c = record.counts;
        c.read = read.rowsread;
        c.padding = checked.padding;
        c.duplicates = checked.duplicates;
        c.missing = read.missingvalue;
        c.flagged = checked.flagged;
        c.warnings = int(record.warnings.size());
        c.bins = folderbins(sets);
        c.kept = c.bins.las + c.bins.forward;
        out.counts = c;
        out.checked = true;
        out.warnings = texts(record.warnings);
        out.notes = texts(record.notes);
        if (q.strict && c.warnings > 0)
            throw Failure{"--strict: " + std::to_string(c.warnings) + " warning" +
                          (c.warnings == 1 ? "" : "s") + "; nothing written"};

        std::optional<std::string> map;
        for (const std::string& candidate : q.probmaps) {
            if (folderstate(candidate) == FolderState::absent) continue;
            map = readbytes(candidate);
            out.probmap = candidate;
            break;
        }
        if (!map) {
            std::string looked;
            for (const std::string& candidate : q.probmaps)
                looked += (looked.empty() ? "" : ", ") + candidate;
            throw Failure{"no probability map to copy (looked for " +
                          (looked.empty() ? "none" : looked) + "); name one with --probmap FILE"};
        }
        record.version = q.version;
        record.options = q.options;
        record.probmap = out.probmap;
        record.probmapsha256 = sha256hex(*map);
        for (const ImportSet& set : sets) record.datasets.push_back(datasetline(set));

        const std::string title =
            "Published pion production by " +
            (record.beam.empty() ? std::string("an unstated beam") : record.beam) + " on " +
            (record.target.empty() ? std::string("an unstated target") : record.target) +
            " at large angles; imported by pionfit import " + q.version + " (see IMPORT.txt)";
        FolderBins bins;
        const std::vector<FolderFile> files =
            datafolderfiles(sets, title, q.version, *map, importrecordtext(record), bins);
        if (std::optional<std::string> error =
                writefolder(resolved, files, {importmarker, "", "", q.replace}))
            throw Failure{*error + "; nothing written"};
    } catch (const Failure& failure) {
        out.status = 1;
        out.error = failure.message;
    }
    return out;
}

}  // namespace datafiles
