#include "analysis/yield.h"

#include <bit>
#include <cmath>
#include <numbers>
#include <vector>

#include "analysis/swjacobian.h"
#include "analysis/swpoints.h"

namespace analysis {

namespace {

// The centre of map cell (i, j) and the factor 2 pi pt / p^2 that turns
// d2sigma/dp dOmega into the cross-section per unit of pz and pt.
struct CellCentre {
    double p, theta, factor;
};

CellCentre cellcentre(int i, int j, double dz, double dt) {
    const double pz = (double(i) + 0.5) * dz;
    const double pt = (double(j) + 0.5) * dt;
    const double p = std::sqrt(pz * pz + pt * pt);
    return {p, std::atan2(pt, pz), 2.0 * std::numbers::pi * pt / (p * p)};
}

// Turns the integrated cross-section sum into pions per proton and GeV, for a beam of
// momentum beam (GeV/c).
double finishyield(double s, double beam, double length) {
    s = s * barn;
    const double kinetic = std::sqrt(beam * beam + protonmass * protonmass) - protonmass;
    return (tantalumdensity * avogadro / tantalummolarmass * length) * s * interactionlength *
           (1.0 - std::exp(-length / interactionlength)) / length / kinetic;
}

// The bins of one data set, nearest the end of the list first.
std::vector<datafiles::Bin> dataset(const datafiles::BinList& bins, int gevc, int sign) {
    std::vector<datafiles::Bin> selected;
    for (std::uint32_t i : datafiles::datasetbins(bins, {gevc, sign})) selected.push_back(bins[i]);
    return selected;
}

// The bin that contains (p, theta), the first met; none when no bin does.
const datafiles::Bin* measuredbin(const std::vector<datafiles::Bin>& selected, double p,
                                  double theta) {
    for (const datafiles::Bin& b : selected)
        if (b.pmin <= p && p < b.pmax && b.thmin <= theta && theta < b.thmax) return &b;
    return nullptr;
}

double measuredvalue(const std::vector<datafiles::Bin>& selected, double p, double theta) {
    const datafiles::Bin* b = measuredbin(selected, p, theta);
    return b ? b->w : 0.0;
}

// The bin of the momentum slice with the smallest thmax above theta; on a tie the
// first met (nearest the end of the list) stays. None when there is none.
const datafiles::Bin* extendedbin(const std::vector<datafiles::Bin>& selected, double p,
                                  double theta) {
    double bound = 9e9;
    const datafiles::Bin* best = nullptr;
    for (const datafiles::Bin& b : selected)
        if (b.pmin <= p && p < b.pmax && b.thmax > theta && b.thmax < bound) {
            bound = b.thmax;
            best = &b;
        }
    return best;
}

double extendedvalue(const std::vector<datafiles::Bin>& selected, double p, double theta) {
    const datafiles::Bin* b = extendedbin(selected, p, theta);
    return b ? b->w : 0.0;
}

std::uint64_t mix(std::uint64_t h, std::uint64_t x) {
    h ^= x + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h ^= h >> 31;
    return h * 0xbf58476d1ce4e5b9ull;
}
std::uint64_t mix(std::uint64_t h, double x) {
    return mix(h, std::bit_cast<std::uint64_t>(x));
}

}  // namespace

DataYields datayields(const datafiles::BinList& bins, int gevc, int sign,
                      const numerics::Matrix& probmap, double dz, double dt, double length) {
    const std::vector<datafiles::Bin> selected = dataset(bins, gevc, sign);
    double plain = 0.0, extended = 0.0;
    for (int i = probmap.rows() - 1; i >= 0; --i)
        for (int j = probmap.columns() - 1; j >= 0; --j) {
            const CellCentre c = cellcentre(i, j, dz, dt);
            const double v = measuredvalue(selected, c.p, c.theta);
            const double ve = v == 0.0 ? extendedvalue(selected, c.p, c.theta) : v;
            plain += probmap[i][j] * c.factor * v * dz * dt;
            extended += probmap[i][j] * c.factor * ve * dz * dt;
        }
    return {finishyield(plain, double(gevc), length), finishyield(extended, double(gevc), length)};
}

DataYields datayielderrors(const datafiles::BinList& bins, int gevc, int sign,
                           const numerics::Matrix& probmap, double dz, double dt, double length) {
    const std::vector<datafiles::Bin> selected = dataset(bins, gevc, sign);
    // Each yield is a sum of w times cell weights: per bin, the weight of its cells.
    std::vector<double> plain(selected.size(), 0.0), extended(selected.size(), 0.0);
    for (int i = probmap.rows() - 1; i >= 0; --i)
        for (int j = probmap.columns() - 1; j >= 0; --j) {
            const CellCentre c = cellcentre(i, j, dz, dt);
            const double weight = probmap[i][j] * c.factor * dz * dt;
            const datafiles::Bin* m = measuredbin(selected, c.p, c.theta);
            if (m) plain[std::size_t(m - selected.data())] += weight;
            // The same choice as the extended yield: a measured 0 borrows as well.
            const datafiles::Bin* e = m && m->w != 0.0 ? m : extendedbin(selected, c.p, c.theta);
            if (e) extended[std::size_t(e - selected.data())] += weight;
        }
    double vplain = 0.0, vextended = 0.0;
    for (std::size_t k = 0; k < selected.size(); ++k) {
        vplain += (plain[k] * selected[k].e) * (plain[k] * selected[k].e);
        vextended += (extended[k] * selected[k].e) * (extended[k] * selected[k].e);
    }
    // The yield is a positive multiple of the sum, so its error is that of the sum.
    return {finishyield(std::sqrt(vplain), gevc, length),
            finishyield(std::sqrt(vextended), gevc, length)};
}

DataYields datayielderrors(const datafiles::BinList& bins, datafiles::DataSetId set,
                           const numerics::Matrix& probmap, const YieldGeometry& geometry) {
    return datayielderrors(bins, set.gevc, set.sign, probmap, geometry.dz, geometry.dt,
                           geometry.length);
}

DataYields datayields(const datafiles::BinList& bins, datafiles::DataSetId set,
                      const numerics::Matrix& probmap, const YieldGeometry& geometry) {
    return datayields(bins, set.gevc, set.sign, probmap, geometry.dz, geometry.dt, geometry.length);
}

double datayield(const datafiles::BinList& bins, int gevc, int sign,
                 const numerics::Matrix& probmap, double dz, double dt, double length,
                 bool extend) {
    const DataYields y = datayields(bins, gevc, sign, probmap, dz, dt, length);
    return extend ? y.extended : y.plain;
}

const DataYields& DataYieldCache::get(const datafiles::BinList& bins, int gevc, int sign,
                                      const numerics::Matrix& probmap, double dz, double dt,
                                      double length) {
    std::uint64_t h = mix(
        mix(mix(mix(0, std::uint64_t(std::int64_t(gevc))), std::uint64_t(std::int64_t(sign))), dz),
        dt);
    h = mix(mix(h, length), std::uint64_t(bins.count));
    for (const datafiles::Bin& b : bins.items()) {
        h = mix(mix(mix(mix(h, b.pmin), b.pmax), b.thmin), b.thmax);
        h = mix(mix(h, b.w), std::uint64_t(std::uint32_t(b.gevc)) << 8 | std::uint8_t(b.sign));
    }
    h = mix(mix(h, std::uint64_t(std::uint32_t(probmap.rows()))),
            std::uint64_t(std::uint32_t(probmap.columns())));
    for (int i = 0; i < probmap.rows(); ++i)
        for (int j = 0; j < probmap.columns(); ++j) h = mix(h, probmap[i][j]);
    if (!filled_ || h != digest_) {
        yields_ = datayields(bins, gevc, sign, probmap, dz, dt, length);
        digest_ = h;
        filled_ = true;
    }
    return yields_;
}

namespace {

// Cell centres of a map geometry in the walk order (rows last to first, columns last
// to first), also as points prepared for the model. They depend only on
// the map's shape and cell sizes.
struct MapCentres {
    int rows = -1, columns = -1;
    std::uint64_t dz = 0, dt = 0;
    std::vector<CellCentre> centres;
    std::vector<SwPoint> points;  // the same centres prepared for swmodel
};

const MapCentres& mapcentres(int rows, int columns, double dz, double dt) {
    thread_local MapCentres m;
    if (m.rows == rows && m.columns == columns && m.dz == std::bit_cast<std::uint64_t>(dz) &&
        m.dt == std::bit_cast<std::uint64_t>(dt))
        return m;
    m.rows = rows;
    m.columns = columns;
    m.dz = std::bit_cast<std::uint64_t>(dz);
    m.dt = std::bit_cast<std::uint64_t>(dt);
    m.centres.clear();
    m.points.clear();
    for (int i = rows - 1; i >= 0; --i)
        for (int j = columns - 1; j >= 0; --j) {
            m.centres.push_back(cellcentre(i, j, dz, dt));
            m.points.push_back(swpoint(m.centres.back().p, m.centres.back().theta));
        }
    return m;
}

}  // namespace

double fityield(ModelFn model, const double* c, int gevc, const numerics::Matrix& probmap,
                double dz, double dt, double length) {
    return fityieldat(model, c, double(gevc), probmap, dz, dt, length);
}

void fityieldgradient(const double* c, int gevc, const numerics::Matrix& probmap, double dz,
                      double dt, double length, double* out) {
    fityieldgradientat(c, double(gevc), probmap, dz, dt, length, out);
}

double fityieldat(ModelFn model, const double* c, double beam, const numerics::Matrix& probmap,
                  double dz, double dt, double length) {
    const int rows = probmap.rows(), columns = probmap.columns();
    const MapCentres& m = mapcentres(rows, columns, dz, dt);
    thread_local std::vector<double> values;
    values.resize(m.centres.size());
    if (model == swmodel) {
        swpointvalues(m.points, beam, c, values.data());
    } else if (model) {
        // Any other model runs here, on this thread, in the walk order.
        for (std::size_t k = 0; k < values.size(); ++k)
            values[k] = model(m.centres[k].p, m.centres[k].theta, beam, c);
    } else {
        return finishyield(0.0, beam, length);
    }
    double s = 0.0;
    std::size_t k = 0;
    for (int i = rows - 1; i >= 0; --i)
        for (int j = columns - 1; j >= 0; --j, ++k)
            s += probmap[i][j] * m.centres[k].factor * values[k] * dz * dt;
    return finishyield(s, beam, length);
}

// The yield is linear in the model values, so its gradient is the same sum over the
// cells with the model's gradient in place of its value.
void fityieldgradientat(const double* c, double beam, const numerics::Matrix& probmap, double dz,
                        double dt, double length, double* out) {
    const int rows = probmap.rows(), columns = probmap.columns();
    const MapCentres& m = mapcentres(rows, columns, dz, dt);
    double s[7] = {0, 0, 0, 0, 0, 0, 0}, d[7];
    std::size_t k = 0;
    for (int i = rows - 1; i >= 0; --i)
        for (int j = columns - 1; j >= 0; --j, ++k) {
            swmodelgradient(m.centres[k].p, m.centres[k].theta, beam, c, d);
            for (int q = 0; q < 7; ++q)
                s[q] += probmap[i][j] * m.centres[k].factor * d[q] * dz * dt;
        }
    for (int q = 0; q < 7; ++q) out[q] = finishyield(s[q], beam, length);
}

double fityield(ModelFn model, const double* c, int gevc, const numerics::Matrix& probmap,
                const YieldGeometry& geometry) {
    return fityield(model, c, gevc, probmap, geometry.dz, geometry.dt, geometry.length);
}

FitYield fityieldwitherror(const double* c, int gevc, const numerics::Matrix& probmap,
                           const numerics::FitResult& fit, const YieldGeometry& geometry) {
    FitYield out;
    out.value = fityield(swmodel, c, gevc, probmap, geometry);
    double gradient[datafiles::nmodelparams];
    fityieldgradient(c, gevc, probmap, geometry.dz, geometry.dt, geometry.length, gradient);
    out.error = numerics::propagatederror(gradient, fit);
    return out;
}

}  // namespace analysis
