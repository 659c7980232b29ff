#include "python/bins.h"

#include <cmath>
#include <string>

#include "python/convert.h"

namespace pionpy {

namespace {

py::array_t<double> field(py::handle bins, const char* name) {
    py::object column;
    try {
        column = bins[py::str(name)];
    } catch (const py::error_already_set&) {
        throw py::type_error(std::string("bins: a structured array or a mapping with the field '") +
                             name + "' expected (pmin, pmax, thmin, thmax, value, error)");
    }
    py::array_t<double> a = realarray(column, (std::string("bins['") + name + "']").c_str());
    if (a.ndim() != 1)
        throw py::value_error(std::string("bins['") + name +
                              "']: one value per bin expected, got " + std::to_string(a.ndim()) +
                              " dimensions");
    return a;
}

}  // namespace

std::vector<datafiles::Bin> readbins(py::handle bins, bool withvalues) {
    std::vector<py::array_t<double>> columns;
    for (const char* name : {"pmin", "pmax", "thmin", "thmax", "value", "error"})
        if (withvalues || columns.size() < 4) columns.push_back(field(bins, name));
    const py::ssize_t n = columns.front().shape(0);
    for (const py::array_t<double>& c : columns)
        if (c.shape(0) != n)
            throw py::value_error("bins: the fields hold different numbers of bins (" +
                                  std::to_string(n) + " and " + std::to_string(c.shape(0)) + ")");
    std::vector<datafiles::Bin> out(std::size_t(n), datafiles::Bin{});
    for (py::ssize_t k = 0; k < n; ++k) {
        datafiles::Bin& b = out[std::size_t(k)];
        b.pmin = columns[0].at(k);
        b.pmax = columns[1].at(k);
        b.thmin = columns[2].at(k);
        b.thmax = columns[3].at(k);
        if (withvalues) {
            b.w = columns[4].at(k);
            b.e = columns[5].at(k);
        }
        // A bin that is not numbers or covers nothing would average to 0 or nan.
        const std::string where = "bins: bin " + std::to_string(k) + " ";
        for (double x : {b.pmin, b.pmax, b.thmin, b.thmax, b.w, b.e})
            if (!std::isfinite(x))
                throw py::value_error(where + "holds a value that is not finite");
        if (!(b.pmin >= 0.0 && b.pmin < b.pmax))
            throw py::value_error(where + "has no momentum range (0 <= pmin < pmax)");
        if (!(b.thmin >= 0.0 && b.thmin < b.thmax))
            throw py::value_error(where + "has no angle range (0 <= thmin < thmax)");
    }
    return out;
}

}  // namespace pionpy
