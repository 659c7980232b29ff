#include "datafiles/paths.h"

#include "datafiles/bin.h"

namespace datafiles {

std::string datasetname(int gevc, int sign, Binning binning) {
    return std::to_string(gevc) +
           (binning == Binning::fine ? "gev_pr_Ta-rebin-fine-pi" : "gev_pr_Ta-rebin-pi") +
           chargeword(sign);
}

std::string datasetfolder(const std::string& folder, int gevc, int sign, Binning binning) {
    return folder + "/fw_036_" + datasetname(gevc, sign, binning);
}

std::string forwardpath(const std::string& folder, int gevc, int sign, Binning binning) {
    return datasetfolder(folder, gevc, sign, binning) + "/Ta_OMEGA_pos" +
           datasetname(gevc, sign, binning) + ".dat";
}

std::string swparpath(const std::string& folder, int gevc, int sign, Binning binning) {
    return datasetfolder(folder, gevc, sign, binning) + "/SWpar_Ta_OMEGA_" + std::to_string(gevc) +
           (binning == Binning::fine ? "gev_pr_Ta-fine-pi" : "gev_pr_Ta-pi") + chargeword(sign) +
           ".dat";
}

std::string covpath(const std::string& folder, int gevc, int sign, Binning binning) {
    return datasetfolder(folder, gevc, sign, binning) + "/total-cov_OMEGA.txt";
}

}  // namespace datafiles
