#include "datafiles/importrecord.h"

#include "datafiles/concat.h"
#include "datafiles/numbertext.h"

namespace datafiles {

namespace {

std::string plural(int n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The messages, then how many more there were (dropped before, unlisted).
std::string lines(const std::vector<ImportMessage>& messages, std::size_t unlisted,
                  const char* many) {
    if (messages.empty()) return "  none\n";
    std::string text;
    for (const ImportMessage& m : messages)
        text += concat("  ", placetext(m.place), ": ", m.text, "\n");
    if (unlisted > 0) text += concat("  ... and ", std::to_string(unlisted), " more ", many, "\n");
    return text;
}

}  // namespace

std::string summarytext(const ImportCounts& c) {
    return "rows: " + std::to_string(c.read) + " read, " + std::to_string(c.kept) + " kept, " +
           std::to_string(c.padding + c.duplicates + c.missing) + " skipped (" +
           std::to_string(c.padding) + " padding, " +
           plural(c.duplicates, "duplicate", "duplicates") + ", " + std::to_string(c.missing) +
           " without value), " + std::to_string(c.flagged) + " flagged; " +
           plural(c.warnings, "warning", "warnings") +
           "; bins written: " + std::to_string(c.bins.las) + " LAS, " +
           std::to_string(c.bins.forward) + " forward";
}

std::string importrecordtext(const ImportRecord& r) {
    std::string text = "Data folder written by pionfit import " + r.version + "\n\n";
    text += "options: " + (r.options.empty() ? std::string("none") : r.options) + "\n";
    text += "beam: " + (r.beam.empty() ? std::string("not stated by the inputs") : r.beam) + "\n";
    text += "target: " + (r.target.empty() ? std::string("not stated by the inputs") : r.target);
    if (!r.target.empty() && r.target != "Ta")
        text += " (not tantalum; the folder's file names still say Ta)";
    text += "\n\ninputs (SHA-256, path, what it gave):\n";
    for (const InputRecord& in : r.inputs)
        text += concat("  ", in.sha256, "  ", in.path, "  (", in.gave, ")\n");
    text += "\nprobability map copied: " + r.probmap + "\n  SHA-256 " + r.probmapsha256 + "\n";
    text += "\ndata sets:\n";
    for (const std::string& line : r.datasets) text += "  " + line + "\n";
    if (r.datasets.empty()) text += "  none\n";
    text += concat("\n", summarytext(r.counts), "\n");
    text += "\nerrors divided by ten (--assume-lost-zero), in the table's unit:\n";
    for (const ErrorChange& c : r.changes)
        text += concat("  ", placetext(c.place), ": ", shortesttext(c.before), " -> ",
                       decimaltext(c.after), "\n");
    if (r.changes.empty()) text += "  none\n";
    text += concat("\nwarnings:\n", lines(r.warnings, r.unlistedwarnings, "warnings"), "\nnotes:\n",
                   lines(r.notes, r.unlistednotes, "notes"));
    return text;
}

}  // namespace datafiles
