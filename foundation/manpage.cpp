#include "foundation/manpage.h"

#include <CLI/CLI.hpp>

#include <array>
#include <cstdio>
#include <utility>

namespace foundation {

namespace {

// Characters the help texts use beyond ASCII, as roff names them.
constexpr std::array<std::pair<const char*, const char*>, 12> glyphs = {{
    {"±", "\\(+-"},
    {"σ", "\\(*s"},
    {"χ", "\\(*x"},
    {"θ", "\\(*h"},
    {"π", "\\(*p"},
    {"²", "\\(S2"},
    {"×", "\\(mu"},
    {"−", "\\-"},
    {"≤", "\\(<="},
    {"≥", "\\(>="},
    {"→", "\\(->"},
    {"·", "\\(md"},
}};

// Text as roff shows it literally: backslashes and dashes escaped, a line that would
// start with a control character protected.
std::string roff(const std::string& text) {
    std::string out;
    bool linestart = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (linestart && (c == '.' || c == '\'')) out += "\\&";
        linestart = c == '\n';
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            bool named = false;
            for (const auto& [glyph, name] : glyphs) {
                const std::string g = glyph;
                if (text.compare(i, g.size(), g) == 0) {
                    out += name;
                    i += g.size() - 1;
                    named = true;
                    break;
                }
            }
            if (!named) out += c;
        }
    }
    return out;
}

bool shown(const CLI::Option* o) {
    return !o->get_group().empty();
}

std::vector<const CLI::App*> commands(const CLI::App& app) {
    return app.get_subcommands(
        [](const CLI::App* a) { return !a->get_group().empty() && !a->get_name().empty(); });
}

bool isflag(const CLI::Option* o) {
    return o->get_type_size() == 0;
}

// The value's name as the help shows it, without the checks CLI11 appends ("PT", not
// "PT:FLOAT in [4 - 30]").
std::string valuename(const CLI::Option* o) {
    const std::string t = o->get_type_name();
    return t.substr(0, t.find(':'));
}

// "--momentum P" in roff fonts: the names bold, the value italic.
std::string optionhead(const CLI::Option* o, bool allnames) {
    std::string names;
    const auto add = [&](const std::string& name) {
        names += (names.empty() ? "" : ", ") + ("\\fB" + roff(name) + "\\fR");
    };
    if (allnames)
        for (const std::string& s : o->get_snames()) add("-" + s);
    for (const std::string& l : o->get_lnames()) {
        add("--" + l);
        if (!allnames) break;
    }
    return isflag(o) ? names : names + " \\fI" + roff(valuename(o)) + "\\fR";
}

std::string optionlist(const std::set<CLI::Option*>& options) {
    std::string out;
    for (const CLI::Option* o : options)
        out += (out.empty() ? "" : ", ") + roff(o->get_name(false, false));
    return out;
}

std::string optionitems(const CLI::App& app) {
    std::string out;
    for (const CLI::Option* o : app.get_options(shown)) {
        out += ".TP\n" + optionhead(o, true) + "\n" + roff(o->get_description());
        if (o->get_required()) out += "\nRequired.";
        if (!o->get_excludes().empty()) out += "\nNot with " + optionlist(o->get_excludes()) + ".";
        if (!o->get_needs().empty()) out += "\nNeeds " + optionlist(o->get_needs()) + ".";
        out += "\n";
    }
    return out;
}

bool helporversion(const CLI::Option* o) {
    for (const std::string& l : o->get_lnames())
        if (l == "help" || l == "version") return true;
    return false;
}

// One synopsis line: the program with its options, then the command with those it
// requires; "[options]" stands for the others.
std::string synopsisline(const CLI::App& program, const CLI::App* command) {
    std::string out = ".B " + roff(program.get_name()) + "\n";
    for (const CLI::Option* o : program.get_options(shown))
        if (!helporversion(o)) out += "[" + optionhead(o, false) + "]\n";
    if (!command) return out;
    out += ".B " + roff(command->get_name()) + "\n";
    bool others = false;
    for (const CLI::Option* o : command->get_options(shown)) {
        if (o->get_required())
            out += optionhead(o, false) + "\n";
        else if (!helporversion(o))
            others = true;
    }
    if (others) out += "[\\fIoptions\\fR]\n";
    return out;
}

std::string block(const std::string& text) {
    return text.empty() ? "" : ".PP\n.nf\n" + roff(text) + "\n.fi\n";
}

}  // namespace

std::string manpagesections(const CLI::App& app) {
    std::string out = ".SH SYNOPSIS\n";
    const std::vector<const CLI::App*> subs = commands(app);
    if (subs.empty()) out += synopsisline(app, nullptr) + ".br\n";
    for (const CLI::App* c : subs) out += synopsisline(app, c) + ".br\n";
    std::string asks;
    for (const CLI::Option* o : app.get_options(shown))
        if (helporversion(o)) asks += (asks.empty() ? "" : " | ") + optionhead(o, false);
    out += ".B " + roff(app.get_name()) + "\n" + asks + "\n";

    out += ".SH OPTIONS\n";
    if (!subs.empty()) out += "Options of the program, given before or after the command's name:\n";
    out += optionitems(app) + block(app.get_footer());
    if (subs.empty()) return out;

    out += ".SH COMMANDS\n";
    for (const CLI::App* c : subs) {
        out += ".SS " + roff(c->get_name()) + "\n" + roff(c->get_description()) + "\n";
        out += block(c->get_footer());
        out += optionitems(*c);
    }
    return out;
}

void addmanpageflag(CLI::App& app) {
    app.add_flag_callback("--manpage",
                          [&app] {
                              std::fputs(manpagesections(app).c_str(), stdout);
                              throw CLI::Success();
                          })
        ->group("");
}

}  // namespace foundation
