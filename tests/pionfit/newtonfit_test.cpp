// End-to-end tests of pionfit's Gauss-Newton fit, errors, fits of every data set,
// parameter files in the data layout and correlated forward errors.
#include <cmath>
#include <fstream>

#include "analysis/datasetfit.h"
#include "datafiles/covariance.h"
#include "pvversion.h"
#include "tests/pionfit/pionfitfixture.h"

namespace {

using namespace pionfittest;

// Takes the root as an argument because the tests use it both for the input directory and for the
// layouts that --write-params creates.
const fs::path results(const fs::path& root) {
    return root / "FW_TaResults";
}

// The fit's chi-square and yield recomputed here from the parameters it printed.
void expectconsistent(const Json& f, const datafiles::BinList& bins, const numerics::Matrix& map) {
    // The path and loader functions number the charges: 0 is plus, 1 is minus. Any charge text
    // other than "plus" becomes 1 here.
    const int gevc = f["momentum"], sign = f["charge"] == "plus" ? 0 : 1;
    datafiles::ModelParams c{};
    // The exact comparisons below work only if the JSON carries enough digits to give back the
    // same doubles; a parameter rounded in print would shift the chi-square.
    for (std::size_t i = 0; i < 7; ++i) c[i] = f["params"][i].get<double>();
    // The context holds a pointer to the caller's bins, so these must outlive the minimiser.
    // ctx.nbins is not set here, which is why it is read only after fitsetup and chisquare have
    // run.
    analysis::FitContext ctx;
    ctx.bins = &bins;
    ctx.model = analysis::swmodel;
    ctx.gevc = gevc;
    ctx.sign = std::int8_t(sign);
    numerics::Minimiser m;
    analysis::fitsetup(m, ctx);
    // Equality without a tolerance: the program must have evaluated the same function on the same
    // bins at the parameters it printed, not at those of an earlier step.
    EXPECT_EQ(f["chisquare"].get<double>(), analysis::chisquare(c.data(), m));
    EXPECT_EQ(f["bins"].get<int>(), ctx.nbins);
    // Each bin counts once and the seven fitted parameters are taken off, so 100 bins would give
    // 93 degrees of freedom.
    EXPECT_EQ(f["ndf"].get<int>(), ctx.nbins - 7);
    // Also exact, so the three constants must stay those with which the program computes its fit
    // yield; changing them on one side alone fails here.
    EXPECT_EQ(f["yield"]["fit"].get<double>(),
              analysis::fityield(analysis::swmodel, c.data(), gevc, map, 0.02, 0.008, 20.0));
}

TEST_F(PionFit, NewtonReachesTheMinimumOfEverySet) {
    const Outcome r =
        run({"fit", "--all", "--method", "newton", "--json", "--data", data.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const Json j = Json::parse(r.out);
    // Eight sets are the momenta 3, 5, 8 and 12 GeV/c with two charges each.
    ASSERT_EQ(j["fits"].size(), 8u);
    // Bins and map are read once for all sets; expectconsistent and DataSetProblem each select
    // their set by momentum and charge.
    const datafiles::BinList bins = loadbins();
    const numerics::Matrix map = datafiles::loadprobmap((data / "pimuProbMap.dat").string());
    for (const Json& f : j["fits"]) {
        SCOPED_TRACE(f["momentum"].dump() + f["charge"].dump());
        // Compares whole lists, so a field that is added, lost or moved fails the test; the order
        // of the fields is part of the output format.
        EXPECT_EQ(keys(f),
                  (std::vector<std::string>{
                      "momentum",   "charge", "iterations", "steps",  "params",      "names",
                      "units",      "method", "converged",  "status", "edm",         "chisquare",
                      "bins",       "ndf",    "pvalue",     "errors", "correlation", "yield",
                      "correlated", "minima", "warnings"}));
        EXPECT_EQ(f["method"], "newton");
        EXPECT_TRUE(f["converged"].get<bool>());
        // The bound on edm scales with the chi-square: at a chi-square of 200, edm must be below
        // 2e-5.
        const double chisquare = f["chisquare"];
        EXPECT_LT(f["edm"].get<double>(), 1e-7 * chisquare);
        EXPECT_EQ(f["steps"].size(), f["iterations"].get<std::size_t>());
        expectconsistent(f, bins, map);
        // A minimum: a tenth of an error either way along any parameter raises the
        // chi-square by about 0.01 x (its own curvature share), never lowers it.
        const int gevc = f["momentum"], sign = f["charge"] == "plus" ? 0 : 1;
        // Evaluates the chi-square at points the fit did not print, which expectconsistent,
        // looking at the printed parameters alone, cannot do.
        analysis::DataSetProblem problem(bins, {gevc, sign});
        std::vector<double> c = f["params"].get<std::vector<double>>();
        for (std::size_t i = 0; i < 7; ++i) {
            const double e = f["errors"][i].get<double>();
            EXPECT_GT(e, 0.0);
            EXPECT_EQ(f["correlation"][i][i].get<double>(), 1.0);
            for (double side : {-0.1, 0.1}) {
                // A fresh copy for each side, so that one parameter is displaced at a time and the
                // others stay at the minimum.
                std::vector<double> x = c;
                x[i] += side * e;
                EXPECT_GT(problem.chisquare(x.data()), chisquare) << i;
            }
        }
        EXPECT_GT(f["pvalue"].get<double>(), 0.0);
        EXPECT_LT(f["pvalue"].get<double>(), 1.0);
        EXPECT_GT(f["yield"]["error"].get<double>(), 0.0);
    }
}

// A probability map that opens but fails when read gives no fit yield, not the
// yield of an empty map; the fit itself still runs.
TEST_F(PionFit, MapThatFailsWhenReadGivesNoFitYield) {
    const fs::path map = data / "pimuProbMap.dat";
    // The old file has to go first, since create_symlink throws if the name is taken. On Linux
    // /proc/self/mem can be opened by the process itself, but a read from offset 0 fails because
    // nothing is mapped there: the open succeeds and the error comes with the first read.
    fs::remove(map);
    fs::create_symlink("/proc/self/mem", map);
    const Outcome r = run({"fit", "--method", "newton", "--json", "--data", data.string(),
                           "--momentum", "3", "--charge", "plus"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json f = Json::parse(r.out);
    EXPECT_TRUE(f["converged"].get<bool>());
    // Null rather than 0, so that a reader of the JSON can tell a yield that could not be computed
    // from one that is zero.
    EXPECT_TRUE(f["yield"]["fit"].is_null()) << f["yield"];
}

TEST_F(PionFit, DefaultMethodIsTheViewersFitAndErrorsOnlyAddFields) {
    // The default method needs --iterations; without it the command is refused, as
    // FitChoicesThatDoNotGoTogether checks.
    const std::vector<std::string> base = {"fit",      "--data", data.string(),  "--momentum", "5",
                                           "--charge", "minus",  "--iterations", "3"};
    const Outcome plain = run(base);
    std::vector<std::string> steepest = base;
    steepest.insert(steepest.end(), {"--method", "steepest"});
    // The complete standard output is compared, so naming the default method may not change a
    // single character.
    EXPECT_EQ(run(steepest).out, plain.out);

    std::vector<std::string> json = base, errors = base;
    json.push_back("--json");
    errors.insert(errors.end(), {"--json", "--errors"});
    const Json a = Json::parse(run(json).out);
    const Outcome withErrors = run(errors);
    // Checked before parsing because Json::parse throws on empty output, which would hide the
    // message on standard error.
    ASSERT_EQ(withErrors.status, 0) << withErrors.err;
    const Json b = Json::parse(withErrors.out);
    // Asking for errors must leave the fit alone: same steps and same final parameters, compared
    // without tolerance.
    for (const char* key : {"momentum", "charge", "iterations", "steps", "params"})
        EXPECT_EQ(a[key], b[key]) << key;
    EXPECT_EQ(b["method"], "steepest");
    for (const char* key : {"edm", "ndf", "pvalue", "errors", "correlation", "yield"})
        EXPECT_TRUE(b.contains(key)) << key;
}

TEST_F(PionFit, NewtonTextShowsEachIteration) {
    const Outcome r = run({"fit", "--data", data.string(), "--method", "newton", "--momentum", "12",
                           "--charge", "minus"});
    ASSERT_EQ(r.status, 0) << r.err;
    int lines = 0;
    // Larger than a chi-square to be expected, so the first iteration passes the comparison with
    // its predecessor.
    double lastchi = 1e300;
    std::istringstream text(r.out);
    for (std::string line; std::getline(text, line);) {
        int iteration = 0;
        char word[16] = "";
        double chi = 0, edm = 0;
        // Picks out the iteration rows by their form: an integer, a word and two numbers, as in "1
        // moved 250.5 3.2". Headings and other text give fewer than four conversions and are
        // passed over. The width 15 leaves room for the terminating null in word[16].
        if (std::sscanf(line.c_str(), "%d %15s %lf %lf", &iteration, word, &chi, &edm) == 4) {
            EXPECT_STREQ(word, "moved");
            // lines is raised before it is compared, so the rows must be numbered 1, 2, 3 and so
            // on without a gap.
            EXPECT_EQ(iteration, ++lines);
            EXPECT_LT(chi, lastchi);
            lastchi = chi;
        }
    }
    // Without this, the test would pass if no row had matched the pattern and the checks in the
    // loop had never run.
    EXPECT_GE(lines, 2);
    for (const char* part : {"converged after", "p-value", "correlation:", "fit yield"})
        EXPECT_NE(r.out.find(part), std::string::npos) << part;
}

TEST_F(PionFit, EveryDataSetInOneTableWithinAHundredColumns) {
    const std::vector<std::string> all = {"fit",   "--data",   data.string(),
                                          "--all", "--method", "newton"};
    const Outcome table = run(all);
    ASSERT_EQ(table.status, 0) << table.err;
    std::vector<std::string> wide = all;
    wide.push_back("--wide");
    const Outcome lines = run(wide);
    ASSERT_EQ(lines.status, 0) << lines.err;
    const auto split = [](const std::string& text) {
        std::vector<std::string> out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    };
    std::size_t rows = 0;
    for (const std::string& line : split(table.out)) {
        EXPECT_LE(line.size(), 100u) << line;
        // rfind with position 0 can match only at the start of the line, so this counts rows that
        // begin with the set's label.
        if (line.rfind("8 GeV/c pi-", 0) == 0) ++rows;
    }
    EXPECT_GE(rows, 2u) << table.out;                     // the set in each block
    EXPECT_EQ(split(lines.out).size(), 9u) << lines.out;  // a header and a line per set
}

// Replaces the parameter file of a data set (fine binning) by the given parameters.
void writeparams(const fs::path& data, int gevc, int sign, const std::string& line) {
    // The stream is a temporary, so the file is flushed and closed when the statement ends, before
    // a test starts pionfit. Four filler lines take the place of the header; the parameters stand
    // on line five.
    std::ofstream(
        datafiles::swparpath(results(data).string(), gevc, sign, datafiles::Binning::fine))
        << "h\nh\nh\nh\n"
        << line << "\n";
}

TEST_F(PionFit, FailedFitsWriteNothingUnlessForced) {
    const std::string d = data.string();
    const fs::path out = scratch / "out.dat";
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        const char* message;
    } cases[] = {
        {"iteration limit",
         {"--momentum", "3", "--charge", "plus", "--iterations", "1"},
         "iteration limit"},
        // With c_6 = 0 the angular parameters c_7 and c_8 have no effect.
        {"singular", {"--momentum", "5", "--charge", "plus"}, "singular"},
        // A forward bin with a zero error makes the chi-square infinite.
        {"not finite", {"--momentum", "8", "--charge", "plus"}, "not finite"},
    };
    // The fifth of the seven numbers is c_6, here 0; 0.08 and 9 after it are c_7 and c_8.
    writeparams(data, 5, 0, "1600 0.9 3.6 1.4 0 0.08 9");
    const std::string forward =
        datafiles::forwardpath(results(data).string(), 8, 0, datafiles::Binning::fine);
    std::string text = slurp(forward);
    // The added space makes the line end in a space whatever it had before. For "a 0.12" the line
    // feed moves to 7, the search from 5 finds the space at 1, and the four characters from 2 are
    // replaced, giving "a 0 ". Starting the search at line - 1 would find the added space instead.
    text.insert(text.find('\n'), " ");
    const std::size_t line = text.find('\n');
    const std::size_t last = text.rfind(' ', line - 2);
    text.replace(last + 1, line - last - 2, "0");  // the first bin's error
    std::ofstream(forward) << text;

    for (const Case& c : cases) {
        for (bool force : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (force ? " forced" : ""));
            // From the usual start alone: the search would find a minimum from another.
            std::vector<std::string> args = {"fit",      "--data", d,         "--method",
                                             "newton",   "--json", "--write", out.string(),
                                             "--starts", "1"};
            args.insert(args.end(), c.extra.begin(), c.extra.end());
            if (force) args.push_back("--force");
            // A forced run leaves the file behind, so it is removed before each run; otherwise the
            // next unforced one would seem to have written it.
            fs::remove(out);
            const Outcome r = run(args);
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("did not converge"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
            // A failed fit still prints its JSON, and its parameters must be numbers: a non-finite
            // one would appear as null.
            const Json j = Json::parse(r.out);
            EXPECT_FALSE(j["converged"].get<bool>());
            for (const Json& p : j["params"]) EXPECT_TRUE(p.is_number());
            EXPECT_EQ(fs::exists(out), force);
            // The file under this second name must not be left behind, whether or not the output
            // was written.
            EXPECT_FALSE(fs::exists(out.string() + ".pionfit-new"));
        }
    }
}

// A parameter file holding a number beyond the range of a double: the steepest fit
// ends with a message and status 1 and writes no parameter file, forced or not; with
// --all the other data sets are still fitted and written.
TEST_F(PionFit, SteepestFitNeverWritesANonFiniteParameter) {
    writeparams(data, 3, 0, "1e999 0.9 3.6 1.4 4 0.08 9");
    const fs::path out = scratch / "out.dat";
    for (bool force : {false, true}) {
        SCOPED_TRACE(force ? "forced" : "not forced");
        std::vector<std::string> args = {"fit", "--data",   data.string(), "--momentum",
                                         "3",   "--charge", "plus",        "--iterations",
                                         "2",   "--json",   "--write",     out.string()};
        if (force) args.push_back("--force");
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 1);
        // The full text is compared, so a further warning would fail the test too.
        EXPECT_EQ(r.err,
                  "pionfit: the fit of 3 GeV/c pi+ ended with a chi-square or parameter that is "
                  "not a finite number; no parameter file written\n");
        EXPECT_FALSE(fs::exists(out));
        // JSON has no notation for infinity, so the overflowed first parameter comes out as null.
        EXPECT_TRUE(Json::parse(r.out)["params"][0].is_null());
    }
    const fs::path layout = scratch / "layout";
    const Outcome all = run({"fit", "--data", data.string(), "--all", "--iterations", "1",
                             "--write-params", layout.string(), "--force"});
    EXPECT_EQ(all.status, 1);
    EXPECT_NE(all.err.find("ended without a finite result: 3 GeV/c pi+ (a chi-square or parameter "
                           "that is not a finite number)\n"),
              std::string::npos)
        << all.err;
    // The set that failed has no file in the new layout, while its neighbour of the other charge
    // has one, although --force was given for both.
    EXPECT_FALSE(datafiles::loadswpar(results(layout).string(), 3, 0));
    EXPECT_TRUE(datafiles::loadswpar(results(layout).string(), 3, 1));
}

TEST_F(PionFit, WriteParamsMakesADataLayout) {
    const fs::path out = scratch / "fitted";
    // With the parameters of 5 GeV/c pi- gone, that set has no start values: seven fits remain,
    // and no file for it may appear in the output.
    removeparams(5, 1);
    const Outcome r = run({"--data", data.string(), "fit", "--all", "--method", "newton",
                           "--write-params", out.string(), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json j = Json::parse(r.out);
    ASSERT_EQ(j["fits"].size(), 7u);
    for (const Json& f : j["fits"]) {
        const int gevc = f["momentum"], sign = f["charge"] == "plus" ? 0 : 1;
        // In the binning of the file the readers take from the input (the fine one when
        // it is there), read back by the viewer's reader.
        const bool fine = fs::exists(
            datafiles::swparpath(results(data).string(), gevc, sign, datafiles::Binning::fine));
        // Exactly one of the two files must exist. If fine is true, the fine file is expected and
        // the coarse one not; if it is false, the reverse.
        for (auto binning : {datafiles::Binning::fine, datafiles::Binning::coarse})
            EXPECT_EQ(fs::exists(datafiles::swparpath(results(out).string(), gevc, sign, binning)),
                      fine == (binning == datafiles::Binning::fine));
        const auto c = datafiles::loadswpar(results(out).string(), gevc, sign);
        ASSERT_TRUE(c);
        // The allowed relative difference of 4e-16 is less than twice the double epsilon of
        // 2.2e-16, so the file has to keep practically all digits.
        for (std::size_t i = 0; i < 7; ++i)
            EXPECT_NEAR((*c)[i], f["params"][i].get<double>(), 4e-16 * std::fabs((*c)[i]));
    }
    EXPECT_FALSE(datafiles::loadswpar(results(out).string(), 5, 1));

    // Into the data directory itself only with --force.
    const std::string input =
        datafiles::swparpath(results(data).string(), 3, 1, datafiles::Binning::fine);
    // Kept to show that the refused run leaves the file byte for byte as it was and that the
    // forced one replaces it.
    const std::string before = slurp(input);
    const Outcome refused = run({"--data", data.string(), "fit", "--all", "--method", "newton",
                                 "--write-params", data.string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(slurp(input), before);
    const Outcome forced = run({"--data", data.string(), "fit", "--all", "--method", "newton",
                                "--write-params", data.string(), "--force"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_NE(slurp(input), before);
    EXPECT_NE(slurp(input).find("converged"), std::string::npos);
    // Its header names the program and its version, as after a steepest fit.
    EXPECT_NE(slurp(input).find(std::string("fitted by pionfit ") + pv::version + "\n"),
              std::string::npos);
}

TEST_F(PionFit, CorrelatedForwardErrors) {
    const std::string d = data.string();
    const std::vector<std::string> args = {"fit",    "--data",     d,   "--method", "newton",
                                           "--json", "--momentum", "3", "--charge", "minus"};
    const Outcome plain = run(args);
    std::vector<std::string> correlated = args;
    correlated.push_back("--correlated");
    const Outcome r = run(correlated);
    ASSERT_EQ(r.status, 0) << r.err;
    const Json a = Json::parse(plain.out), b = Json::parse(r.out);
    EXPECT_TRUE(b["converged"].get<bool>());
    EXPECT_TRUE(b["correlated"].get<bool>());
    // Equal values would mean that the option was accepted but the matrix did not enter the
    // chi-square.
    EXPECT_NE(a["chisquare"], b["chisquare"]);

    // Files that cannot be used: each a clear error that names the file.
    const std::string cov =
        datafiles::covpath(results(data).string(), 3, 1, datafiles::Binning::fine);
    const int n = 120;
    // Writes a line "1 size size" and then the rows, with 1e-4 on the diagonal and zeros elsewhere
    // except at (0,1) and (1,0), which are given separately so that they can differ.
    // std::to_string keeps six decimals: 5e-5 becomes 0.000050, but a value below 5e-7 would
    // become zero.
    auto matrix = [&](double offdiagonal01, double offdiagonal10, int size) {
        std::string text = "1 " + std::to_string(size) + " " + std::to_string(size) + "\n";
        for (int i = 0; i < size; ++i)
            for (int j = 0; j < size; ++j)
                text += (i == j             ? "1e-4"
                         : i == 0 && j == 1 ? std::to_string(offdiagonal01)
                         : i == 1 && j == 0 ? std::to_string(offdiagonal10)
                                            : std::string("0")) +
                        (j + 1 == size ? "\n" : " ");
        return text;
    };
    const std::string forward =
        datafiles::forwardpath(results(data).string(), 3, 1, datafiles::Binning::fine);
    // The indefinite matrix is symmetric, so it passes that check; its first 2 x 2 block has the
    // determinant 1e-8 - 4e-8 = -3e-8, which no positive definite matrix can have. The asymmetric
    // one has 5e-5 at (0,1) against 0 at (1,0).
    const struct {
        const char* name;
        std::string content;
        std::string message;
    } cases[] = {
        {"size", matrix(0, 0, n - 1),
         "a 119 x 119 matrix, but " + forward + " gave 120 forward bins of 3 GeV/c pi-"},
        {"asymmetric", matrix(5e-5, 0, n), "not symmetric"},
        {"indefinite", matrix(2e-4, 2e-4, n), "not positive definite"},
        {"not a matrix", "1 2", "not a covariance matrix"},
    };
    for (const auto& c : cases) {
        // Each case overwrites the same file, so the cases do not depend on one another or on
        // their order.
        std::ofstream(cov) << c.content;
        const Outcome e = run(correlated);
        EXPECT_EQ(e.status, 1) << c.name;
        EXPECT_NE(e.err.find(cov), std::string::npos) << c.name << ": " << e.err;
        EXPECT_NE(e.err.find(c.message), std::string::npos) << c.name << ": " << e.err;
        EXPECT_EQ(e.out, "") << c.name;
    }
    fs::remove(cov);
    const Outcome missing = run(correlated);
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot open " + cov), std::string::npos) << missing.err;
}

TEST_F(PionFit, FitChoicesThatDoNotGoTogether) {
    const std::string d = data.string();
    // Each message is the option or word that the error must mention: the one that is missing, as
    // --iterations in the first case, or the one that does not fit, as --wide in the last.
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"fit", "--data", d, "--momentum", "3", "--charge", "plus"}, "--iterations"},
        {{"fit", "--data", d, "--method", "newton"}, "--all"},
        {{"fit", "--data", d, "--all", "--iterations", "2", "--correlated"}, "newton"},
        {{"fit", "--data", d, "--all", "--method", "newton", "--write", "x"}, "--write-params"},
        {{"fit", "--data", d, "--all", "--method", "quasi"}, "method"},
        {{"fit", "--data", d, "--momentum", "3", "--charge", "plus", "--method", "newton",
          "--wide"},
         "--wide"},
    };
    for (const auto& c : cases) {
        const Outcome r = run(c.args);
        // Status 2 marks a command line that is refused, as against 1 for a fit or a file that
        // fails.
        EXPECT_EQ(r.status, 2) << c.message << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
