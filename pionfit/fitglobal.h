// pionfit fit --global: one parameter set for every beam momentum of a charge
// (globalrun.h), printed as text or JSON (globalformat.h), written as the chosen sets'
// parameter files with the errors and covariance in comment lines, and as a HEPData
// submission.
#pragma once

#include <string>

#include "pionfit/datadir.h"
#include "pionfit/globalrun.h"

namespace pionfit {

struct GlobalOutputs {
    bool json = false;
    std::string writeparams;  // a folder for the sets' parameter files, in the data layout
    std::string hepdata;      // a folder for the HEPData submission
    bool force = false;       // write the files of a fit that did not converge
};

// Runs the fit and its outputs; the exit status (0), or Failure when the fit did not
// converge (nothing written without force) or an output cannot be written.
int fitglobal(const GlobalOptions& o, int sign, DataDir& d, const GlobalOutputs& out);

// The parameters of a global fit's model for one of its sets: the shared ones, with
// c_1 times the set's normalisation factor when it has one (the model is linear in
// c_1), so that every reader of the set's parameter file draws the model that was
// fitted to its data.
datafiles::ModelParams globalsetparams(const analysis::GlobalFit& fit, datafiles::DataSetId set);

// The comment lines a global fit adds to a set's parameter file after the line the
// readers read: for a set with a factor, the factor and the shared c_1 that c_1 of the
// file is made of; the errors and the covariance matrix of the seven shared parameters
// (c_1 in the file's unit, mb/(GeV/c sr); with a factor, said to be the shared c_1's);
// and the set's normalisation factor.
std::vector<std::string> globalparamcomments(const analysis::GlobalFit& fit,
                                             datafiles::DataSetId set);

}  // namespace pionfit
