/*
 * Runs the fits that need more than the plain steepest-descent command: Newton's method, errors, a
 * covariance matrix, all data sets at once, or parameter files written to a folder. The entry
 * point refuses options that contradict each other, loads the data and passes on to the routine
 * for one data set or for all. Both read the starting parameters and open their output files
 * before fitting, then call fitset, which fills one SetFit with the fit, its errors and the yield.
 * Printing and the writing of parameters work from that SetFit, and a fit that did not converge
 * makes the exit status a failure.
 */
#include "pionfit/newtonfit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>

#include "analysis/datasetfit.h"
#include "analysis/yield.h"
#include "datafiles/covariance.h"
#include "datafiles/probmap.h"
#include "datafiles/swpar.h"
#include "datafiles/textio.h"
#include "foundation/inputfile.h"
#include "pionfit/console.h"
#include "pionfit/fitoutput.h"
#include "pionfit/output.h"

namespace pionfit {

namespace fs = std::filesystem;

// Copies into the fixed-size array whatever the result holds: missing parameters stay zero,
// surplus ones are ignored.
datafiles::ModelParams SetFit::params() const {
    datafiles::ModelParams c{};
    for (std::size_t i = 0; i < c.size() && i < result.params.size(); ++i) c[i] = result.params[i];
    return c;
}

// --write alone is not among these, as it does not by itself call for the extended fit.
bool extendedfit(const FitRequest& r) {
    return r.newton || r.errors || r.all || r.correlated || !r.writeparams.empty();
}

namespace {

// Whether the readers would take this file: a regular file that opens (a pipe or a
// device is refused without blocking, as the loaders refuse it).
bool readable(const std::string& path) {
    return datafiles::openread(path, nullptr) != nullptr;
}

// The binning whose file the readers take: the fine one when it opens.
datafiles::Binning forwardbinning(const std::string& folder, int gevc, int sign) {
    // The answer is coarse also when neither file opens, so it does not promise that the coarse
    // file exists.
    return readable(datafiles::forwardpath(folder, gevc, sign, datafiles::Binning::fine))
               ? datafiles::Binning::fine
               : datafiles::Binning::coarse;
}
// Decided from the parameter file, separately from forwardbinning, so the two may differ for one
// data set.
datafiles::Binning paramsbinning(const std::string& folder, int gevc, int sign) {
    return readable(datafiles::swparpath(folder, gevc, sign, datafiles::Binning::fine))
               ? datafiles::Binning::fine
               : datafiles::Binning::coarse;
}

// Reads at most limit bytes of a file (which may be a pipe or endless); nothing with
// a message when it cannot be opened, is longer or fails part way.
std::optional<std::string> readbounded(const std::string& path, std::size_t limit,
                                       std::string& error) {
    foundation::InputBytes in = foundation::readinput(path, limit);
    if (!in.bytes) {
        error = in.absent ? "cannot open " + in.problem : in.problem;
        return std::nullopt;
    }
    return std::string(in.bytes->begin(), in.bytes->end());
}

// Makes the forward part of the problem's chi-square use the data set's covariance
// file. The file's values are in (millibarn per GeV/c per sr)^2, as the forward
// results' errors; the bins' values are in barn.
std::optional<std::string> correlate(analysis::DataSetProblem& problem, const DataDir& d, int gevc,
                                     int sign) {
    // The covariance file is taken in the same binning as the forward results, because its rows
    // must correspond to the bins read from them.
    const std::string folder = resultsfolder(d.root);
    const datafiles::Binning binning = forwardbinning(folder, gevc, sign);
    const std::string path = datafiles::covpath(folder, gevc, sign, binning);
    // Forward bins begin at index nlas. Only those of this momentum and sign count, since the
    // matrix covers a single data set.
    std::size_t nforward = 0;
    for (std::uint32_t i = d.nlas; i < d.bins.count; ++i)
        nforward += d.bins[i].gevc == gevc && d.bins[i].sign == sign ? 1 : 0;
    // A matrix for another number of bins is named as that, before its size is judged.
    if (const auto shape = datafiles::loadcovshape(path))
        if (std::size_t(shape->rows) != nforward || std::size_t(shape->columns) != nforward)
            return path + ": a " + std::to_string(shape->rows) + " x " +
                   std::to_string(shape->columns) + " matrix, but " +
                   datafiles::forwardpath(folder, gevc, sign, binning) + " gave " +
                   std::to_string(nforward) + " forward bins of " + datasetlabel(gevc, sign) +
                   " (one row and column each)";
    // The size limit grows with the number of bins, so the count above has to come first. A file
    // whose shape could not be read also gets here, and the reading or parsing below then says
    // why.
    std::string error;
    const std::optional<std::string> text =
        readbounded(path, datafiles::covfilelimit(nforward), error);
    if (!text) return error;
    std::optional<numerics::Matrix> v = datafiles::parsecov(*text);
    if (!v)
        return path + ": not a covariance matrix (three whole numbers, then rows x columns values)";
    // One millibarn is 1e-3 barn and a covariance is a product of two values, hence 1e-6. A
    // variance of 4 (an error of 2 mb) becomes 4e-6, an error of 0.002 b. This must precede the
    // call below, which hands the matrix to the problem.
    for (int i = 0; i < v->rows(); ++i)
        for (int j = 0; j < v->columns(); ++j) (*v)[i][j] *= 1e-6;
    if (auto why = problem.correlate(*v, d.nlas)) return path + ": " + *why;
    return std::nullopt;
}

using StepPrinter = std::function<void(const numerics::FitIteration&)>;

// Fits one data set as asked. onstart and onstep (may be empty) see the run as it goes.
std::optional<std::string> fitset(const FitRequest& q, const DataDir& d, int gevc, int sign,
                                  const datafiles::ModelParams& start, SetFit& s,
                                  const std::function<void(const SetFit&)>& onstart,
                                  const StepPrinter& onstep) {
    // The SetFit is filled in stages, so what a callback may read depends on when it is called.
    s.gevc = gevc;
    s.sign = sign;
    s.newton = q.newton;
    s.start = start;
    analysis::DataSetProblem problem(d.bins, gevc, sign);
    // The covariance goes in before any chi-square is taken; otherwise the starting and the fitted
    // value would measure different things.
    if (q.correlated) {
        if (auto error = correlate(problem, d, gevc, sign)) return error;
        s.correlated = true;
    }
    s.startchisquare = problem.chisquare(start.data());
    numerics::FitOptions options;
    options.tolerance = q.tolerance;
    if (q.newton) {
        options.iterations = q.iterations.value_or(100);
        // onstart runs before there is a result, so the number of residuals is put in by hand for
        // it. Of the result's fields it is the only one set by then, and the assignment from lmfit
        // replaces the whole result.
        s.result.nresiduals = problem.residuals();
        if (onstart) onstart(s);
        s.result = numerics::lmfit(problem, start, options, [&](const numerics::FitIteration& it) {
            s.steps.push_back(it);
            if (onstep) onstep(it);
        });
    } else {
        // runfit works from the data and not from the problem, so a covariance set above would not
        // reach it; runextendedfit therefore refuses --correlated without Newton's method.
        // assessfit then judges the parameters that runfit ended at, which gives both methods the
        // same kind of result. The iteration count is carried over from runfit.
        s.steepest = runfit(d, gevc, sign, start, q.iterations.value_or(0), {}, {});
        s.result = numerics::assessfit(problem, s.steepest->params, options);
        s.result.iterations = s.steepest->iterations;
    }
    // Has to come before the yield, whose error is propagated from this result.
    numerics::fiterrors(problem, s.result);
    // Without a probability map the yield fields are left as they were, and the fit still counts
    // as done.
    if (d.hasprobmap) {
        const datafiles::ModelParams c = s.params();
        s.yield = analysis::fityield(analysis::swmodel, c.data(), gevc, d.probmap, analysis::mapdz,
                                     analysis::mapdt, analysis::targetlength);
        // One derivative of the yield per model parameter, taken at the fitted parameters with the
        // same map steps and target length as the yield itself.
        double gradient[datafiles::nmodelparams];
        analysis::fityieldgradient(c.data(), gevc, d.probmap, analysis::mapdz, analysis::mapdt,
                                   analysis::targetlength, gradient);
        s.yielderror = numerics::propagatederror(gradient, s.result);
    }
    return std::nullopt;
}

// Where --write-params puts the parameter file of a data set, or why it must not.
std::optional<std::string> paramtarget(const FitRequest& q, int gevc, int sign,
                                       std::string& target) {
    // The binning comes from the input directory, so the written file gets the name and folder of
    // the kind that was read, whatever the output directory already holds.
    const std::string input = resultsfolder(q.data);
    const datafiles::Binning binning = paramsbinning(input, gevc, sign);
    const std::string folder =
        datafiles::datasetfolder(resultsfolder(q.writeparams), gevc, sign, binning);
    target = datafiles::swparpath(resultsfolder(q.writeparams), gevc, sign, binning);
    // Compares the files themselves and not the path texts, so a link or another spelling of the
    // same path is noticed. A target that does not exist yet makes the comparison fail, which
    // yields false: nothing is replaced.
    std::error_code ec;
    const bool replacesinput =
        fs::equivalent(target, datafiles::swparpath(input, gevc, sign, binning), ec);
    if (replacesinput) {
        // If the target is an input file although the two directories differ, for instance through
        // a link, it is refused even with --force. Only when the output directory is the data
        // directory itself does --force allow the replacement.
        if (!fs::equivalent(q.writeparams, q.data, ec))
            return target + " is an input file of the data directory " + q.data;
        if (!q.force)
            return target +
                   " is an input file; add --force to replace the data directory's parameter files";
    }
    // The folder has to exist before the caller opens its writer on the target. On success this
    // call clears ec, so an error left by the comparison above is not mistaken for one of its own.
    fs::create_directories(folder, ec);
    if (ec) return "cannot create " + folder + ": " + ec.message();
    return std::nullopt;
}

std::string startsource(const FitRequest& q) {
    return "the parameter file under " + resultsfolder(q.data);
}

// Writes the parameters of a finished fit where asked; false after an error message.
bool writeparams(const FitRequest& q, const SetFit& s, ParamFileWriter& writer) {
    // Holding back the file of a failed fit is not an error here, hence true; the caller reports
    // the failed fit itself at the end.
    if (s.failed() && !q.force) return true;
    if (auto error = writer.commit(setfileheader(s, q.data, startsource(q)), s.params())) {
        fail(*error);
        return false;
    }
    return true;
}

int runone(const FitRequest& q, const DataDir& d) {
    const std::string folder = resultsfolder(q.data);
    const std::optional<datafiles::ModelParams> start =
        datafiles::loadswpar(folder, q.momentum, q.sign);
    if (!start)
        return fail("no readable parameter file for " + datasetlabel(q.momentum, q.sign) +
                    " under " + folder);
    // Learn that the outputs cannot be written before fitting, not after.
    std::optional<ParamFileWriter> file, layout;
    if (!q.write.empty()) {
        file.emplace(q.write);
        if (file->error()) return fail(*file->error());
    }
    if (!q.writeparams.empty()) {
        std::string target;
        if (auto error = paramtarget(q, q.momentum, q.sign, target)) return fail(*error);
        layout.emplace(target);
        if (layout->error()) return fail(*layout->error());
    }
    // Turns false at the first failed write and stops further printing, but not the fit. It is
    // looked at only after the parameter files are done.
    bool written = true;
    SetFit s;
    std::function<void(const SetFit&)> onstart;
    StepPrinter onstep;
    if (!q.json) {
        // fitset calls these only for Newton's method, which therefore prints while it runs. With
        // --json they stay empty, because the output must be a single document.
        onstart = [&](const SetFit& f) { written = emit(newtonheadertext(f, startsource(q), q)); };
        onstep = [&](const numerics::FitIteration& it) {
            written = written && emit(newtonsteptext(it));
        };
    }
    if (auto error = fitset(q, d, q.momentum, q.sign, *start, s, onstart, onstep))
        return fail(*error);
    // The steepest-descent run reported nothing on its way, so its header, steps and footer are
    // printed here from the stored record.
    if (!q.json && s.steepest) {
        written = written && emit(fitheadertext(*s.steepest, startsource(q)));
        for (const FitStep& step : s.steepest->steps) written = written && emit(fitsteptext(step));
        written = written && emit(fitfootertext(*s.steepest));
    }
    written = written && emit(q.json ? setjson(s) + "\n" : setfootertext(s));
    if (!s.result.warning.empty())
        std::fprintf(stderr, "pionfit: warning: no errors: %s\n", s.result.warning.c_str());
    // The files are committed before the output flag is checked, so a closed output pipe does not
    // cost the user the fitted parameters.
    if (file && !writeparams(q, s, *file)) return 1;
    if (layout && !writeparams(q, s, *layout)) return 1;
    if (!written) return fail("cannot write to standard output");
    // The results have been printed by now, yet the status must still tell scripts that the fit
    // failed. The hint about --force is added only if a file was asked for and held back.
    if (s.failed())
        return fail("the fit of " + datasetlabel(s.gevc, s.sign) + " did not converge (" +
                    numerics::fitstatustext(s.result.status) + ")" +
                    (q.force || (q.write.empty() && q.writeparams.empty())
                         ? ""
                         : "; no parameter file written (--force writes it)"));
    return 0;
}

int runall(const FitRequest& q, const DataDir& d) {
    const std::string folder = resultsfolder(q.data);
    struct Pending {
        int gevc, sign;
        datafiles::ModelParams start;
        std::unique_ptr<ParamFileWriter> writer;
    };
    // The first loop only prepares: every target is checked and opened before the first fit
    // starts, so a bad path for the last data set does not surface after the others have been
    // fitted.
    std::vector<Pending> sets;
    for (int gevc : datafiles::momenta)
        for (int sign = 0; sign < 2; ++sign) {
            const auto start = datafiles::loadswpar(folder, gevc, sign);
            // A data set without a readable parameter file is left out silently; it is an error
            // only if none remains.
            if (!start) continue;
            Pending p{gevc, sign, *start, nullptr};
            if (!q.writeparams.empty()) {
                std::string target;
                if (auto error = paramtarget(q, gevc, sign, target)) return fail(*error);
                p.writer = std::make_unique<ParamFileWriter>(target);
                if (p.writer->error()) return fail(*p.writer->error());
            }
            sets.push_back(std::move(p));
        }
    if (sets.empty()) return fail("no readable parameter file under " + folder);
    // With --json nothing is printed yet, and the flag gets its real value when the document is
    // written after the loop.
    bool written = q.json || emit(alltableheader());
    std::vector<SetFit> fits;
    std::vector<std::string> failures;
    for (Pending& p : sets) {
        SetFit s;
        // An error here, such as an unusable covariance file, ends the whole run. Parameter files
        // already committed for earlier sets stay, and with --json no document is printed.
        if (auto error = fitset(q, d, p.gevc, p.sign, p.start, s, {}, {})) return fail(*error);
        if (!q.json) written = written && emit(alltableline(s));
        if (!s.result.warning.empty())
            std::fprintf(stderr, "pionfit: warning: %s: no errors: %s\n",
                         datasetlabel(s.gevc, s.sign).c_str(), s.result.warning.c_str());
        // Failure to converge does not stop the loop: the remaining sets are still fitted, and the
        // failed ones are named together at the end.
        if (s.failed())
            failures.push_back(datasetlabel(s.gevc, s.sign) + " (" +
                               numerics::fitstatustext(s.result.status) + ")");
        // Committed set by set, so an error in a later set does not hold back the files of those
        // before it.
        if (p.writer && !writeparams(q, s, *p.writer)) return 1;
        fits.push_back(std::move(s));
    }
    if (q.json) written = emit(alljson(fits));
    if (!written) return fail("cannot write to standard output");
    if (!failures.empty()) {
        std::string list;
        for (const std::string& f : failures) list += (list.empty() ? "" : ", ") + f;
        return fail("did not converge: " + list +
                    (q.writeparams.empty() || q.force
                         ? ""
                         : "; their parameter files were not written (--force writes them)"));
    }
    return 0;
}

}  // namespace

// The option checks come before any loading, so a contradictory command line ends at once. fail
// gives 1, and adding one makes the status 2.
int runextendedfit(const FitRequest& q) {
    // Choices that do not go together: status 2, as for any command line not understood.
    if (q.correlated && !q.newton) return fail("--correlated needs --method newton") + 1;
    if (q.all && !q.write.empty())
        return fail("--write names one file; with --all use --write-params") + 1;
    DataDir d;
    if (auto error = loaddata(d, q.data, false)) return fail(*error);
    // The fit yield needs the probability map; without it the fits still run.
    readprobmapif(d, &d.problems);
    // Comes after readprobmapif, which adds its own messages to the same list.
    warn(d.problems);
    return q.all ? runall(q, d) : runone(q, d);
}

}  // namespace pionfit
