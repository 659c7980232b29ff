// Values and errors rounded for people by the Particle Data Group's rule.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "foundation/roundtoerror.h"

namespace {

TEST(RoundToError, TheErrorsLeadingDigitsChooseThePrecision) {
    struct Case {
        double value, error;
        const char* shown;
        const char* error_shown;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0.827, 0.119, "0.83", "0.12"},      // 119: two digits
        {0.827, 0.354, "0.83", "0.35"},      // 354: still two
        {0.827, 0.367, "0.8", "0.4"},        // 367: one digit
        {0.827, 0.949, "0.8", "0.9"},        // 949: one digit
        {1.2341, 0.0097, "1.234", "0.010"},  // 970: up to 1000, two digits
        {0.5, 0.996, "0.5", "1.0"},          // 996: up to 1.0, two digits
        {12345.0, 567.0, "12300", "600"},    // places above the unit
        {12345.0, 1234.0, "12300", "1200"},  //
        {-0.00421, 0.00113, "-0.0042", "0.0011"},
        {0.1, 0.1, "0.10", "0.10"},          // an exact power of ten
        {0.001, 0.001, "0.0010", "0.0010"},  //
        {-0.004, 0.1, "0.00", "0.10"},       // no negative zero
        {1.63, 0.0, "1.63", ""},             // no error: four digits, no error
        {1.23456, -1.0, "1.235", ""},        //
        {1.23456, inf, "1.235", ""},         //
        {std::nan(""), 0.1, "nan", ""},      //
    };
    for (const Case& c : cases) {
        const foundation::RoundedValue r = foundation::roundtoerror(c.value, c.error);
        EXPECT_EQ(r.value, c.shown) << c.value << " +- " << c.error;
        EXPECT_EQ(r.error, c.error_shown) << c.value << " +- " << c.error;
    }
}

TEST(RoundToError, TypographicMinus) {
    EXPECT_EQ(foundation::roundtoerror(-1.25, 0.5, true).value, "\u22121.3");
    EXPECT_EQ(foundation::roundtoerror(-1.25, 0.5, false).value, "-1.3");
    EXPECT_EQ(foundation::roundtoerror(1.25, 0.5, true).value, "1.3");
}

}  // namespace
