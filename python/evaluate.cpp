// pionfit.model, bin_average, chisquare and yields: the library's own routines on
// NumPy arrays and data sets, with the GIL released while they compute.
#include "python/evaluate.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <array>
#include <cmath>
#include <mutex>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "analysis/model.h"
#include "analysis/objective.h"
#include "analysis/swgrid.h"
#include "analysis/yield.h"
#include "python/bins.h"
#include "python/convert.h"
#include "python/datasets.h"

namespace pionpy {

namespace {

// The model at every point of the broadcast shape of p, theta and beam; a float when
// all three are scalars (or 0-d arrays).
py::object model(py::handle p, py::handle theta, py::handle beam, py::handle params) {
    const datafiles::ModelParams c = toparams(params);
    py::module_ np = py::module_::import("numpy");
    const py::array_t<double> ap = realarray(p, "p"), at = realarray(theta, "theta"),
                              ab = realarray(beam, "beam");
    // The model is defined for these alone: outside them it would give 0 or nan as if
    // it were an answer.
    requireeach(ap, "p", 0.0, HUGE_VAL, false, "pion momenta of 0 GeV/c or more");
    requireeach(at, "theta", 0.0, std::numbers::pi, false, "angles from 0 to pi rad");
    requireeach(ab, "beam", 0.0, HUGE_VAL, true, "beam momenta above 0 GeV/c");
    // numpy's broadcasting, and its ValueError for shapes that do not broadcast.
    const py::tuple b = np.attr("broadcast_arrays")(ap, at, ab);
    std::array<py::array_t<double>, 3> in;
    for (std::size_t k = 0; k < 3; ++k)
        in[k] = py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(b[k]);
    const double *pp = in[0].data(), *tt = in[1].data(), *bb = in[2].data();
    if (in[0].ndim() == 0) return py::float_(analysis::swmodel(*pp, *tt, *bb, c.data()));
    py::array_t<double> out(std::vector<py::ssize_t>(in[0].shape(), in[0].shape() + in[0].ndim()));
    const std::size_t n = std::size_t(out.size());
    double* o = out.mutable_data();
    {
        py::gil_scoped_release nogil;
        for (std::size_t k = 0; k < n; ++k) o[k] = analysis::swmodel(pp[k], tt[k], bb[k], c.data());
    }
    return out;
}

// The bin averages of the given bins at an integer beam momentum.
py::array_t<double> binaverages(std::vector<datafiles::Bin> bins, int beam,
                                const datafiles::ModelParams& c) {
    std::vector<double> out(bins.size());
    {
        py::gil_scoped_release nogil;
        std::vector<const datafiles::Bin*> pointers;
        for (const datafiles::Bin& b : bins) pointers.push_back(&b);
        analysis::SwGrid grid;
        analysis::swgridbuild(grid, pointers, beam);
        if (!bins.empty()) analysis::swgridaverages(grid, c.data(), out.data());
    }
    return toarray(out);
}

py::array_t<double> binaverage(py::handle bins, py::handle beam, py::handle params) {
    const datafiles::ModelParams c = toparams(params);
    if (py::isinstance<DataSet>(bins)) {
        const DataSet& d = todataset(bins, "bins");
        std::vector<datafiles::Bin> own;
        for (const datafiles::Bin& b : d.source->bins().items())
            if (datafiles::inset(b, d.set)) own.push_back(b);
        return binaverages(std::move(own), beam.is_none() ? d.set.gevc : beammomentum(beam, "beam"),
                           c);
    }
    if (beam.is_none()) throw py::type_error("beam: a whole number of GeV/c expected, got None");
    return binaverages(readbins(bins, false), beammomentum(beam, "beam"), c);
}

analysis::Region regionof(const std::string& part) {
    if (part == "total") return analysis::Region::both;
    if (part == "las") return analysis::Region::las;
    if (part == "forward") return analysis::Region::forward;
    throw py::value_error("part: \"total\", \"las\" or \"forward\" expected, got \"" + part + "\"");
}

// The result of chisquare.
struct ChiSquareResult {
    std::string label, part;
    analysis::ChiSquare value;
};

ChiSquareResult chisquare(py::handle dataset, py::handle params, const std::string& part) {
    const DataSet& d = todataset(dataset, "dataset");
    const analysis::Region region = regionof(part);
    const datafiles::ModelParams c = d.paramsor(params);
    ChiSquareResult r{d.label(), part, {}};
    py::gil_scoped_release nogil;
    // The data set's prepared evaluation when no other thread is using it, else one of
    // this call's own: the same sums either way.
    DataSet::Evaluation& kept = *d.evaluation;
    std::unique_lock<std::mutex> lock(kept.mutex, std::try_to_lock);
    analysis::FitContext own;
    analysis::FitContext& ctx = lock.owns_lock() ? kept.context : own;
    ctx.bins = &d.source->bins();
    ctx.model = analysis::swmodel;
    ctx.gevc = d.set.gevc;
    ctx.sign = std::int8_t(d.set.sign);
    r.value = analysis::chisquareof(ctx, analysis::selectorof(region), c.data());
    return r;
}

std::string chisquarerepr(const ChiSquareResult& r) {
    return "pionfit.ChiSquare(" + r.label + ", " + r.part + ": " +
           std::string(py::repr(py::float_(r.value.sum))) + " over " +
           std::to_string(r.value.nbins) + " bins)";
}

py::dict yields(py::handle dataset, py::handle params) {
    const DataSet& d = todataset(dataset, "dataset");
    if (!d.source->isfolder())
        throw Failure("yields need the probability map of a data folder; " + d.label() +
                      " was made from arrays");
    std::optional<datafiles::ModelParams> c =
        params.is_none() ? d.fileparams() : std::optional(toparams(params));
    const datafiles::DataSetId set = d.set;
    struct Yields {
        std::optional<analysis::DataYields> data;
        std::optional<double> fit;
    };
    // Without the probability map (told once when first looked for) every yield is
    // None, as pionfit report leaves them empty.
    const Yields y = d.source->withfolder([&](analysis::DataFolder& f) {
        Yields out;
        const numerics::Matrix* map = f.probmap();
        if (!map) return out;
        out.data = analysis::datayields(f.bins(), set, *map);
        if (c) out.fit = analysis::fityield(analysis::swmodel, c->data(), set.gevc, *map);
        return out;
    });
    py::dict out;
    out["data"] = y.data ? number(y.data->plain) : py::none();
    out["extended"] = y.data ? number(y.data->extended) : py::none();
    out["fit"] = number(y.fit);
    return out;
}

}  // namespace

void addevaluate(py::module_& m) {
    m.def(
        "model", &model, py::arg("p"), py::arg("theta"), py::arg("beam"), py::arg("params"),
        R"(The production model at points: c1 p^c2 (1 - p/P) exp(-c3 (p/P)^c4 - c6 theta (p - c7 P exp(c8 (cos theta - 1)))), 0 for p >= P.

p (GeV/c), theta (rad) and beam P (GeV/c) are numbers or arrays, broadcast together
as NumPy does; params the seven c1, c2, c3, c4, c6, c7, c8 (c1 in
barn/(GeV/c sr)). Every value finite, p at least 0, theta from 0 to pi and P above 0:
ValueError, naming the argument, otherwise. Returns barn/(GeV/c sr): a float for scalars, else an array of the
broadcast shape. The same numbers as the programs, bit for bit.)");
    m.def(
        "bin_average", &binaverage, py::arg("bins"), py::arg("beam") = py::none(),
        py::arg("params"),
        R"(The model averaged over each bin as the programs average it (a 10 x 10 grid of cell midpoints).

bins: a DataSet, its .bins, or a mapping of arrays with pmin, pmax (GeV/c), thmin,
thmax (rad); beam: the beam momentum, a whole number of GeV/c (for a DataSet its own
when None). Returns one average per bin, in the order given, barn/(GeV/c sr).)");

    py::class_<ChiSquareResult>(m, "ChiSquare",
                                "A chi-square of a data set: value, bins counted and the pulls "
                                "counted in twenty half-unit classes.")
        .def_property_readonly("value", [](const ChiSquareResult& r) { return r.value.sum; })
        .def_property_readonly("bins", [](const ChiSquareResult& r) { return r.value.nbins; })
        .def_property_readonly("part", [](const ChiSquareResult& r) { return r.part; })
        .def_property_readonly(
            "pulls",
            [](const ChiSquareResult& r) {
                py::array_t<int> a(py::ssize_t(r.value.pulls.size()));
                for (std::size_t k = 0; k < r.value.pulls.size(); ++k)
                    a.mutable_at(py::ssize_t(k)) = r.value.pulls[k];
                return a;
            },
            "Counts of the pulls r = (value - average) / error: class k takes floor(2r + 10) = "
            "k, class 0 everything below -4.5 and class 19 everything from 4.5 up; a pull that "
            "is not a number is in none.")
        .def("__float__", [](const ChiSquareResult& r) { return r.value.sum; })
        .def("__repr__", &chisquarerepr);
    m.def("chisquare", &chisquare, py::arg("dataset"), py::arg("params") = py::none(),
          py::arg("part") = "total",
          R"(The chi-square of a data set as the programs and the viewer form it.

The sum over the data set's bins, from the last to the first, of ((value - average) /
error)^2; part "total" (every bin), "las" or "forward". params: the seven parameters,
or None for the data set's parameter file. Returns a ChiSquare (float() gives the
value). The GIL is released while it computes.)");
    m.def("yields", &yields, py::arg("dataset"), py::arg("params") = py::none(),
          R"(The useful-pion yields of a data set, per proton and GeV of beam kinetic energy.

A dict: "data" and "extended" from the bins alone, "fit" from the model with params
(None: the data set's parameter file; the "fit" entry is None when there is none), as
pionfit report gives them. They come from the folder's probability map; without it
(told once as a pionfit.DataWarning) every entry is None. pionfit.Error for a data set
made from arrays.)");
}

}  // namespace pionpy
