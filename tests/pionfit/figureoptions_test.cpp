// The figure options as the command line gives them: page sizes with their units,
// angle ranges, and the options registered on a command.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "pionfit/figureoptions.h"

namespace {

TEST(FigureOptions, PageSizes) {
    struct Case {
        const char* text;
        double width, height;  // points; width 0: refused
    };
    // There are 72 points to the inch, so 3.4in is 244.8. A single unit at the end serves both
    // sides, while in 7inx360pt each side has its own: 7 * 72 = 504. The named sizes set a width
    // and a height of 0.
    const Case cases[] = {
        {"column", 244.8, 0.0},
        {"page", 504.0, 0.0},
        {"Column", 244.8, 0.0},
        {"3.4x2.5in", 244.8, 180.0},
        {"3.4in x 2.5in", 244.8, 180.0},
        {"8.6x6cm", 8.6 / 2.54 * 72, 6.0 / 2.54 * 72},
        {"86mm x 60mm", 86 / 25.4 * 72, 60 / 25.4 * 72},
        {"504x360pt", 504.0, 360.0},
        {"7inx360pt", 504.0, 360.0},
        {"504x360", 0.0, 0.0},    // no unit
        {"3.4x2.5ft", 0.0, 0.0},  // not a unit
        {"0.5x2in", 0.0, 0.0},    // below an inch
        {"41x2in", 0.0, 0.0},     // above 40 in
        {"-3x2in", 0.0, 0.0},     // negative
        {"3.4in", 0.0, 0.0},      // one side
        {"infx2in", 0.0, 0.0},    // not finite
        {"halfpage", 0.0, 0.0},   // not a name
    };
    for (const Case& c : cases) {
        // No accepted case is 1 point wide, so a width still at 1 shows that a refused text wrote
        // nothing there.
        plot::PageSize size{1.0, 1.0};
        const std::optional<std::string> error = pionfit::parsepagesize(c.text, size);
        if (c.width == 0.0) {
            EXPECT_TRUE(error) << c.text;
            EXPECT_EQ(size.width, 1.0) << c.text << ": left as it was";
            continue;
        }
        // The message is evaluated only on failure, when error holds a text, so the dereference is
        // valid.
        ASSERT_FALSE(error) << c.text << ": " << *error;
        EXPECT_NEAR(size.width, c.width, 1e-9) << c.text;
        EXPECT_NEAR(size.height, c.height, 1e-9) << c.text;
    }
}

TEST(FigureOptions, AngleRanges) {
    // Starting at -1 keeps a parse that stores nothing from passing. The second parse reuses the
    // pair, so it must also replace 0.03 with 0.
    std::pair<double, double> range{-1.0, -1.0};
    ASSERT_FALSE(pionfit::parsethetarange("0.03:0.15", range));
    EXPECT_EQ(range, (std::pair{0.03, 0.15}));
    ASSERT_FALSE(pionfit::parsethetarange("0:3.2", range));
    EXPECT_EQ(range, (std::pair{0.0, 3.2}));
    // The low bound must be strictly below the high one, so 0.1:0.1 is refused too, and text after
    // a number is not ignored. nan:1 needs its own refusal, since every ordered comparison with
    // NaN is false.
    for (const char* bad : {"0.15:0.03", "0.1:0.1", "0.1", "a:b", "0.1:0.2rad", ":0.2", "nan:1"})
        EXPECT_TRUE(pionfit::parsethetarange(bad, range)) << bad;
}

// Parses a plot command line into the options; the CLI11 error text when refused.
std::optional<std::string> parse(std::vector<std::string> args, plot::FigureOptions& o) {
    CLI::App app;
    pionfit::addfigureoptions(app, o);
    // CLI11 takes the first element of argv as the program name; without this one the first real
    // argument would be lost.
    args.insert(args.begin(), "plot");
    std::vector<const char*> argv;
    // These pointers refer into the strings of args, so the insertion has to come first and args
    // must stay unchanged until parse returns.
    for (const std::string& a : args) argv.push_back(a.c_str());
    try {
        app.parse(int(argv.size()), argv.data());
    } catch (const CLI::ParseError& e) {
        // The text is copied because the exception ends with this handler.
        return std::string(e.what());
    }
    return std::nullopt;
}

TEST(FigureOptions, DefaultsSuitAPageAtNaturalSize) {
    plot::FigureOptions o;
    ASSERT_EQ(parse({}, o), std::nullopt);
    EXPECT_EQ(o.size.width, 7.0 * 72);
    EXPECT_EQ(o.size.height, 0.0);
    EXPECT_GE(o.fontsize, 8.0);
    EXPECT_LE(o.fontsize, 9.0);
    EXPECT_EQ(o.order, plot::PanelOrder::forwardfirst);
    EXPECT_EQ(o.legend, plot::LegendPlace::top);
    EXPECT_FALSE(o.title);
    EXPECT_FALSE(o.showparams);
}

TEST(FigureOptions, EveryOptionReachesTheRecord) {
    plot::FigureOptions o;
    // Size, order, legend, title and show-params get values other than the defaults checked above,
    // so an option that never reached the record would fail here.
    ASSERT_EQ(parse({"--size", "column", "--font-size", "8", "--dpi", "150", "--panels", "4",
                     "--theta", "0.03:0.2", "--order", "angle", "--title", "", "--label",
                     "preliminary", "--legend", "inside", "--show-params"},
                    o),
              std::nullopt);
    EXPECT_EQ(o.size.width, 3.4 * 72);
    EXPECT_EQ(o.fontsize, 8.0);
    EXPECT_EQ(o.dpi, 150.0);
    EXPECT_EQ(o.panels, 4);
    EXPECT_EQ(o.theta, (std::pair{0.03, 0.2}));
    EXPECT_EQ(o.order, plot::PanelOrder::angle);
    // An empty title is not the same as no title: the optional must be set and hold an empty
    // string.
    ASSERT_TRUE(o.title);
    EXPECT_EQ(*o.title, "");
    EXPECT_EQ(o.label, "preliminary");
    EXPECT_EQ(o.legend, plot::LegendPlace::inside);
    EXPECT_TRUE(o.showparams);

    // says is a fragment the error must contain, so a refusal for an unrelated reason does not
    // count: 5x3 has to be refused over its missing unit.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } refused[] = {
        {{"--size", "5x3"}, "unit"},       {{"--size", "huge"}, "column"},
        {{"--theta", "1:0"}, "LOW:HIGH"},  {{"--legend", "left"}, "left"},
        {{"--order", "random"}, "random"}, {{"--font-size", "2"}, "font-size"},
        {{"--panels", "0"}, "panels"},
    };
    for (const auto& r : refused) {
        // A fresh record for each case keeps values from an earlier refused parse out of the next.
        plot::FigureOptions p;
        const std::optional<std::string> error = parse(r.args, p);
        ASSERT_TRUE(error) << r.args[0];
        EXPECT_NE(error->find(r.says), std::string::npos) << *error;
    }
}

}  // namespace
