// A least-squares problem for the solver's tests: residuals and Jacobian given as one
// function of x, with Eigen types.
#pragma once

#include <functional>
#include <utility>

#include <Eigen/Dense>

#include "numerics/lmfit.h"

namespace testproblem {

class Problem : public numerics::ResidualProblem {
  public:
    using Fn =
        std::function<void(const Eigen::VectorXd& x, Eigen::VectorXd& r, Eigen::MatrixXd& J)>;
    Problem(int n, int m, Fn fn) : n_(n), m_(m), fn_(std::move(fn)) {}
    int parameters() const override { return n_; }
    int residuals() const override { return m_; }
    double chisquare(const double* x) override {
        Eigen::VectorXd r;
        Eigen::MatrixXd J;
        fn_(Eigen::Map<const Eigen::VectorXd>(x, n_), r, J);
        return r.squaredNorm();
    }
    void jacobian(const double* x, double* r, double* J) override {
        Eigen::VectorXd rv;
        Eigen::MatrixXd Jm;
        fn_(Eigen::Map<const Eigen::VectorXd>(x, n_), rv, Jm);
        Eigen::Map<Eigen::VectorXd>(r, m_) = rv;
        Eigen::Map<Eigen::MatrixXd>(J, m_, n_) = Jm;
    }

  private:
    int n_, m_;
    Fn fn_;
};

// chi2 = (x - a)^T C^-1 (x - a) + 5 over five residuals (three for x, two constant):
// the minimum is a with chi2 5 and the covariance C.
struct Quadratic {
    Eigen::MatrixXd C =
        (Eigen::MatrixXd(3, 3) << 4.0, 1.2, -0.3, 1.2, 1.0, 0.1, -0.3, 0.1, 0.25).finished();
    Eigen::VectorXd a = (Eigen::VectorXd(3) << 3.0, -1.0, 1e-3).finished();
    Eigen::MatrixXd L = Eigen::LLT<Eigen::MatrixXd>(C.inverse()).matrixU();  // L^T L = C^-1
    Problem problem{3, 5, [this](const Eigen::VectorXd& x, Eigen::VectorXd& r, Eigen::MatrixXd& J) {
                        r.resize(5);
                        J = Eigen::MatrixXd::Zero(5, 3);
                        r.head(3) = L * (x - a);
                        r[3] = 1.0;
                        r[4] = 2.0;
                        J.topRows(3) = L;
                    }};
};

}  // namespace testproblem
