#include "numerics/minimiser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

namespace {

using numerics::Minimiser;

// Test objectives read their settings through userdata.
struct Probe {
    double centre = 0.0;  // minimum of the one-dimensional parabolas
    double factor = 1.0;
    std::vector<std::vector<double>> calls;  // every point the objective saw
    std::vector<double> fixed;               // direction handed out by fixeddirection
};

Probe& probe(Minimiser& m) {
    return *static_cast<Probe*>(m.userdata);
}

void record(const double* x, Minimiser& m) {
    probe(m).calls.emplace_back(x, x + m.n);
}

double parabola(const double* x, Minimiser& m) {
    record(x, m);
    const double d = x[0] - probe(m).centre;
    return probe(m).factor * d * d;
}

double constant(const double* x, Minimiser& m) {
    record(x, m);
    return 3.0;
}

double linear(const double* x, Minimiser& m) {
    record(x, m);
    return 3.0 * x[0] + 5.0 * x[1];
}

void fixeddirection(Minimiser& m) {
    for (int i = 0; i < m.n; ++i) m.direction[std::size_t(i)] = probe(m).fixed[std::size_t(i)];
}

void zerogradient(const double*, Minimiser& m, double* out) {
    for (int i = 0; i < m.n; ++i) out[i] = 0.0;
}

void somehessian(const double*, Minimiser& m, numerics::Matrix& h) {
    for (int i = 0; i < m.n; ++i) h[i][i] = 1.0;
}

TEST(Minimiser, InitFillsTheRecordAndChoosesTheDirection) {
    Probe p;
    int aux = 0;
    Minimiser m;
    minimiserinit(m, 3, parabola, zerogradient, nullptr, &p, &aux, nullptr);
    EXPECT_EQ(m.n, 3);
    EXPECT_EQ(m.iterations, 0);
    EXPECT_EQ(m.objective, &parabola);
    EXPECT_EQ(m.userdata, &p);
    EXPECT_EQ(m.aux, &aux);
    ASSERT_NE(m.x, nullptr);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m.x[i], 0.0);
    EXPECT_EQ(m.direction.size(), 3u);
    EXPECT_EQ(m.laststep, -1.0);
    EXPECT_EQ(m.steptol, 1e-15);
    EXPECT_EQ(m.ftol, 1e-15);
    EXPECT_EQ(m.initstep, 1.0);
    EXPECT_EQ(m.maxstep, 1e30);

