#include "python/fitcontrol.h"

#include <cmath>
#include <limits>
#include <string>

#include "analysis/fitrequest.h"
#include "analysis/paramlimits.h"
#include "datafiles/modelparams.h"
#include "python/convert.h"

namespace pionpy {

namespace {

constexpr int n = datafiles::nmodelparams;

// The parameter a name ("c1" ... "c8" or "c_1" ... "c_8", not c5) stands for.
int paramof(py::handle name, const char* argument) {
    const std::string expected =
        std::string(argument) + ": expected the names c1, c2, c3, c4, c6, c7 or c8";
    if (!py::isinstance<py::str>(name))
        throw py::type_error(expected + ", got " + std::string(py::str(py::type::of(name))));
    const std::string text = name.cast<std::string>();
    const int i = datafiles::paramofname(text);
    if (i < 0) throw py::value_error(expected + ", got " + std::string(py::repr(name)));
    return i;
}

// A finite number, or none for None when allowed.
std::optional<double> finite(py::handle value, const std::string& what, bool none) {
    if (none && value.is_none()) return std::nullopt;
    if (py::isinstance<py::bool_>(value) ||
        !(py::isinstance<py::int_>(value) || py::isinstance<py::float_>(value) ||
          py::hasattr(value, "__float__")))
        throw py::type_error(what + ": a number expected, got " +
                             std::string(py::str(py::type::of(value))));
    const double x = value.cast<double>();
    if (!std::isfinite(x))
        throw py::value_error(what + ": a finite number expected, got " +
                              std::string(py::repr(value)));
    return x;
}

}  // namespace

analysis::ParamControl paramcontrol(py::handle fix, py::handle limits) {
    // The arguments become the library's request records; its finishing step checks
    // them together, as it checks the program's options.
    using Kind = analysis::ControlEntry::Kind;
    analysis::ControlRequest r;
    if (py::isinstance<py::str>(limits)) {
        if (limits.cast<std::string>() != "physical")
            throw py::value_error("limits: \"physical\" or a dict of ranges expected, got " +
                                  std::string(py::repr(limits)));
        r.physical = true;
    } else if (!limits.is_none()) {
        if (!py::isinstance<py::dict>(limits))
            throw py::type_error("limits: \"physical\" or a dict of ranges expected, got " +
                                 std::string(py::str(py::type::of(limits))));
        for (auto [name, range] : py::reinterpret_borrow<py::dict>(limits)) {
            const int i = paramof(name, "limits");
            const std::string what = "limits[" + std::string(py::repr(name)) + "]";
            if (!py::isinstance<py::sequence>(range) || py::isinstance<py::str>(range) ||
                py::len(range) != 2)
                throw py::type_error(what + ": a pair (low, high) expected, None for an open side");
            const py::sequence pair = py::reinterpret_borrow<py::sequence>(range);
            numerics::ParamLimit l;
            l.lower =
                finite(pair[0], what, true).value_or(-std::numeric_limits<double>::infinity());
            l.upper = finite(pair[1], what, true).value_or(std::numeric_limits<double>::infinity());
            r.entries.push_back({Kind::limit, i, std::nullopt, l, what});
        }
    }
    if (!fix.is_none()) {
        // A dict of values (None: the starting value), or names held at their start.
        const bool values = py::isinstance<py::dict>(fix);
        if (!values && (!py::isinstance<py::iterable>(fix) || py::isinstance<py::str>(fix)))
            throw py::type_error("fix: a dict of values or a set of names expected, got " +
                                 std::string(py::str(py::type::of(fix))));
        for (py::handle name : py::reinterpret_borrow<py::iterable>(fix)) {
            const int i = paramof(name, "fix");
            std::optional<double> value;
            if (values)
                value = finite(py::reinterpret_borrow<py::dict>(fix)[name],
                               "fix[" + std::string(py::repr(name)) + "]", true);
            r.entries.push_back({Kind::fix, i, value, {}, "fix"});
        }
    }
    try {
        return analysis::finishcontrol(r);
    } catch (const analysis::RequestError& e) {
        throw py::value_error(e.what());
    }
}

std::vector<std::optional<double>> normsigmas(py::handle norm, const std::vector<int>& momenta) {
    std::vector<std::optional<double>> out(momenta.size());
    if (norm.is_none()) return out;
    const auto sigma = [](py::handle value, const std::string& what) {
        if (py::isinstance<py::str>(value)) {
            if (value.cast<std::string>() != "free")
                throw py::value_error(what + ": a normalisation error or \"free\" expected, got " +
                                      std::string(py::repr(value)));
            return std::numeric_limits<double>::infinity();
        }
        if (py::isinstance<py::bool_>(value) ||
            !(py::isinstance<py::int_>(value) || py::isinstance<py::float_>(value)))
            throw py::type_error(what + ": a normalisation error or \"free\" expected, got " +
                                 std::string(py::str(py::type::of(value))));
        const double x = value.cast<double>();
        // An infinite error is a free factor, asked for by its word.
        if (!(x > 0.0) || !std::isfinite(x))
            throw py::value_error(what +
                                  ": a finite normalisation error above 0 (or \"free\") "
                                  "expected, got " +
                                  std::string(py::repr(value)));
        return x;
    };
    if (!py::isinstance<py::dict>(norm)) {
        const double s = sigma(norm, "norm");
        for (auto& o : out) o = s;
        return out;
    }
    const py::dict given = py::reinterpret_borrow<py::dict>(norm);
    for (auto [key, value] : given) {
        const int gevc = beammomentum(key, "norm (each key)");
        bool known = false;
        for (std::size_t k = 0; k < momenta.size(); ++k)
            if (momenta[k] == gevc) {
                out[k] = value.is_none()
                             ? std::nullopt
                             : std::optional(sigma(value, "norm[" + std::to_string(gevc) + "]"));
                known = true;
            }
        if (!known)
            throw py::value_error("norm: " + std::to_string(gevc) +
                                  " GeV/c is not the beam momentum of a data set fitted");
    }
    return out;
}

void addfitcontrol(py::module_& m) {
    m.def(
        "physical_limits",
        [] {
            py::dict out;
            const std::vector<numerics::ParamLimit> limits = analysis::physicallimits();
            for (int i = 0; i < n; ++i)
                out[py::str(analysis::paramkey(i))] =
                    py::make_tuple(limits[std::size_t(i)].lower, limits[std::size_t(i)].upper);
            return out;
        },
        R"(The physical range of each parameter as a dict {"c1": (0.0, 100.0), ...}: the ranges of limits="physical", to change one: limits={**pionfit.physical_limits(), "c3": (0, 50)}.)");
}

}  // namespace pionpy
