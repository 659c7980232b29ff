/*
 * Converts a JSON value by recursion: a scalar becomes one Python object at once, while an array
 * or object calls the same function for each element and gathers the results in a new list or
 * dict.
 */
#include "python/jsonvalue.h"

#include <stdexcept>
#include <string>

namespace pionpy {

namespace py = pybind11;

py::object topython(const analysis::Json& value) {
    using T = analysis::Json::value_t;
    switch (value.type()) {
        case T::null:
            return py::none();
        case T::boolean:
            return py::bool_(value.get<bool>());
        case T::number_integer:
            return py::int_(value.get<long long>());
        // Read apart from signed integers, so that a value above the signed 64-bit maximum, such
        // as 2^63, does not turn negative.
        case T::number_unsigned:
            return py::int_(value.get<unsigned long long>());
        case T::number_float:
            return py::float_(value.get<double>());
        case T::string:
            return py::str(value.get_ref<const std::string&>());
        case T::array: {
            py::list out;
            for (const analysis::Json& item : value) out.append(topython(item));
            return out;
        }
        case T::object: {
            py::dict out;
            for (const auto& [key, item] : value.items()) out[py::str(key)] = topython(item);
            return out;
        }
        default:
            break;  // binary and discarded values are not made by the library
    }
    throw std::logic_error("a JSON value of no Python form");
}

}  // namespace pionpy
