/*
 * Reduces the interval options to one number, the rise in chi-square: --delta is taken as given,
 * --cl is converted through numerics, and with neither the rise is 1. The parser refuses the two
 * together, so the order of the tests in rise() does not hide a conflict.
 */
#include "pionfit/profileoptions.h"

#include <cmath>

#include "foundation/commandline.h"
#include "numerics/profile.h"
#include "pionfit/failure.h"

namespace pionfit {

double IntervalOptions::rise() const {
    if (delta) return *delta;
    // Must stand before the conversion; written as a negation so that a level that is not a number
    // is refused too.
    if (cl && !(*cl > 0.0 && *cl < 1.0)) usage("--cl: the level must lie above 0 and below 1");
    if (cl) return numerics::deltaforlevel(*cl);
    return 1.0;
}

void addintervaloptions(CLI::App& cmd, IntervalOptions& o, bool withminos) {
    if (withminos)
        cmd.add_flag("--minos", o.minos,
                     "profile-likelihood interval of every fitted parameter (asymmetric errors)");
    // Kept so that --cl can exclude it; in CLI11 the exclusion then holds both ways.
    CLI::Option* delta = foundation::numberin(
        cmd.add_option("--delta", o.delta,
                       "the interval where the profiled chi-square rises by less than this "
                       "(default 1; 4 for two standard errors)")
            ->type_name("D"),
        0.0, HUGE_VAL, false, true);
    foundation::numberin(cmd.add_option("--cl", o.cl,
                                        "or the interval of this confidence level for one "
                                        "parameter (0.6827: delta 1; 0.95: 3.84)")
                             ->type_name("LEVEL"),
                         0.0, 1.0, false, true)
        ->excludes(delta);
}

}  // namespace pionfit
