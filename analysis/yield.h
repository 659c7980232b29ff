// Useful-pion yield per proton and GeV of beam kinetic energy of a thick tantalum
// target: the cross-section integrated over the cells of the pion-to-muon probability
// map, each weighted by its probability, times the number of target nuclei a beam
// proton meets.
//
// The map's cell (i, j) covers pz from i dz to (i + 1) dz and pt from j dt to
// (j + 1) dt (GeV/c); the cross-section is taken at the cell centre. Cells are summed
// rows last to first, and within a row columns last to first. Cross-sections are in
// barn per GeV/c per steradian, the target length in cm.
#pragma once

#include <cstdint>
#include <optional>

#include "analysis/model.h"
#include "datafiles/bin.h"
#include "datafiles/datasetid.h"
#include "numerics/lmfit.h"
#include "numerics/vecmat.h"

namespace analysis {

inline constexpr double tantalumdensity = 16.59;        // g/cm^3
inline constexpr double avogadro = 6.02214179e23;       // per mol
inline constexpr double tantalummolarmass = 180.94788;  // g/mol
inline constexpr double interactionlength = 11.18;      // cm
inline constexpr double protonmass = 0.938272029;       // GeV/c^2
inline constexpr double barn = 1e-24;                   // cm^2 per cross-section unit

// The probability map's cells and the target of every yield estimate.
struct YieldGeometry {
    double dz = 0.02;      // GeV/c per probability-map row (pz)
    double dt = 0.008;     // GeV/c per probability-map column (pt)
    double length = 20.0;  // cm, target of the yield estimates
};

// The same defaults one by one, for the viewer's calls that take them apart.
inline constexpr double mapdz = YieldGeometry{}.dz;
inline constexpr double mapdt = YieldGeometry{}.dt;
inline constexpr double targetlength = YieldGeometry{}.length;

// Yield from the bins of beam momentum gevc (GeV/c) and charge sign (0 pi+, 1 pi-):
// each cell takes the w of the bin nearest the end of the list that contains its
// centre (pmin <= p < pmax, thmin <= theta < thmax), else 0. With extend set, a cell
// whose value is 0 takes the w of the bin of its momentum slice with the smallest
// thmax above the cell's angle (of equal thmax the one nearest the end of the list).
// The value depends only on the data set and the map: callers that show it every
// frame keep it (see DataYieldCache).
double datayield(const datafiles::BinList& bins, int gevc, int sign,
                 const numerics::Matrix& probmap, double dz, double dt, double length, bool extend);

// Both data yields of a data set at once (one walk over the map).
struct DataYields {
    double plain = 0.0;     // datayield without the extension
    double extended = 0.0;  // datayield with it
};
DataYields datayields(const datafiles::BinList& bins, int gevc, int sign,
                      const numerics::Matrix& probmap, double dz, double dt, double length);
DataYields datayields(const datafiles::BinList& bins, datafiles::DataSetId set,
                      const numerics::Matrix& probmap, const YieldGeometry& geometry = {});

// The standard errors of both data yields from the bins' errors e, taken as
// independent: a yield is a sum of each bin's w times the weight of the map cells
// that take it, so its variance is the sum over bins of (weight e)^2. Cells whose
// value is borrowed by the extension count for the bin they borrow from.
DataYields datayielderrors(const datafiles::BinList& bins, int gevc, int sign,
                           const numerics::Matrix& probmap, double dz, double dt, double length);
DataYields datayielderrors(const datafiles::BinList& bins, datafiles::DataSetId set,
                           const numerics::Matrix& probmap, const YieldGeometry& geometry = {});

// Remembers the data yields of the last data set asked for. get recomputes only when
// the momentum, charge, cell sizes, length, or the contents of the bin list or the map
// differ from the last call (contents are compared through a digest of every field,
// which costs a few microseconds against the milliseconds of a computation).
class DataYieldCache {
  public:
    const DataYields& get(const datafiles::BinList& bins, int gevc, int sign,
                          const numerics::Matrix& probmap, double dz, double dt, double length);

  private:
    bool filled_ = false;
    std::uint64_t digest_ = 0;
    DataYields yields_;
};

// Yield from the model at the cell centres, model(p, theta, P, c) with P = gevc.
// With model == swmodel the parameter-independent parts per cell are prepared once
// per map geometry; the result is the same bit for bit.
double fityield(ModelFn model, const double* c, int gevc, const numerics::Matrix& probmap,
                double dz, double dt, double length);
double fityield(ModelFn model, const double* c, int gevc, const numerics::Matrix& probmap,
                const YieldGeometry& geometry = {});

// out[0 .. 6] = the derivatives of fityield(swmodel, c, ...) by the seven parameters,
// in the units of the yield per unit of each parameter.
void fityieldgradient(const double* c, int gevc, const numerics::Matrix& probmap, double dz,
                      double dt, double length, double* out);

// The fit yield and its gradient for any beam momentum beam (GeV/c), also between the
// measured ones: the model takes the beam momentum as a variable, and the yield is per
// GeV of that beam's kinetic energy. fityield and fityieldgradient of an integer
// momentum are these of double(gevc), bit for bit.
double fityieldat(ModelFn model, const double* c, double beam, const numerics::Matrix& probmap,
                  double dz, double dt, double length);
void fityieldgradientat(const double* c, double beam, const numerics::Matrix& probmap, double dz,
                        double dt, double length, double* out);

// The fit yield of fitted parameters c with its standard error, propagated through
// the fit's covariance: the one way every fit gets its yield. The error is absent
// when the fit has no errors or the propagation gives no finite number.
struct FitYield {
    double value = 0.0;
    std::optional<double> error;
};
FitYield fityieldwitherror(const double* c, int gevc, const numerics::Matrix& probmap,
                           const numerics::FitResult& fit, const YieldGeometry& geometry = {});

}  // namespace analysis
