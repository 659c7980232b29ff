// The figure options on pionfit's command line: page size, text size, panels, angle
// range, order, title, label, legend and parameter box, read into plot's plain record
// (plot/figure.h). Registered by both pionfit and pionfit-plot, so that pionfit lists
// and checks them without loading a drawing library.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "plot/figure.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace pionfit {

// Reads a page size: "column" (3.4 in wide), "page" (7 in wide), either followed by
// nothing (height from the content), or "WxH" with a unit after each number or after
// the last (in, cm, mm or pt; "3.4x2.5in", "8cm x 6cm", "504x360pt"). Returns the
// reason when the text is none of these or a side is outside minside..maxside.
std::optional<std::string> parsepagesize(const std::string& text, plot::PageSize& out);

// Reads "LOW:HIGH" (radians, LOW < HIGH, both finite); the reason when it is not.
std::optional<std::string> parsethetarange(const std::string& text, std::pair<double, double>& out);

// Adds --size, --font-size and --dpi to cmd, each storing into o as it is parsed (o
// must outlive cmd); sizedefault names the default size in --size's description. With
// output (the option that names the picture), each of them requires it.
void addpageoptions(CLI::App& cmd, plot::FigureOptions& o, const std::string& sizedefault,
                    CLI::Option* output = nullptr);

// Adds --size, --font-size, --dpi (as addpageoptions), --panels, --theta, --order, --title,
// --label,
// --legend and --show-params to cmd, each storing into o as it is parsed (o must
// outlive cmd); a value that does not read is a CLI::ValidationError.
void addfigureoptions(CLI::App& cmd, plot::FigureOptions& o);

}  // namespace pionfit
