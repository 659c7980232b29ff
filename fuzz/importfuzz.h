// What the importer fuzz targets check of whatever a table reader accepted: every
// row a sane bin of a data set the folder has a place for; the checks keep or skip
// rows without making new ones; and the LAS table and forward files made from the
// rows give the same number of bins back through the data-file readers. The
// targets read their bytes twice more, as a pi+ and a pi- table, and check the two
// together (twotables), so that the checks that compare the charges are reached.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>

#include "datafiles/forward.h"
#include "datafiles/importchecks.h"
#include "datafiles/importfolder.h"
#include "datafiles/las.h"
#include "fuzz/memfile.h"

inline datafiles::BinList readbins(const std::string& bytes, bool las) {
    datafiles::BinList bins;
    arrayinit(bins);
    datafiles::FilePtr file =
        memfile(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    require(file != nullptr || bytes.empty());
    if (!file) return bins;
    if (las) {
        datafiles::readlas(file.get(), bins);
    } else {
        datafiles::readforward(file.get(), 8, 0, bins);
    }
    return bins;
}

inline void checkimported(datafiles::TableRead& read) {
    using namespace datafiles;
    if (read.error) {
        require(read.sets.empty());
        return;
    }
    std::size_t rows = 0;
    for (const ImportSet& set : read.sets) {
        require(set.gevc == 3 || set.gevc == 5 || set.gevc == 8 || set.gevc == 12);
        require(set.sign == 0 || set.sign == 1);
        for (const ImportRow& row : set.rows) {
            require(std::isfinite(row.value) && std::isfinite(row.error));
            require(row.pmin >= 0 && row.pmin < row.pmax && std::isfinite(row.pmax));
            require(row.thmin >= 0 && row.thmin < row.thmax && row.thmax <= std::numbers::pi);
            require(set.region == Region::forward || lasrowof(row.thmin, row.thmax).has_value());
        }
        rows += set.rows.size();
    }
    require(rows <= std::size_t(read.rowsread));
    const CheckOutcome checked = checkimport(read.sets, true);
    if (unconvertible(read.sets)) return;
    FolderBins bins;
    const std::vector<FolderFile> files = datafolderfiles(read.sets, "fuzz", "0", "", "", bins);
    require(std::size_t(bins.las + bins.forward + checked.padding + checked.duplicates) == rows);
    // The LAS table first; every forward file of the one data set a table reader
    // may give several of; both read back bin for bin.
    std::uint32_t las = readbins(files.at(0).bytes, true).count, forward = 0;
    for (const FolderFile& f : files)
        if (f.path.find("Ta_OMEGA_pos") != std::string::npos)
            forward += readbins(f.bytes, false).count;
    require(las == std::uint32_t(bins.las));
    require(forward == std::uint32_t(bins.forward));
}

// The two reads (the same bytes as either charge) as one import of two tables.
inline void twotables(datafiles::TableRead plus, datafiles::TableRead minus) {
    if (plus.error || minus.error) return;
    for (datafiles::ImportSet& set : minus.sets) plus.sets.push_back(std::move(set));
    plus.rowsread += minus.rowsread;
    checkimported(plus);
}
