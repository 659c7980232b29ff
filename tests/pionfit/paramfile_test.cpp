// The parameter file writer refuses a parameter that is not a finite number, naming
// it as every output names it (c3, not the file's own column header c_3), and
// writes nothing.
#include "pionfit/paramfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "pionfit/failure.h"
#include "tests/datafiles/tempdir.h"

namespace {

struct NotFinite {
    int index;  // in datafiles::ModelParams
    double value;
    const char* name;
};

TEST(ParamFile, RefusesAValueThatIsNotFiniteByItsName) {
    const NotFinite cases[] = {
        {0, std::numeric_limits<double>::quiet_NaN(), "c1"},
        {2, std::numeric_limits<double>::infinity(), "c3"},
        {4, -std::numeric_limits<double>::infinity(), "c6"},
        {6, std::numeric_limits<double>::quiet_NaN(), "c8"},
    };
    for (const NotFinite& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.path() + "/SWpar.txt";
        datafiles::ModelParams params{1.2, 0.95, 3.1, 1.5, 4.0, 0.09, 7.6};
        params[std::size_t(c.index)] = c.value;
        pionfit::ParamFileWriter writer(path);
        try {
            writer.commit({"a", "b", "c", "d"}, params);
            ADD_FAILURE() << "written";
        } catch (const pionfit::Failure& e) {
            EXPECT_EQ(std::string(e.what()),
                      "cannot write " + path + ": " + c.name + " is not a finite number");
        }
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

}  // namespace
