// The warnings of a fit's result record: which parameters end on a cap of the physical
// limits (and which bounds are no caps), and which fits have no warnings at all.
#include "analysis/fitwarnings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "analysis/paramlimits.h"

namespace {

using numerics::FitStatus;
using numerics::ParamLimit;

// A base point on no bound of the physical limits, so that a case can be warned only for the
// parameters it moves.
constexpr datafiles::ModelParams inside{2.0, 1.0, 4.0, 1.5, 4.0, 0.1, 8.0};

// Gives the whole warning, compared word for word below. The value is passed as text because c1
// carries a unit and the other parameters do not.
std::string capped(const char* name, const char* value) {
    return std::string(name) + " ends on " + value +
           ", a cap of its physical range and no physical boundary: the data do not bound it";
}

TEST(FitWarnings, ParametersOnACapOfThePhysicalLimits) {
    const std::vector<ParamLimit> physical = analysis::physicallimits();
    // Both copies change c1 alone: one holds it fixed, the other swaps its cap of 100 for a range
    // ending at 50. Ending on either value must then give no warning.
    std::vector<ParamLimit> heldc1 = physical, ownc1 = physical;
    heldc1[0].fixed = true;
    ownc1[0] = {false, 0.0, 50.0};
    const std::string c1 = capped("c1", "100 b/(GeV/c sr)");
    const struct {
        const char* name;
        std::vector<std::pair<int, double>> at;  // parameters moved from inside
        std::vector<ParamLimit> limits;
        FitStatus status;
        // Order counts here, since the vectors are compared as a whole: the warnings follow the
        // parameter index, not the size or kind of the cap.
        std::vector<std::string> warned;
    } cases[] = {
        {"c1 on its cap", {{0, 100.0}}, physical, FitStatus::convergedatlimit, {c1}},
        {"c1 below its cap", {{0, 99.999}}, physical, FitStatus::converged, {}},
        {"c3 on its cap",
         {{2, 100.0}},
         physical,
         FitStatus::convergedatlimit,
         {capped("c3", "100")}},
        {"every other cap, in order",
         {{1, 5.0}, {3, 5.0}, {4, 20.0}, {6, 30.0}},
         physical,
         FitStatus::convergedatlimit,
         {capped("c2", "5"), capped("c4", "5"), capped("c6", "20"), capped("c8", "30")}},
        {"c7 on 1, the beam momentum", {{5, 1.0}}, physical, FitStatus::convergedatlimit, {}},
        {"every parameter on 0",
         {{0, 0.0}, {1, 0.0}, {2, 0.0}, {3, 0.0}, {4, 0.0}, {5, 0.0}, {6, 0.0}},
         physical,
         FitStatus::convergedatlimit,
         {}},
        {"c1 held at 100", {{0, 100.0}}, heldc1, FitStatus::converged, {}},
        {"c1 on a range of the user's", {{0, 50.0}}, ownc1, FitStatus::convergedatlimit, {}},
        {"no limits", {{0, 100.0}}, {}, FitStatus::converged, {}},
        {"a fit that did not converge", {{0, 100.0}}, physical, FitStatus::iterationlimit, {}},
    };
    // No fit is run. Each result is filled in by hand, so status, parameters and limits can be
    // combined freely, even a parameter on its cap with a status that did not converge.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        analysis::DataSetFit f;
        f.method = analysis::FitMethod::newton;
        f.solver.status = c.status;
        f.solver.chisquare = 100.0;
        f.solver.params.assign(inside.begin(), inside.end());
        // The moved values are set exactly, which matters for c1: 100 is warned while 99.999, just
        // short of the cap, is not.
        for (const auto& [i, value] : c.at) f.solver.params[std::size_t(i)] = value;
        EXPECT_EQ(analysis::fitwarnings(f, c.limits), c.warned);

        // A global fit's shared parameters alike, its factors after them left alone.
        analysis::GlobalFit g;
        // The factor is appended at index 7, behind the shared parameters, and its value of 1
        // gives no cause for a normalisation warning. The expected list thus stays the one of the
        // single fit.
        g.solver = f.solver;
        g.solver.params.push_back(1.0);
        g.sets.push_back({{3, 0}, 80, 50.0, 0.05, 7, 1.0, 0.01, 0.0});
        EXPECT_EQ(analysis::fitwarnings(g, c.limits), c.warned);
    }
}

}  // namespace
