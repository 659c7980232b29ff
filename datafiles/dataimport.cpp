#include "datafiles/dataimport.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <optional>

#include "datafiles/blocktable.h"
#include "datafiles/hepdata.h"
#include "datafiles/importchecks.h"
#include "datafiles/importfolder.h"
#include "datafiles/newfolder.h"
#include "datafiles/recordfile.h"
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
// of sane size. open is the path opened (a submission's table with its links
// resolved, so that a link put there since is refused), path the one messages name.
std::string readbytes(const std::string& path, const std::string& open, bool follow) {
    foundation::InputBytes in = foundation::readinput(open, textfilelimit, follow);
    if (!in.bytes) {
        std::string problem = std::move(in.problem);
        if (problem.starts_with(open)) problem.replace(0, open.size(), escapedtext(path));
        throw Failure{problem};
    }
    return std::string(in.bytes->begin(), in.bytes->end());
}
std::string readbytes(const std::string& path) {
    return readbytes(path, path, true);
}

class Importer {
  public:
    explicit Importer(const ImportRequest& request) : q_(request) {}

    void readinput(const std::string& path, bool listed, const std::string& open);
    void checktargets();
    ImportRecord& record() { return record_; }
    std::vector<ImportSet>& sets() { return sets_; }
    TableRead& messages() { return messages_; }

  private:
    void take(TableRead read, InputRecord& input);

    const ImportRequest& q_;
    ImportRecord record_;
    std::vector<ImportSet> sets_;
    TableRead messages_;       // the readers' warnings and notes, and their counts
    std::uint64_t bytes_ = 0;  // read so far, over all inputs
};

void Importer::take(TableRead read, InputRecord& input) {
    if (read.error) throw Failure{*read.error};
    input.gave = std::to_string(read.rowsread) + (read.rowsread == 1 ? " row, " : " rows, ") +
                 std::to_string(read.sets.size()) +
                 (read.sets.size() == 1 ? " data set" : " data sets");
    messages_.rowsread += read.rowsread;
    messages_.missingvalue += read.missingvalue;
    messages_.warnings.insert(messages_.warnings.end(),
                              std::make_move_iterator(read.warnings.begin()),
                              std::make_move_iterator(read.warnings.end()));
    messages_.notes.insert(messages_.notes.end(), std::make_move_iterator(read.notes.begin()),
                           std::make_move_iterator(read.notes.end()));
    for (ImportSet& set : read.sets) sets_.push_back(std::move(set));
}

