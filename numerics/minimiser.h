// Incremental descent minimiser: each minimiserstep call performs one iteration
// (direction, normalisation, line search by bracketing and bisection, move).
//
// The caller sets the record up once with minimiserinit and then calls
// minimiserstep as often as it likes; the record carries no history beyond x,
// iterations and laststep. Three ways to get a direction: steepest descent from a
// gradient routine, Newton from gradient and Hessian routines, or the caller's own.
//
// Distances along a line are in units of the parameter space (the direction is
// normalised to unit Euclidean length); steptol, ftol and maxstep are absolute.
#pragma once

#include <cstdint>

#include "numerics/vecmat.h"

namespace numerics {

struct Minimiser;

// The function to minimise at the n parameters x. It may be called repeatedly at the
// same point and must give the same value each time; it must not keep the address x
// (the minimiser passes both its x and its own work arrays).
using ObjectiveFn = double (*)(const double* x, Minimiser& m);
// Writes the n partial derivatives at x into out[0 .. n-1].
using GradientFn = void (*)(const double* x, Minimiser& m, double* out);
// Writes the n x n second derivatives at x into out (an n x n matrix).
using HessianFn = void (*)(const double* x, Minimiser& m, Matrix& out);
// Fills m.direction (n values) with a search direction.
using DirectionFn = void (*)(Minimiser& m);

struct Minimiser {
    std::int32_t n = 0;           // number of parameters
    std::int32_t iterations = 0;  // line searches completed
    ObjectiveFn objective = nullptr;
    GradientFn gradient = nullptr;  // may be null
    HessianFn hessian = nullptr;    // may be null
    void* userdata = nullptr;       // the caller's context, not owned
    void* aux = nullptr;            // state of a caller-supplied direction routine, not owned
    double* x = nullptr;            // n current parameters, changed in place by minimiserstep
    Vector direction;               // n values; unit length after a step that did not return 2
    double laststep = -1.0;         // signed distance chosen by the last line search
    DirectionFn directionfn = nullptr;
    double steptol = 1e-15;  // step resolution
    double ftol = 1e-15;     // smallest decrease that counts as an improvement
    double initstep = 1.0;   // first trial distance along a new direction
    double maxstep = 1e30;   // the line search stops beyond this distance

    // The zero vector minimiserinit creates; x points at it until the caller stores
    // the address of its own parameter block in x. The caller's block must then hold
    // n doubles and outlive every minimiserstep call.
    Vector ownx;

    Minimiser() = default;
    // Copying would leave the copy's x pointing into the original's ownx.
    Minimiser(const Minimiser&) = delete;
    Minimiser& operator=(const Minimiser&) = delete;
};

// Fills the record: n, iterations = 0, the routines, userdata and aux; x = a new zero
// vector of n (owned by the record, see ownx); direction = a vector of n;
// laststep = -1; steptol = ftol = 1e-15; initstep = 1; maxstep = 1e30. The direction
// routine is the given one, else newtondirection when a Hessian routine is given,
// else steepestdirection when a gradient routine is given, else none.
void minimiserinit(Minimiser& m, int n, ObjectiveFn objective, GradientFn gradient,
                   HessianFn hessian, void* userdata, void* aux, DirectionFn directionfn);

// One iteration. Returns 0 when x moved by laststep along the unit direction, 1 when
// no significant move was found (x unchanged, iterations and laststep updated), 2 when
// the direction was the zero vector, or there is no direction routine or objective
// (nothing else happened).
int minimiserstep(Minimiser& m);

// Forward differences of m.objective at p into g: the step for parameter i is the
// larger of 1e-8 and |1e-8 p[i]|, parameters taken from the last to the first;
// n + 1 objective evaluations.
void numgradient(const double* p, Minimiser& m, double* g);

// direction = -gradient(x). Without a gradient routine the direction is zero.
void steepestdirection(Minimiser& m);

// direction = -H^-1 g from the record's gradient and Hessian routines. A singular
// Hessian is not detected. Without both routines the direction is zero.
void newtondirection(Minimiser& m);

}  // namespace numerics
