#include "pionfit/paramfile.h"

#include <cmath>
#include <utility>

#include "pionfit/console.h"
#include "pionfit/failure.h"
#include "pvversion.h"

namespace pionfit {

std::array<std::string, 4> paramfileheader(const analysis::DataSetFit& f,
                                           const std::string& datadir, const std::string& source) {
    const numerics::FitResult& r = f.solver;
    std::string how;
    if (f.method == analysis::FitMethod::newton)
        how = format(
            "damped Gauss-Newton fit, %s after %d iterations on the LAS and forward "
            "bins%s: total chi-square %.10g over %d bins, edm %.3g",
            r.converged() ? "converged" : numerics::fitstatustext(r.status), r.iterations,
            f.correlated ? " (correlated forward errors)" : "", r.chisquare, r.nresiduals, r.edm);
    else
        how = format(
            "%d steepest-descent iterations on the LAS and forward bins: total "
            "chi-square %.10g over %d bins",
            r.iterations, f.steps.empty() ? f.startchisquare : f.steps.back().chisquare,
            r.nresiduals);
    return {
        "Sanford-Wang parameters of " + datafiles::datasetlabel(f.set) + " fitted by pionfit " +
            pv::version,
        "data directory " + datadir + ", started from " + source,
        how,
        "c_1 [mb/(GeV/c sr)]  c_2  c_3  c_4  c_6  c_7  c_8",
    };
}

ParamFileWriter::ParamFileWriter(std::string path) : path_(path), file_(std::move(path)) {
    if (file_.error()) fail("cannot write " + *file_.error());
}

void ParamFileWriter::commit(const std::array<std::string, 4>& header,
                             const datafiles::ModelParams& params) {
    for (int i = 0; i < datafiles::nmodelparams; ++i)
        if (!std::isfinite(params[std::size_t(i)]))
            fail(format("cannot write %s: c_%d is not a finite number", path_.c_str(),
                        datafiles::paramlabel(i)));
    std::string content;
    for (std::string line : header) {
        for (char& ch : line)
            if (ch == '\n' || ch == '\r' || ch == '\0') ch = ' ';
        content += line + "\n";
    }
    content += format("%.17g %.17g %.17g %.17g %.17g %.17g %.17g\n", params[0] * 1000.0, params[1],
                      params[2], params[3], params[4], params[5], params[6]);
    file_.write(content.data(), content.size());
    if (auto error = file_.commit()) fail("cannot write " + *error);
}

}  // namespace pionfit