void Importer::readinput(const std::string& path, bool listed, const std::string& open) {
    // The name every message and the record give: no byte of it begins a line.
    const std::string name = escapedtext(path);
    if (record_.inputs.size() >= q_.maxfiles)
        throw Failure{name + ": more than " + std::to_string(q_.maxfiles) +
                      " input files in all, the import's bound; nothing written"};
    const std::string bytes = readbytes(path, open, !listed);
    bytes_ += bytes.size();
    if (bytes_ > q_.maxbytes)
        throw Failure{name + ": the inputs hold more than " + std::to_string(q_.maxbytes) +
                      " bytes in all, the import's bound (" + std::to_string(bytes_) +
                      " bytes with this one); nothing written"};
    record_.inputs.push_back({name, sha256hex(bytes), {}});
    const std::size_t index = record_.inputs.size() - 1;
    const std::string extension = lowercased(fs::path(path).extension().string());
    if (extension == ".dat") {
        take(parseblocktable(bytes, name, q_.overrides), record_.inputs[index]);
    } else if (extension == ".yaml" || extension == ".yml") {
        YamlRead yaml = parseyaml(bytes, name, q_.overrides, listed);
        if (!yaml.submission) {
            take(std::move(yaml.table), record_.inputs[index]);
            return;
        }
        if (listed) throw Failure{name + ": a submission.yaml listed by another one"};
        record_.inputs[index].gave = "submission listing " + std::to_string(yaml.tables.size()) +
                                     (yaml.tables.size() == 1 ? " table" : " tables");
        // The tables lie beside the submission, and nowhere else.
        const fs::path folder = fs::path(path).parent_path();
        for (const std::string& table : yaml.tables) {
            const RecordFile file = recordfile(path, table);
            if (file.open.empty()) throw Failure{file.error + "; nothing written"};
            readinput((folder / table).string(), true, file.open);
        }
    } else {
        throw Failure{
            name +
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

// The bounds on the inputs, checked once more as each is read (a submission's tables
// are known only then); here the files named on the command line, by their sizes,
// so that an import too large for them stops before it reads anything.
void checkinputsizes(const ImportRequest& q) {
    if (q.inputs.size() > q.maxfiles)
        throw Failure{std::to_string(q.inputs.size()) + " input files, more than " +
                      std::to_string(q.maxfiles) + ", the import's bound; nothing written"};
    std::uint64_t total = 0;
    for (const std::string& input : q.inputs) {
        std::error_code ec;
        const std::uintmax_t size = fs::is_regular_file(input, ec) ? fs::file_size(input, ec) : 0;
        if (!ec) total += size;
    }
    if (total > q.maxbytes)
        throw Failure{"the inputs hold " + std::to_string(total) + " bytes, more than " +
                      std::to_string(q.maxbytes) +
                      " bytes in all, the import's bound; nothing written"};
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
    const std::string name = escapedtext(shown(q.out, out));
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

// The first shownmessages as "place: text", then how many more there were (unlisted
// of them dropped already).
std::vector<std::string> texts(const std::vector<ImportMessage>& messages, std::size_t unlisted,
                               const char* many) {
    std::vector<std::string> out;
    const std::size_t shown = std::min(messages.size(), shownmessages);
    for (std::size_t i = 0; i < shown; ++i)
        out.push_back(placetext(messages[i].place) + ": " + messages[i].text);
    if (messages.size() + unlisted > shown)
        out.push_back("... and " + std::to_string(messages.size() + unlisted - shown) + " more " +
                      many + " (IMPORT.txt lists the first " + std::to_string(recordedmessages) +
                      ")");
    return out;
}

// Keeps the first recordedmessages of the list and returns how many it dropped.
std::size_t trimmed(std::vector<ImportMessage>& messages) {
    if (messages.size() <= recordedmessages) return 0;
    const std::size_t dropped = messages.size() - recordedmessages;
    messages.resize(recordedmessages);
    messages.shrink_to_fit();
    return dropped;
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
        checkinputsizes(q);
        for (const std::string& input : q.inputs) importer.readinput(input, false, input);
        importer.checktargets();
        ImportRecord& record = importer.record();
        std::vector<ImportSet>& sets = importer.sets();
        TableRead& read = importer.messages();

        // The checks keep the texts of as many warnings as the record lists.
        CheckOutcome checked = checkimport(sets, q.assumelostzero, recordedmessages);
        if (std::optional<std::string> error = unconvertible(sets))
            throw Failure{*error + "; nothing written"};
        // Moved, not copied: a large table can hold a warning on every row.
        record.warnings = std::move(read.warnings);
        record.warnings.insert(record.warnings.end(),
                               std::make_move_iterator(checked.warnings.begin()),
                               std::make_move_iterator(checked.warnings.end()));
        record.notes = std::move(read.notes);
        record.changes = checked.changes;
        ImportCounts& c = record.counts;
        c.read = read.rowsread;
        c.padding = checked.padding;
        c.duplicates = checked.duplicates;
        c.missing = read.missingvalue;
        c.flagged = checked.flagged;
        c.warnings = int(record.warnings.size() + checked.unlisted);
        c.bins = folderbins(sets);
        c.kept = c.bins.las + c.bins.forward;
        out.counts = c;
        out.checked = true;
        out.warnings = texts(record.warnings, checked.unlisted, "warnings");
        out.notes = texts(record.notes, 0, "notes");
        record.unlistedwarnings = trimmed(record.warnings) + checked.unlisted;
        record.unlistednotes = trimmed(record.notes);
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
                looked += (looked.empty() ? "" : ", ") + escapedtext(candidate);
            throw Failure{"no probability map to copy (looked for " +
                          (looked.empty() ? "none" : looked) + "); name one with --probmap FILE"};
        }
        record.version = q.version;
        record.options = escapedtext(q.options);
        record.probmap = escapedtext(out.probmap);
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
