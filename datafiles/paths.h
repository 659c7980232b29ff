// Names and paths of the per-data-set files under the forward results folder.
//
// A data set is one beam momentum (GeV/c) and pion charge (0 pi+, 1 pi-). It may
// exist in a fine and a coarse rebinning; readers try the fine files first and
// fall back to the coarse ones. Layout, with <name> the data-set name:
//
//   <folder>/fw_036_<name>/Ta_OMEGA_pos<name>.dat                    forward results
//   <folder>/fw_036_<name>/SWpar_Ta_OMEGA_<g>gev_pr_Ta-fine-pi<c>.dat model parameters, fine
//   <folder>/fw_036_<name>/SWpar_Ta_OMEGA_<g>gev_pr_Ta-pi<c>.dat      model parameters, coarse
//   <folder>/fw_036_<name>/total-cov_OMEGA.txt                         covariance
//
// where <g> is the beam momentum and <c> the charge word "plus" or "minus". Paths
// are relative to the working directory unless the folder is absolute.
#pragma once

#include <string>

#include "datafiles/datasetid.h"

namespace datafiles {

enum class Binning { fine, coarse };

// "<g>gev_pr_Ta-rebin-fine-pi<c>" or "<g>gev_pr_Ta-rebin-pi<c>".
std::string datasetname(int gevc, int sign, Binning binning);
// "<folder>/fw_036_<name>": the folder holding all files of the data set.
std::string datasetfolder(const std::string& folder, int gevc, int sign, Binning binning);
// The forward results file of the data set.
std::string forwardpath(const std::string& folder, int gevc, int sign, Binning binning);
// The model parameter file of the data set.
std::string swparpath(const std::string& folder, int gevc, int sign, Binning binning);
// The covariance file of the data set.
std::string covpath(const std::string& folder, int gevc, int sign, Binning binning);

// The same paths of a data set named by its record.
inline std::string datasetfolder(const std::string& folder, DataSetId set, Binning binning) {
    return datasetfolder(folder, set.gevc, set.sign, binning);
}
inline std::string forwardpath(const std::string& folder, DataSetId set, Binning binning) {
    return forwardpath(folder, set.gevc, set.sign, binning);
}
inline std::string swparpath(const std::string& folder, DataSetId set, Binning binning) {
    return swparpath(folder, set.gevc, set.sign, binning);
}
inline std::string covpath(const std::string& folder, DataSetId set, Binning binning) {
    return covpath(folder, set.gevc, set.sign, binning);
}

}  // namespace datafiles
