// The numbers of one data set with given parameters, as a report lists them: the bin
// counts and chi-squares of the LAS, forward and combined parts (the viewer's three
// chi-square lines), the two data yields and the fit yield.
//
// Cross-sections in barn per GeV/c per sr, c_1 in barn; yields in pions per proton
// and GeV of beam kinetic energy.
#pragma once

#include <optional>

#include "analysis/yield.h"
#include "datafiles/bin.h"
#include "datafiles/datasetid.h"
#include "datafiles/modelparams.h"
#include "numerics/vecmat.h"

namespace analysis {

struct SetSummary {
    datafiles::DataSetId set;
    int nlas = 0, nforward = 0, ntotal = 0;  // bins of each part
    std::optional<datafiles::ModelParams> params;
    // A data set without a single bin, or one whose data are missing (nodatasummary):
    // no chi-square and no yield is computed for it.
    bool nodata = false;
    // With data and params (0 otherwise):
    double chilas = 0.0, chiforward = 0.0, chitotal = 0.0;
    // With data and a probability map:
    std::optional<DataYields> data;  // from the bins alone
    std::optional<double> yieldfit;  // from the params
};

// The summary of the data set in the bins with the parameters (none: bin counts and
// data yields only), its yields from the probability map (null: none). A set
// without bins is marked nodata.
SetSummary summarise(const datafiles::BinList& bins, datafiles::DataSetId set,
                     const std::optional<datafiles::ModelParams>& params,
                     const numerics::Matrix* probmap, const YieldGeometry& geometry = {});

// The bin counts and parameters of a data set whose data are missing (its forward
// results, say), marked nodata: nothing is computed from its bins.
SetSummary nodatasummary(const datafiles::BinList& bins, datafiles::DataSetId set,
                         const std::optional<datafiles::ModelParams>& params);

}  // namespace analysis
