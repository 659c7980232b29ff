// End-to-end tests of the pionfit program on a copy of the generated sample data.
#include <sys/resource.h>
#include <sys/stat.h>

#include <iterator>

#include "pvversion.h"
#include "tests/pionfit/pionfitfixture.h"

namespace {

using namespace pionfittest;

// Names in the folder that begin with the prefix (new files a writer left beside
// its target), space-separated.
std::string leftbeside(const fs::path& folder, const std::string& prefix) {
    std::string names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            names += entry.path().filename().string() + " ";
    return names;
}

TEST_F(PionFit, ReportJsonShapeAndValues) {
    removeparams(5, 1);
    const Outcome r = run({"report", "--json", "--data", data.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const Json j = Json::parse(r.out);
    ASSERT_EQ(keys(j), (std::vector<std::string>{"datasets", "names", "units", "synthetic"}));
    EXPECT_EQ(j["synthetic"], true);  // the generated sample
    EXPECT_EQ(j["names"], Json::parse(R"(["c1","c2","c3","c4","c6","c7","c8"])"));
    EXPECT_EQ(j["units"][0], "b/(GeV/c sr)");  // c_1 in barn, as "params" hold it
    ASSERT_EQ(j["datasets"].size(), 8u);

    const datafiles::BinList bins = loadbins();
    const numerics::Matrix map = datafiles::loadprobmap((data / "pimuProbMap.dat").string());
    analysis::FitContext ctx;
    ctx.bins = &bins;
    ctx.model = analysis::swmodel;
    numerics::Minimiser fit;
    analysis::fitsetup(fit, ctx);
    std::size_t k = 0;
    for (int gevc : datafiles::momenta)
        for (int sign = 0; sign < 2; ++sign, ++k) {
            SCOPED_TRACE(std::to_string(gevc) + (sign ? " minus" : " plus"));
            const Json& s = j["datasets"][k];
            EXPECT_EQ(keys(s), (std::vector<std::string>{"momentum", "charge", "bins", "chisquare",
                                                         "yield", "params", "nodata"}));
            EXPECT_EQ(s["nodata"], false);
            EXPECT_EQ(s["momentum"], gevc);
            EXPECT_EQ(s["charge"], sign ? "minus" : "plus");
            EXPECT_EQ(keys(s["bins"]), (std::vector<std::string>{"las", "forward", "total"}));
            EXPECT_EQ(keys(s["chisquare"]), (std::vector<std::string>{"las", "forward", "total"}));
            EXPECT_EQ(keys(s["yield"]), (std::vector<std::string>{"data", "extended", "fit"}));
            EXPECT_EQ(s["bins"]["las"], analysis::countselected(bins, gevc, sign, 1));
            EXPECT_EQ(s["bins"]["forward"], analysis::countselected(bins, gevc, sign, 2));
            EXPECT_EQ(s["bins"]["total"], analysis::countselected(bins, gevc, sign, 0));
            EXPECT_GT(s["bins"]["las"].get<int>(), 0);
            EXPECT_GT(s["bins"]["forward"].get<int>(), 0);
            const analysis::DataYields y =
                analysis::datayields(bins, gevc, sign, map, 0.02, 0.008, 20.0);
            EXPECT_EQ(s["yield"]["data"].get<double>(), y.plain);
            EXPECT_EQ(s["yield"]["extended"].get<double>(), y.extended);

            const auto params = datafiles::loadswpar((data / "FW_TaResults").string(), gevc, sign);
            if (gevc == 5 && sign == 1) {
                EXPECT_FALSE(params);
                EXPECT_TRUE(s["params"].is_null());
                EXPECT_TRUE(s["yield"]["fit"].is_null());
                for (const char* part : {"las", "forward", "total"})
                    EXPECT_TRUE(s["chisquare"][part].is_null());
                continue;
            }
            ASSERT_TRUE(params);
            ASSERT_EQ(s["params"].size(), 7u);
            for (std::size_t i = 0; i < 7; ++i)
                EXPECT_EQ(s["params"][i].get<double>(), (*params)[i]);
            ctx.gevc = gevc;
            ctx.sign = std::int8_t(sign);
            const char* parts[] = {"total", "las", "forward"};
            for (int selector = 0; selector < 3; ++selector) {
                ctx.selector = selector;
                EXPECT_EQ(s["chisquare"][parts[selector]].get<double>(),
                          analysis::chisquare(params->data(), fit));
            }
            EXPECT_EQ(s["yield"]["fit"].get<double>(),
                      analysis::fityield(analysis::swmodel, params->data(), gevc, map, 0.02, 0.008,
                                         20.0));
        }
}

TEST_F(PionFit, ReportTable) {
    const Outcome r = run({"--data", data.string(), "report"});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* label : {"3 GeV/c pi+", "3 GeV/c pi-", "5 GeV/c pi+", "12 GeV/c pi-"})
        EXPECT_NE(r.out.find(label), std::string::npos) << label;
    EXPECT_NE(r.out.find("total chi2"), std::string::npos);
    EXPECT_NE(r.out.find("c8"), std::string::npos);
    EXPECT_NE(r.out.find("\nc1 in b/(GeV/c sr) (the parameter files give it in mb/(GeV/c sr))\n"),
              std::string::npos);

    // The sample's report ends by saying that the data are synthetic; without the
    // generator's mark the same numbers come without that line.
    const std::string note =
        "\nThese are the synthetic sample data made by the sampledata tool, not a measurement.\n";
    ASSERT_GT(r.out.size(), note.size());
    EXPECT_EQ(r.out.substr(r.out.size() - note.size()), note);
    fs::remove(data / "SYNTHETIC-SAMPLE.txt");
    const Outcome real = run({"--data", data.string(), "report"});
    ASSERT_EQ(real.status, 0) << real.err;
    EXPECT_EQ(real.out, r.out.substr(0, r.out.size() - note.size()));
    EXPECT_EQ(Json::parse(run({"--data", data.string(), "report", "--json"}).out)["synthetic"],
              false);

    // Numbers without an error to six significant digits: c_2 = 1.000001 shows as 1.
    std::ofstream(
        datafiles::swparpath((data / "FW_TaResults").string(), 8, 0, datafiles::Binning::fine))
        << "\n\n\n\n2000 1.000001 4 1.3 4 0.06 9.5\n";
    const Outcome six = run({"--data", data.string(), "report"});
    ASSERT_EQ(six.status, 0) << six.err;
    const std::size_t row = six.out.find("\n8 GeV/c pi+", six.out.find("\nparameters"));
    ASSERT_NE(row, std::string::npos) << six.out;
    std::istringstream cells(six.out.substr(row + 12, six.out.find('\n', row + 1) - row - 12));
    std::vector<std::string> shown{std::istream_iterator<std::string>(cells), {}};
    EXPECT_EQ(shown, (std::vector<std::string>{"2", "1", "4", "1.3", "4", "0.06", "9.5"}))
        << six.out;
}

// fit --help ends with the model it fits and a line per parameter: name, unit (none
// for a pure number) and meaning, in the order of "params", c_1 in barn.
TEST_F(PionFit, FitHelpShowsTheModelAndEachParameter) {
    const Outcome r = run({"fit", "--help"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = {
        "  d2sigma/dp dOmega = c1 p^c2 (1 - p/P) exp(E),\n"
        "  E = -c3 (p/P)^c4 - c6 theta (p - c7 P exp(c8 (cos theta - 1)))\n",
        "\nparameter  unit           meaning\n"
        "c1         b/(GeV/c sr)   normalisation\n"
        "c2                        power of p\n"
        "c3                        weight of the (p/P)^c4 term of the exponent\n"
        "c4                        power of p/P in that term\n"
        "c6         1/(GeV/c rad)  angular slope\n"
        "c7                        fraction of the beam momentum in the angular term\n"
        "c8                        rate of the angular cut-off\n",
        "c1 is in barn here; the parameter files give it in mb/(GeV/c sr).\n",
        "\nEvery command also takes --data DIR and --strict",
    };
    for (const std::string& line : lines) EXPECT_NE(r.out.find(line), std::string::npos) << line;
}

TEST_F(PionFit, FitLowersTheChiSquareAndWritesAParameterFile) {
    const fs::path written = scratch / "fitted.dat";
    const Outcome r = run({"fit", "--data", data.string(), "--momentum", "8", "--charge", "minus",
                           "--iterations", "4", "--json", "--write", written.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const Json j = Json::parse(r.out);
    EXPECT_EQ(keys(j), (std::vector<std::string>{"momentum", "charge", "iterations", "steps",
                                                 "params", "names", "units", "warnings"}));
    EXPECT_EQ(j["momentum"], 8);
    EXPECT_EQ(j["charge"], "minus");
    EXPECT_EQ(j["iterations"], 4);
    ASSERT_EQ(j["steps"].size(), 4u);

    // The same fit in this process: the viewer's set-up from the same parameter file.
    const datafiles::BinList bins = loadbins();
    analysis::FitContext ctx;
    ctx.bins = &bins;
    ctx.model = analysis::swmodel;
    ctx.gevc = 8;
    ctx.sign = 1;
    numerics::Minimiser fit;
    analysis::fitsetup(fit, ctx);
    auto params = datafiles::loadswpar((data / "FW_TaResults").string(), 8, 1);
    ASSERT_TRUE(params);
    fit.x = params->data();
    const double start = analysis::chisquare(params->data(), fit);
    double last = start;
    for (std::size_t i = 0; i < 4; ++i) {
        const Json& s = j["steps"][i];
        EXPECT_EQ(keys(s),
                  (std::vector<std::string>{"iteration", "result", "laststep", "chisquare"}));
        EXPECT_EQ(s["iteration"], int(i) + 1);
        EXPECT_EQ(s["result"], numerics::minimiserstep(fit));
        EXPECT_EQ(s["laststep"].get<double>(), fit.laststep);
        const double now = analysis::chisquare(params->data(), fit);
        EXPECT_EQ(s["chisquare"].get<double>(), now);
        EXPECT_LE(now, last);
        last = now;
    }
    EXPECT_LT(last, start);
    for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(j["params"][i].get<double>(), (*params)[i]);

    // The written file reads back through the parameter reader; c_1 went through
    // x 1000 and x 0.001, so it may differ in its last bit.
    std::FILE* f = std::fopen(written.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    const auto reread = datafiles::readswpar(f);
    std::fclose(f);
    ASSERT_TRUE(reread);
    for (std::size_t i = 0; i < 7; ++i)
        EXPECT_NEAR((*reread)[i], (*params)[i], 4e-16 * std::fabs((*params)[i])) << i;
    // Its header says what was fitted.
    EXPECT_NE(slurp(written).find("8 GeV/c pi-"), std::string::npos);
    // and by which version of the program.
    EXPECT_NE(slurp(written).find(std::string("fitted by pionfit ") + pv::version),
              std::string::npos);
}

TEST_F(PionFit, FitTextShowsEachStep) {
    const Outcome r = run({"fit", "--data", data.string(), "--momentum", "3", "--charge", "plus",
                           "--iterations", "2"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("3 GeV/c pi+"), std::string::npos);
    EXPECT_NE(r.out.find("laststep"), std::string::npos);
    EXPECT_NE(r.out.find("parameters (c1 [b/(GeV/c sr)]): c1="), std::string::npos);
    EXPECT_NE(r.out.find(" c8="), std::string::npos);
    int steplines = 0;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        int iteration = 0;
        char word[16] = "";
        double step = 0, chi = 0;
        if (std::sscanf(line.c_str(), "%d %15s %lf %lf", &iteration, word, &step, &chi) == 4) {
            ++steplines;
            EXPECT_EQ(iteration, steplines);
            EXPECT_STREQ(word, "moved");
        }
    }
    EXPECT_EQ(steplines, 2);
}

TEST_F(PionFit, ErrorsGoToStandardErrorWithFailureStatus) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* message;  // part of the message on standard error
    };
    removeparams(12, 0);
    fs::remove(data / "pimuProbMap.dat");
    const std::string d = data.string();
    const std::vector<Case> cases = {
        {"no such data directory",
         {"report", "--data", (scratch / "nothing").string()},
         1,
         "not a directory"},
        {"no parameter file",
         {"fit", "--data", d, "--momentum", "12", "--charge", "plus", "--iterations", "1"},
         1,
         "parameter file"},
        {"unwritable output",
         {"fit", "--data", d, "--momentum", "3", "--charge", "plus", "--iterations", "1", "--write",
          (scratch / "no" / "such" / "dir.dat").string()},
         1,
         "cannot write"},
        {"bad charge",
         {"fit", "--data", d, "--momentum", "3", "--charge", "neutral", "--iterations", "1"},
         2,
         "charge"},
        {"bad momentum",
         {"fit", "--data", d, "--momentum", "4", "--charge", "plus", "--iterations", "1"},
         2,
         "momentum"},
        {"negative iterations",
         {"fit", "--data", d, "--momentum", "3", "--charge", "plus", "--iterations", "-1"},
         2,
         "iterations"},
        {"no command", {"--data", d}, 2, "a command is needed: report, fit, plot"},
    };
    for (const Case& c : cases) {
        const Outcome r = run(c.args);
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.name;
    }
    // A target that cannot be replaced stays as it was, and nothing is left beside it.
    fs::create_directories(scratch / "taken");
    const Outcome r = run({"fit", "--data", d, "--momentum", "3", "--charge", "plus",
                           "--iterations", "1", "--write", (scratch / "taken").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_directory(scratch / "taken"));
    EXPECT_EQ(leftbeside(scratch, "taken."), "");
    // A fit needs no probability map.
    EXPECT_EQ(run({"fit", "--data", d, "--momentum", "3", "--charge", "plus", "--iterations", "0"})
                  .status,
              0);
}

}  // namespace

// Pipes, endless devices, folders and oversized files in place of a data file are
// refused at once, named with the reason; a file whose read fails is refused the
// same way, with nothing of it kept. A fine file that is refused falls back
// to the coarse binning as a missing one does, with a warning; a refused map leaves
// the yields empty as a missing one does; the LAS table has no fallback.
TEST_F(PionFit, SpecialAndUnreadableFilesAreRefusedAndNamed) {
    const std::string results = (data / "FW_TaResults").string();
    const fs::path finefile = datafiles::forwardpath(results, 3, 0, datafiles::Binning::fine);
    const fs::path fineparams = datafiles::swparpath(results, 3, 0, datafiles::Binning::fine);
    const fs::path las = data / "VeskTaLASdata.csv", map = data / "pimuProbMap.dat";
    // The first data set's forward bins with the coarse file alone.
    const fs::path saved = scratch / "fine.dat";
    fs::rename(finefile, saved);
    const Outcome coarse = run({"report", "--json", "--data", data.string()});
    ASSERT_EQ(coarse.status, 0) << coarse.err;
    const int coarsebins = Json::parse(coarse.out)["datasets"][0]["bins"]["forward"];
    fs::rename(saved, finefile);
    const Outcome normal = run({"report", "--json", "--data", data.string()});
    ASSERT_NE(Json::parse(normal.out)["datasets"][0]["bins"]["forward"], coarsebins);

    struct Case {
        fs::path path;
        Stand kind;
        int status;
        std::string reason;
    };
    const Case cases[] = {
        {las, Stand::fifo, 1, "not a regular file (a named pipe)"},
        {las, Stand::zerodevice, 1, "not a regular file (a character device)"},
        {las, Stand::huge, 1, "too large (68157440 bytes, at most 67108864)"},
        {map, Stand::folder, 0, "Is a directory"},
        {map, Stand::zerodevice, 0, "not a regular file (a character device)"},
        {las, Stand::failsread, 1, "Input/output error"},
        {map, Stand::failsread, 0, "Input/output error"},
        {finefile, Stand::failsread, 0, "Input/output error"},
        {fineparams, Stand::failsread, 0, "Input/output error"},
        {finefile, Stand::fifo, 0, "not a regular file (a named pipe)"},
        {finefile, Stand::zerodevice, 0, "not a regular file (a character device)"},
        {finefile, Stand::folder, 0, "Is a directory"},
        {fineparams, Stand::fifo, 0, "not a regular file (a named pipe)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string() + " " + c.reason);
        const fs::path original = scratch / "original";
        fs::rename(c.path, original);
        standin(c.path, c.kind);
        const Outcome r = run({"report", "--json", "--data", data.string()});
        fs::remove_all(c.path);
        fs::rename(original, c.path);
        EXPECT_EQ(r.status, c.status) << r.err;
        const std::string said = c.path.string() + ": " + c.reason;
        EXPECT_NE(r.err.find(said), std::string::npos) << r.err;
        if (c.status == 0) {
            const std::string nomap = "pionfit: warning: no probability map (looked for " +
                                      map.string() + "): no yields\n";
            EXPECT_EQ(r.err, "pionfit: warning: " + said + "\n" + (c.path == map ? nomap : ""));
            if (c.path == finefile) {
                EXPECT_EQ(Json::parse(r.out)["datasets"][0]["bins"]["forward"], coarsebins);
            }
        }
    }
}

// A full disk while the fitted parameters are written: the earlier file stays,
// nothing is left beside it, and the failure is told with status 1. The disk is
// made full by a file-size limit that this process passes to the program.
TEST_F(PionFit, FullDiskKeepsTheEarlierParameterFile) {
    const fs::path written = scratch / "fitted.dat";
    std::ofstream(written) << "earlier\n";
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    // Less than the new file needs (its header names the data folder), more than
    // the message on standard error takes.
    small.rlim_cur = 200;
    void (*previous)(int) = ::signal(SIGXFSZ, SIG_IGN);  // a write then fails with EFBIG
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const Outcome r = run({"fit", "--data", data.string(), "--momentum", "3", "--charge", "plus",
                           "--iterations", "1", "--json", "--write", written.string()});
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, previous);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("cannot write " + written.string() + ": File too large"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(slurp(written), "earlier\n");
    EXPECT_EQ(leftbeside(scratch, "fitted.dat."), "");
}

// pionfit draws through pionfit-plot, beside it or in the installed helpers' folder.
// Without the helper, plot alone fails, saying where it looked, and writes nothing;
// its help and every other command still work.
TEST_F(PionFit, PlotFindsItsHelperOrSaysWhereItLooked) {
    const fs::path bin = scratch / "bin", alone = bin / "pionfit", picture = scratch / "p.svg";
    fs::create_directories(bin);
    fs::copy_file(PIONFIT_PATH, alone);
    const std::vector<std::string> plot = {"plot",       "--data",   data.string(),
                                           "--momentum", "8",        "--charge",
                                           "plus",       "--output", picture.string()};
    const Outcome missing = runprogram(alone.c_str(), plot, scratch);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err,
              "pionfit: plot needs the program pionfit-plot, which is not installed "
              "(looked for " +
                  (bin / "pionfit-plot").string() + " or " +
                  (bin / pv::helpersfrombin / "pionfit-plot").string() + ")\n");
    EXPECT_EQ(missing.out, "");
    EXPECT_FALSE(fs::exists(picture));
    const Outcome help = runprogram(alone.c_str(), {"plot", "--help"}, scratch);
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--output"), std::string::npos) << help.out;
    EXPECT_EQ(runprogram(alone.c_str(), {"report", "--data", data.string()}, scratch).status, 0);

    const fs::path helpers = bin / pv::helpersfrombin;
    fs::create_directories(helpers);
    fs::copy_file(fs::path(PIONFIT_PATH).parent_path() / "pionfit-plot", helpers / "pionfit-plot");
    const Outcome installed = runprogram(alone.c_str(), plot, scratch);
    EXPECT_EQ(installed.status, 0) << installed.err;
    EXPECT_EQ(installed.err, "");
    EXPECT_GT(fs::file_size(picture), 1000u);
}
