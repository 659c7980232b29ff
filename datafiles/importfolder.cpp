#include "datafiles/importfolder.h"

#include <cmath>
#include <numbers>

#include "datafiles/bin.h"
#include "datafiles/concat.h"
#include "datafiles/foldernames.h"
#include "datafiles/las.h"
#include "datafiles/lastable.h"
#include "datafiles/numbertext.h"
#include "datafiles/paths.h"
#include "datafiles/startvalues.h"

namespace datafiles {

namespace {

double solidangle(double thmin, double thmax) {
    return 2.0 * std::numbers::pi * (std::cos(thmin) - std::cos(thmax));
}

int momentumindex(int gevc) {
    for (std::size_t j = 0; j < momenta.size(); ++j)
        if (momenta[j] == gevc) return int(j);
    return 0;
}

// Barn per GeV/c per radian. A value per sr becomes per radian the way the LAS
// reader turns it back: times the row's solid angle over its 0.2 rad.
double lasfactor(const ImportSet& set, const ImportRow& row) {
    return set.unit.tobarn *
           (set.unit.persr ? lasrow(*lasrowof(row.thmin, row.thmax)).solidangle / 0.2 : 1.0);
}

LasCell lascell(const ImportSet& set, const ImportRow& row) {
    const double factor = lasfactor(set, row);
    LasCell cell{};
    cell.sign = set.sign;
    cell.row = *lasrowof(row.thmin, row.thmax);
    cell.momentum = momentumindex(set.gevc);
    cell.pmin = row.pmin;
    cell.pmax = row.pmax;
    cell.value = row.value * factor;
    cell.error = row.error * factor;
    return cell;
}

// Millibarn per GeV/c per sr; a value per radian is spread over the bin's solid
// angle.
double forwardfactor(const ImportSet& set, const ImportRow& row) {
    return 1000.0 * set.unit.tobarn *
           (set.unit.persr ? 1.0 : (row.thmax - row.thmin) / solidangle(row.thmin, row.thmax));
}

std::string forwardline(const ImportSet& set, const ImportRow& row) {
    const double factor = forwardfactor(set, row);
    return concat(decimaltext(row.pmin), " ", decimaltext(row.pmax), " ", decimaltext(row.thmin),
                  " ", decimaltext(row.thmax), " ", decimaltext(row.value * factor), " ",
                  decimaltext(row.error * factor), "\n");
}

std::string parameterfile(const StartValues& s, const std::string& version) {
    const ModelParams& c = s.params;
    // The file's own text keeps c_1 ... as every parameter file writes it.
    std::string text = "Sanford-Wang parameters c_1 [mb/(GeV/c sr)] c_2 c_3 c_4 c_6 c_7 c_8\n";
    text += "STARTING VALUES, NOT A FIT: written by pionfit import " + version + " for " +
            std::to_string(s.gevc) + " GeV/c pi" + (s.sign == 0 ? "+" : "-") + "\n";
    text +=
        "the same for every import (see the README); fit them with pionfit fit --method newton\n";
    text += "starting values:\n";
    text += decimaltext(c[0] * 1000.0);
    for (int i = 1; i < nmodelparams; ++i) text += concat(" ", decimaltext(c[std::size_t(i)]));
    return text + "\n";
}

}  // namespace

std::optional<std::string> unconvertible(const std::vector<ImportSet>& sets) {
    for (const ImportSet& set : sets) {
        for (const ImportRow& row : set.rows) {
            const double factor =
                set.region == Region::las ? lasfactor(set, row) : forwardfactor(set, row);
            if (!std::isfinite(row.value * factor) || !std::isfinite(row.error * factor))
                return concat(placetext(row.place), ": value ", shortesttext(row.value),
                              " or error ", shortesttext(row.error), " in ", set.unit.text,
                              " is beyond the range of a double in the data folder's unit");
        }
    }
    return std::nullopt;
}

FolderBins folderbins(const std::vector<ImportSet>& sets) {
    FolderBins bins;
    for (const ImportSet& set : sets)
        (set.region == Region::las ? bins.las : bins.forward) += int(set.rows.size());
    return bins;
}

std::vector<FolderFile> datafolderfiles(const std::vector<ImportSet>& sets,
                                        const std::string& title, const std::string& version,
                                        const std::string& probmap, const std::string& record,
                                        FolderBins& bins) {
    bins = folderbins(sets);
    std::vector<LasCell> cells;
    for (const ImportSet& set : sets)
        if (set.region == Region::las)
            for (const ImportRow& row : set.rows) cells.push_back(lascell(set, row));
    std::vector<FolderFile> files;
    files.push_back({lasfile, lastabletext(cells, title)});
    for (const StartValues& s : startvalues) {
        std::string forward;
        for (const ImportSet& set : sets)
            if (set.region == Region::forward && set.gevc == s.gevc && set.sign == s.sign)
                for (const ImportRow& row : set.rows) forward += forwardline(set, row);
        files.push_back({forwardpath(resultsfolder, s.gevc, s.sign, Binning::coarse), forward});
        files.push_back(
            {swparpath(resultsfolder, s.gevc, s.sign, Binning::coarse), parameterfile(s, version)});
    }
    files.push_back({probmapfile, probmap});
    files.push_back({importmarker, record});
    return files;
}

}  // namespace datafiles
