// pionfit yield: the useful pion yield against beam momentum from the global fit of
// each charge (yieldrequest.h), as a table, JSON and a HEPData submission. With
// --output the command goes to pionfit-plot, which draws the picture too
// (yieldplot.cpp), so that pionfit itself never loads the drawing libraries.
#include <memory>

#include "pionfit/command.h"
#include "pionfit/handover.h"
#include "pionfit/yieldrequest.h"

namespace pionfit {

Command addyield(CLI::App& app, const Common& common) {
    auto q = std::make_shared<YieldRequest>();
    CLI::App* sub = addyieldoptions(app, *q);
    return {sub, [&common, q]() -> int {
                if (!q->output.empty()) handover("yield --output", "pionfit-plot", common.argv);
                yieldoutputs(*q, common.data, computeyields(*q, common.data, common.strict));
                return 0;
            }};
}

}  // namespace pionfit
