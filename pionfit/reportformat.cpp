/*
 * Turns the summaries of the data sets into one JSON object or two text tables. Both forms take
 * their numbers through the same small helpers, which yield an empty optional where a number has
 * no meaning; the JSON then writes null and the table "-". A rule about when a number is shown
 * therefore belongs in those helpers, so that the two forms keep agreeing.
 */
#include "pionfit/reportformat.h"

#include <optional>

#include "analysis/paraminfo.h"
#include "datafiles/bin.h"
#include "datafiles/modelparams.h"
#include "datafiles/synthetic.h"
#include "pionfit/console.h"

namespace pionfit {

namespace {

// The chi-squares are computed for a set with data and parameters.
std::optional<double> chisquare(const analysis::SetSummary& r, double x) {
    // The summary holds its chi-squares as plain numbers whatever the state of the set, so this
    // test is what keeps a meaningless one out of the output.
    return r.params && !r.nodata ? std::optional(x) : std::nullopt;
}

Json numberornull(std::optional<double> x) {
    return x ? number(*x) : Json(nullptr);
}

// The pointer to member chooses which yield to read, so that the test for missing yields is
// written once for both the plain and the extended one.
std::optional<double> datayield(const analysis::SetSummary& r, double analysis::DataYields::*part) {
    return r.data ? std::optional((*r.data).*part) : std::nullopt;
}

// A column of the table: the number, or "-" where there is none.
std::string cell(std::optional<double> x) {
    // Both forms are 12 wide, as the headings are, which keeps the rows aligned. A number such as
    // -1.23456e+10 just fills the width.
    return x ? format("%12.6g", *x) : format("%12s", "-");
}

}  // namespace

Json reportjson(const std::vector<analysis::SetSummary>& sets, bool synthetic) {
    Json list = Json::array();
    for (const analysis::SetSummary& r : sets) {
        Json s;
        s["momentum"] = r.set.gevc;
        s["charge"] = datafiles::chargeword(r.set.sign);
        s["bins"] = Json{{"las", r.nlas}, {"forward", r.nforward}, {"total", r.ntotal}};
        s["chisquare"] = Json{{"las", numberornull(chisquare(r, r.chilas))},
                              {"forward", numberornull(chisquare(r, r.chiforward))},
                              {"total", numberornull(chisquare(r, r.chitotal))}};
        s["yield"] = Json{{"data", numberornull(datayield(r, &analysis::DataYields::plain))},
                          {"extended", numberornull(datayield(r, &analysis::DataYields::extended))},
                          {"fit", numberornull(r.yieldfit)}};
        // Depends on the parameters alone: a set without data still lists them, although its
        // chi-squares are null.
        s["params"] = r.params ? paramsjson(*r.params) : Json(nullptr);
        s["nodata"] = r.nodata;
        list.push_back(std::move(s));
    }
    Json root;
    root["datasets"] = std::move(list);
    root["names"] = paramnamesjson();
    root["units"] = paramunitsjson();
    root["synthetic"] = synthetic;
    return root;
}

std::string reporttext(const std::vector<analysis::SetSummary>& sets, bool synthetic) {
    std::string out = format("%-13s %8s %12s %8s %12s %8s %12s %12s %12s %12s\n", "data set",
                             "LAS bins", "LAS chi2", "fw bins", "fw chi2", "bins", "total chi2",
                             "data yield", "extended", "fit yield");
    for (const analysis::SetSummary& r : sets) {
        // The counts are printed for a set without data too. The spaces between the pieces repeat
        // those of the heading's format, so a change of one needs the other.
        out += format("%-13s %8d ", datafiles::datasetlabel(r.set).c_str(), r.nlas) +
               cell(chisquare(r, r.chilas)) + format(" %8d ", r.nforward) +
               cell(chisquare(r, r.chiforward)) + format(" %8d ", r.ntotal) +
               cell(chisquare(r, r.chitotal)) + " " +
               cell(datayield(r, &analysis::DataYields::plain)) + " " +
               cell(datayield(r, &analysis::DataYields::extended)) + " " + cell(r.yieldfit) +
               (r.nodata ? "   (no data)\n" : "\n");
    }
    out += "\n";
    out += format("%-13s", "parameters");
    for (int i = 0; i < datafiles::nmodelparams; ++i)
        out += format(" %13s", analysis::paramkey(i).c_str());
    out += "\n";
    for (const analysis::SetSummary& r : sets) {
        out += format("%-13s", datafiles::datasetlabel(r.set).c_str());
        // A set without parameters still gets a "-" in every column, so that the note after the
        // row starts beyond the last one.
        for (int i = 0; i < datafiles::nmodelparams; ++i)
            out += r.params ? format(" %13.6g", (*r.params)[std::size_t(i)]) : format(" %13s", "-");
        out += r.params ? "\n" : "   (no parameter file)\n";
    }
    out += format("c1 in %s (the parameter files give it in %s)\n", analysis::paraminfo[0].unit,
                  analysis::fileunit);
    if (synthetic) out += std::string("\n") + datafiles::syntheticnote + "\n";
    return out;
}

}  // namespace pionfit
