#include "foundation/commandline.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "foundation/suggest.h"

namespace foundation {

namespace {

const CLI::App& root(const CLI::App& app) {
    const CLI::App* a = &app;
    while (a->get_parent()) a = a->get_parent();
    return *a;
}

// "pionfit fit": the names from the program down to this command.
std::string commandpath(const CLI::App& app) {
    const CLI::App* parent = app.get_parent();
    return parent ? commandpath(*parent) + " " + app.get_name() : app.get_name();
}

// The deepest command the line selected (the program itself when none).
CLI::App& reached(CLI::App& app) {
    CLI::App* at = &app;
    for (std::vector<CLI::App*> subs = at->get_subcommands(); !subs.empty();
         subs = at->get_subcommands())
        at = subs.front();
    return *at;
}

bool shown(const CLI::Option* o) {
    return !o->get_group().empty();
}

// Every name of every option the command takes: its own and, since the commands
// let options fall through, those of the commands above it.
std::vector<std::string> optionnames(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::App* a = &app; a; a = a->get_parent())
        for (const CLI::Option* o : a->get_options(shown)) {
            for (const std::string& l : o->get_lnames()) names.push_back("--" + l);
            for (const std::string& s : o->get_snames()) names.push_back("-" + s);
        }
    return names;
}

std::vector<std::string> commandnames(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::App* s : app.get_subcommands(
             [](const CLI::App* a) { return !a->get_group().empty() && !a->get_name().empty(); }))
        names.push_back(s->get_name());
    return names;
}

// The whole text as a whole number of type T in decimal digits (a minus sign at most).
template <class T>
bool readwhole(const std::string& text, T& x) {
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, x);
    return !text.empty() && ec == std::errc() && stop == end;
}

std::string didyoumean(const std::string& typed, const std::vector<std::string>& words) {
    const auto near = nearestword(typed, words);
    return near ? "; did you mean " + *near + "?" : "";
}

// What is wrong with arguments the line did not expect: the first of them.
std::string extrastext(const CLI::App& app, const CLI::App& at) {
    const std::vector<std::string> extras = app.remaining(true);
    for (const std::string& arg : extras) {
        if (arg.size() > 1 && arg[0] == '-') {
            const std::string name = arg.substr(0, arg.find('='));
            return "unknown option " + name + didyoumean(name, optionnames(at));
        }
    }
    if (extras.empty()) return "";
    const std::vector<std::string> commands = commandnames(at);
    if (!commands.empty())
        return "unknown command " + extras.front() + didyoumean(extras.front(), commands);
    return "unexpected argument " + extras.front();
}

}  // namespace

std::string joinwords(const std::vector<std::string>& words, const std::string& separator) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : separator) + w;
    return out;
}

CLI::Option* oneof(CLI::Option* option, const std::vector<std::string>& values) {
    const std::string list = joinwords(values, ", ");
    option->check(CLI::Validator(
        [values, list](std::string& value) -> std::string {
            if (std::find(values.begin(), values.end(), value) != values.end()) return "";
            return "expected one of " + list + ", not \"" + value + "\"" +
                   didyoumean(value, values);
        },
        "", "one of"));
    option->type_name(joinwords(values, "|"));
    return option;
}

CLI::Option* numberin(CLI::Option* option, double low, double high, bool whole, bool above) {
    const auto shown = [](double x) {
        char text[32];
        std::snprintf(text, sizeof text, "%.15g", x);
        return std::string(text);
    };
    const std::string kind = whole ? "a whole number" : "a number";
    const std::string expected = above ? kind + " above " + shown(low) +
                                             (std::isinf(high) ? "" : " and at most " + shown(high))
                                 : std::isinf(high)
                                     ? kind + ", " + shown(low) + " or more"
                                     : kind + " from " + shown(low) + " to " + shown(high);
    option->check(CLI::Validator(
        [=](std::string& text) -> std::string {
            double x = 0.0;
            bool read = false;
            if (whole) {
                long long n = 0;
                read = readwhole(text, n);
                x = double(n);
            } else {
                errno = 0;
                char* end = nullptr;
                x = std::strtod(text.c_str(), &end);
                read = !text.empty() && end == text.c_str() + text.size() && errno == 0 &&
                       std::isfinite(x);
            }
            if (read && (above ? x > low : x >= low) && x <= high) return "";
            return "expected " + expected + ", not \"" + text + "\"";
        },
        "", "number"));
    return option;
}

CLI::Option* outputname(CLI::Option* option) {
    option->check(CLI::Validator(
        [](std::string& text) -> std::string {
            return text.empty() ? "an empty name; give the file or folder to write" : "";
        },
        "", "name"));
    return option;
}

CLI::Option* unsignedin(CLI::Option* option, std::uint64_t high) {
    const std::string expected = "expected a whole number from 0 to " + std::to_string(high);
    option->check(CLI::Validator(
        [=](std::string& text) -> std::string {
            std::uint64_t x = 0;
            if (readwhole(text, x) && x <= high) return "";
            return expected + ", not \"" + text + "\"";
        },
        "", "whole number"));
    return option;
}

int commandlinefailure(CLI::App& app, const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) return app.exit(error);
    CLI::App& at = reached(app);
    // Words the line could not place are the likeliest cause of any refusal: a
    // mistyped option or command leaves the one meant missing too.
    std::string what = extrastext(app, at);
    const std::vector<std::string> commands = commandnames(at);
    if (what.empty() && dynamic_cast<const CLI::RequiredError*>(&error) && !commands.empty())
        what = "a command is needed: " + joinwords(commands, ", ");
    if (what.empty()) what = error.what();
    const std::string path = commandpath(at);
    const bool needscommand = !commands.empty() && at.get_require_subcommand_min() > 0;
    std::fprintf(stderr, "%s: %s\nUsage: %s [OPTIONS]%s\nRun '%s --help' for more information.\n",
                 root(app).get_name().c_str(), what.c_str(), path.c_str(),
                 needscommand ? " COMMAND" : "", path.c_str());
    return 2;
}

}  // namespace foundation