    struct Case {
        numerics::GradientFn gradient;
        numerics::HessianFn hessian;
        numerics::DirectionFn direction;
        numerics::DirectionFn chosen;
    };
    const Case cases[] = {
        {zerogradient, nullptr, nullptr, numerics::steepestdirection},
        {zerogradient, somehessian, nullptr, numerics::newtondirection},
        {nullptr, somehessian, nullptr, numerics::newtondirection},
        {zerogradient, somehessian, fixeddirection, fixeddirection},
        {nullptr, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        Minimiser r;
        minimiserinit(r, 2, parabola, c.gradient, c.hessian, &p, nullptr, c.direction);
        EXPECT_EQ(r.directionfn, c.chosen);
    }
}

TEST(Minimiser, ZeroDirectionChangesNothing) {
    Probe p;
    Minimiser m;
    minimiserinit(m, 2, parabola, zerogradient, nullptr, &p, nullptr, nullptr);
    double x[2] = {1.5, -2.0};
    m.x = x;
    m.iterations = 5;
    m.laststep = 0.25;
    EXPECT_EQ(minimiserstep(m), 2);
    EXPECT_EQ(x[0], 1.5);
    EXPECT_EQ(x[1], -2.0);
    EXPECT_EQ(m.iterations, 5);
    EXPECT_EQ(m.laststep, 0.25);
    EXPECT_TRUE(p.calls.empty());
}

TEST(Minimiser, NoDirectionRoutineReturnsTwo) {
    Probe p;
    Minimiser m;
    minimiserinit(m, 1, parabola, nullptr, nullptr, &p, nullptr, nullptr);
    EXPECT_EQ(minimiserstep(m), 2);
    EXPECT_EQ(m.iterations, 0);
}

TEST(Minimiser, ConstantObjectiveWalksPastMaxstep) {
    Probe p;
    p.fixed = {3.0, 4.0};
    Minimiser m;
    minimiserinit(m, 2, constant, nullptr, nullptr, &p, nullptr, fixeddirection);
    double x[2] = {1.0, 2.0};
    m.x = x;
    EXPECT_EQ(minimiserstep(m), 1);
    EXPECT_EQ(x[0], 1.0);
    EXPECT_EQ(x[1], 2.0);
    EXPECT_EQ(m.iterations, 1);
    // Middle points 1, 3, 7, 15, ...: the first beyond 1e30 is at most 2e30 + 1.
    EXPECT_GT(m.laststep, 1e30);
    EXPECT_LT(m.laststep, 2e30 + 2);
    // The direction was normalised to unit length.
    EXPECT_DOUBLE_EQ(m.direction[0], 0.6);
    EXPECT_DOUBLE_EQ(m.direction[1], 0.8);
    // Trial points: x itself, then x + 1 d, x + 3 d, ...
    ASSERT_GE(p.calls.size(), 3u);
    EXPECT_EQ(p.calls[0][0], 1.0);
    EXPECT_NEAR(p.calls[1][0], 1.0 + 0.6, 1e-15);
    EXPECT_NEAR(p.calls[2][1], 2.0 + 3 * 0.8, 1e-15);
}

struct LineCase {
    double start, centre, expectedmove;
    std::vector<double> firsttrials;  // t of the first trial points, derived by hand
};

TEST(Minimiser, ParabolaAlongTheLine) {
    const LineCase cases[] = {
        {0.5, 2.5, 2.0, {0.0, 1.0, 3.0}},
        // Worse at +1, so the search turns to the negative side: -2, then -6.
        {0.5, -2.5, -3.0, {0.0, 1.0, -2.0, -6.0}},
    };
    for (const LineCase& c : cases) {
        Probe p;
        p.centre = c.centre;
        p.fixed = {7.0};
        Minimiser m;
        minimiserinit(m, 1, parabola, nullptr, nullptr, &p, nullptr, fixeddirection);
        double x = c.start;
        m.x = &x;
        EXPECT_EQ(minimiserstep(m), 0);
        EXPECT_NEAR(m.laststep, c.expectedmove, 1e-15);
        EXPECT_NEAR(x, c.start + c.expectedmove, 1e-15);
        EXPECT_EQ(m.iterations, 1);
        ASSERT_GE(p.calls.size(), c.firsttrials.size());
        for (std::size_t i = 0; i < c.firsttrials.size(); ++i)
            EXPECT_EQ(p.calls[i][0], c.start + c.firsttrials[i]) << "trial " << i;
    }
}

double plateau(const double* x, Minimiser& m) {
    record(x, m);
    return std::fmax(0.0, std::fabs(x[0] - 2.0) - 1.0);  // 0 on [1, 3]
}

// The search meets the plateau at t = 1 and 3, brackets it as (-5, 3, 7) and then
// only finds equal values inside it; equal values never replace the middle point.
TEST(Minimiser, TiesDoNotMoveTheMiddle) {
    Probe p;
    p.fixed = {1.0};
    Minimiser m;
    minimiserinit(m, 1, plateau, nullptr, nullptr, &p, nullptr, fixeddirection);
    double x = 0.0;
    m.x = &x;
    EXPECT_EQ(minimiserstep(m), 0);
    EXPECT_EQ(m.laststep, 3.0);
    EXPECT_EQ(x, 3.0);
    const double firsttrials[] = {0, 1, 3, 7, -5, -1, 5, 1, 4, 2};
    ASSERT_GE(p.calls.size(), std::size(firsttrials));
    for (std::size_t i = 0; i < std::size(firsttrials); ++i)
        EXPECT_EQ(p.calls[i][0], firsttrials[i]) << "trial " << i;
}

TEST(Minimiser, TinyImprovementIsNotTaken) {
    Probe p;
    p.centre = 2.0;
    p.factor = 1e-16;  // f(0) = 4e-16, below ftol above the minimum
    p.fixed = {1.0};
    Minimiser m;
    minimiserinit(m, 1, parabola, nullptr, nullptr, &p, nullptr, fixeddirection);
    double x = 0.0;
    m.x = &x;
    EXPECT_EQ(minimiserstep(m), 1);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(m.iterations, 1);
    EXPECT_GT(m.laststep, 0.0);  // the search did find the lower side
}

TEST(Minimiser, NumgradientSteps) {
    Probe p;
    Minimiser m;
    minimiserinit(m, 2, linear, numerics::numgradient, nullptr, &p, nullptr, nullptr);
    const double at[2] = {0.0, 1e3};
    double g[2] = {0, 0};
    numerics::numgradient(at, m, g);
    ASSERT_EQ(p.calls.size(), 3u);
    // First the point itself, then the last parameter moved, then the first.
    EXPECT_EQ(p.calls[0], (std::vector<double>{0.0, 1e3}));
    EXPECT_EQ(p.calls[1][0], 0.0);
    EXPECT_NEAR(p.calls[1][1] - 1e3, 1e-5, 1e-12);
    EXPECT_EQ(p.calls[2][0], 1e-8);
    EXPECT_EQ(p.calls[2][1], 1e3);
    // f is about 5000, so its rounding (1e-12) over a step of 1e-8 limits g[0].
    EXPECT_NEAR(g[0], 3.0, 1e-3);
    EXPECT_NEAR(g[1], 5.0, 1e-6);

    p.calls.clear();
    const double negative[2] = {-1e3, 0.5};
    numerics::numgradient(negative, m, g);
    ASSERT_EQ(p.calls.size(), 3u);
    EXPECT_EQ(p.calls[1][1], 0.5 + 1e-8);
    EXPECT_NEAR(p.calls[2][0] + 1e3, 1e-5, 1e-12);
}

// f = (x - 1)^2 + 10 (y + 2)^2 + 0.5 (z - 3)^2 with numerical gradients.
double bowl(const double* x, Minimiser&) {
    return (x[0] - 1) * (x[0] - 1) + 10 * (x[1] + 2) * (x[1] + 2) + 0.5 * (x[2] - 3) * (x[2] - 3);
}

TEST(Minimiser, SteepestDescentConvergesOnABowl) {
    Minimiser m;
    minimiserinit(m, 3, bowl, numerics::numgradient, nullptr, nullptr, nullptr, nullptr);
    double x[3] = {4.0, 1.0, -2.0};
    m.x = x;
    double last = bowl(x, m);
    for (int k = 0; k < 300; ++k) {
        const int r = minimiserstep(m);
        ASSERT_NE(r, 2);
        const double f = bowl(x, m);
        if (r == 0) {
            EXPECT_LT(f, last - 1e-15);
        } else {
            EXPECT_EQ(f, last);
        }
        last = f;
    }
    EXPECT_NEAR(x[0], 1.0, 1e-6);
    EXPECT_NEAR(x[1], -2.0, 1e-6);
    EXPECT_NEAR(x[2], 3.0, 1e-6);
    EXPECT_EQ(m.iterations, 300);
}

// A curved valley with its minimum at (1, 1), with an exact gradient.
double valley(const double* x, Minimiser&) {
    const double a = 1 - x[0], b = x[1] - x[0] * x[0];
    return a * a + 5 * b * b;
}
void valleygradient(const double* x, Minimiser&, double* g) {
    const double b = x[1] - x[0] * x[0];
    g[0] = -2 * (1 - x[0]) - 20 * b * x[0];
    g[1] = 10 * b;
}

TEST(Minimiser, SteepestDescentFollowsACurvedValley) {
    Minimiser m;
    minimiserinit(m, 2, valley, valleygradient, nullptr, nullptr, nullptr, nullptr);
    double x[2] = {-1.2, 1.0};
    m.x = x;
    for (int k = 0; k < 2000 && valley(x, m) > 1e-14; ++k) ASSERT_NE(minimiserstep(m), 2);
    EXPECT_NEAR(x[0], 1.0, 1e-6);
    EXPECT_NEAR(x[1], 1.0, 1e-6);
}

// f = 0.5 x^T A x - b^T x: one Newton step lands on A^-1 b.
double quadform(const double* x, Minimiser&) {
    return 0.5 * (4 * x[0] * x[0] + 2 * x[0] * x[1] + 3 * x[1] * x[1]) - (1 * x[0] + 2 * x[1]);
}
void quadgradient(const double* x, Minimiser&, double* g) {
    g[0] = 4 * x[0] + x[1] - 1;
    g[1] = x[0] + 3 * x[1] - 2;
}
void quadhessian(const double*, Minimiser&, numerics::Matrix& h) {
    h[0][0] = 4;
    h[0][1] = 1;
    h[1][0] = 1;
    h[1][1] = 3;
}

TEST(Minimiser, NewtonStepReachesTheQuadraticMinimum) {
    Minimiser m;
    minimiserinit(m, 2, quadform, quadgradient, quadhessian, nullptr, nullptr, nullptr);
    double x[2] = {3.0, -4.0};
    m.x = x;
    EXPECT_EQ(minimiserstep(m), 0);
    // A^-1 b = (1/11) [[3, -1], [-1, 4]] (1, 2) = (1/11, 7/11). The line search
    // resolves a minimum only to about the root of the double precision; the
    // steepest-descent line from the start passes 0.03 away from this point.
    EXPECT_NEAR(x[0], 1.0 / 11.0, 1e-7);
    EXPECT_NEAR(x[1], 7.0 / 11.0, 1e-7);
}

TEST(Minimiser, SteepestDirectionIsTheNegatedGradient) {
    Minimiser m;
    minimiserinit(m, 2, quadform, quadgradient, nullptr, nullptr, nullptr, nullptr);
    double x[2] = {1.0, 1.0};
    m.x = x;
    numerics::steepestdirection(m);
    EXPECT_EQ(m.direction[0], -4.0);  // -(4 + 1 - 1)
    EXPECT_EQ(m.direction[1], -2.0);  // -(1 + 3 - 2)
}

}  // namespace
