#include "pionfit/figureoptions.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>

#include "foundation/commandline.h"

namespace pionfit {

using plot::LegendPlace;
using plot::PageSize;
using plot::PanelOrder;

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trimmed(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// Points per unit, or 0 for a unit not known.
double unitsize(const std::string& unit) {
    if (unit == "in") return 72.0;
    if (unit == "cm") return 72.0 / 2.54;
    if (unit == "mm") return 72.0 / 25.4;
    if (unit == "pt") return 1.0;
    return 0.0;
}

// A number and the unit after it ("3.4in", "8 cm", "504"); false when it is not one.
bool length(const std::string& text, double& number, std::string& unit) {
    const std::string t = trimmed(text);
    if (t.empty() || t[0] == '+' || t[0] == '-') return false;
    char* end = nullptr;
    number = std::strtod(t.c_str(), &end);
    if (end == t.c_str() || !std::isfinite(number)) return false;
    unit = trimmed(std::string(end));
    return unit.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string::npos;
}

const std::string sizehelp =
    "column (3.4 in wide), page (7 in wide), or WxH with a unit: in, cm, mm or pt "
    "(e.g. 3.4x2.5in)";

}  // namespace

std::optional<std::string> parsepagesize(const std::string& text, PageSize& out) {
    const std::string t = lower(trimmed(text));
    if (t == "column" || t == "page") {
        out = PageSize{t == "column" ? plot::columnwidth : plot::pagewidth, 0.0};
        return std::nullopt;
    }
    const std::size_t x = t.find('x');
    double w = 0.0, h = 0.0;
    std::string wunit, hunit;
    if (x == std::string::npos || !length(t.substr(0, x), w, wunit) ||
        !length(t.substr(x + 1), h, hunit))
        return "a page size is " + sizehelp + ", not \"" + text + "\"";
    if (wunit.empty()) wunit = hunit;
    if (hunit.empty() || unitsize(wunit) == 0.0 || unitsize(hunit) == 0.0)
        return "a page size needs a unit (in, cm, mm or pt): \"" + text + "\"";
    const PageSize size{w * unitsize(wunit), h * unitsize(hunit)};
    if (size.width < plot::minside || size.width > plot::maxside || size.height < plot::minside ||
        size.height > plot::maxside)
        return "each side of the page must be 1 in to 40 in: \"" + text + "\"";
    out = size;
    return std::nullopt;
}

std::optional<std::string> parsethetarange(const std::string& text,
                                           std::pair<double, double>& out) {
    const std::size_t colon = text.find(':');
    double lo = 0.0, hi = 0.0;
    std::string ulo, uhi;
    if (colon == std::string::npos || !length(text.substr(0, colon), lo, ulo) ||
        !length(text.substr(colon + 1), hi, uhi) || !ulo.empty() || !uhi.empty() || !(lo < hi))
        return "an angle range is LOW:HIGH in rad with LOW below HIGH, e.g. 0.03:0.15, not \"" +
               text + "\"";
    out = {lo, hi};
    return std::nullopt;
}

void addpageoptions(CLI::App& cmd, plot::FigureOptions& o, const std::string& sizedefault,
                    CLI::Option* output) {
    cmd.add_option_function<std::string>(
           "--size",
           [&o](const std::string& s) {
               if (auto error = parsepagesize(s, o.size))
                   throw CLI::ValidationError("--size", *error);
           },
           "page size: " + sizehelp + "; default " + sizedefault)
        ->type_name("SIZE");
    foundation::numberin(
        cmd.add_option("--font-size", o.fontsize,
                       "text size in points at the page's natural size, 4 to 30 (default 9; "
                       "tick labels 8/9 of it)")
            ->type_name("PT"),
        4.0, 30.0);
    foundation::numberin(
        cmd.add_option("--dpi", o.dpi, "pixels per inch of a PNG page, 30 to 1200 (default 300)")
            ->type_name("N"),
        30.0, 1200.0);
    if (output)
        for (const char* name : {"--size", "--font-size", "--dpi"})
            cmd.get_option(name)->needs(output);
}

void addfigureoptions(CLI::App& cmd, plot::FigureOptions& o) {
    addpageoptions(cmd, o, "page");
    foundation::numberin(
        cmd.add_option("--panels", o.panels,
                       "draw the first N angle bins in the panel order (1 to 1000)")
            ->type_name("N"),
        1, 1000, true);
    cmd.add_option_function<std::string>(
           "--theta",
           [&o](const std::string& s) {
               std::pair<double, double> range;
               if (auto error = parsethetarange(s, range))
                   throw CLI::ValidationError("--theta", *error);
               o.theta = range;
           },
           "draw the angle bins whose middle lies from LOW to HIGH rad")
        ->type_name("LOW:HIGH");
    static const std::map<std::string, PanelOrder> orders = {
        {"forward-first", PanelOrder::forwardfirst},
        {"large-angle-first", PanelOrder::largeanglefirst},
        {"angle", PanelOrder::angle}};
    foundation::oneof(cmd.add_option_function<std::string>(
                          "--order", [&o](const std::string& s) { o.order = orders.at(s); },
                          "panel order: forward-first (default; forward angle bins, then the "
                          "large-angle rows, each by angle), large-angle-first, or angle"),
                      {"forward-first", "large-angle-first", "angle"});
    cmd.add_option_function<std::string>(
           "--title", [&o](const std::string& s) { o.title = s; },
           "title instead of the data set's (\"\" for none)")
        ->type_name("TEXT");
    cmd.add_option("--label", o.label, "a text beside the title, e.g. preliminary")
        ->type_name("TEXT");
    static const std::map<std::string, LegendPlace> places = {
        {"none", LegendPlace::none}, {"top", LegendPlace::top}, {"inside", LegendPlace::inside}};
    foundation::oneof(
        cmd.add_option_function<std::string>(
            "--legend", [&o](const std::string& s) { o.legend = places.at(s); },
            "where the legend goes: top (default), inside (a free panel cell), or none"),
        {"top", "inside", "none"});
    cmd.add_flag("--show-params", o.showparams,
                 "a box with the parameters, ± their errors after --fit, each to the precision "
                 "of its error");
}

}  // namespace pionfit
