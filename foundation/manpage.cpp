/*
 * Walks a CLI11 command line and builds its man(7) source as one string. manpagesections drives
 * the work: it gathers the visible commands, writes a synopsis line for each, then the option
 * items of the program and of each command, with footers kept line for line. The helpers hold no
 * state and return finished roff text: names, descriptions and footers go through roff first and
 * get their font and request markup afterwards, since escaping the markup itself would break it.
 * addmanpageflag hooks this into the parse.
 */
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
        // Tests the flag left by the character before, so it must come ahead of the flag's update.
        // The zero-width \& keeps roff from taking the line as a request.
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
                    // The loop's own ++i covers the last byte: a two-byte "±" moves i on by 1
                    // here, a three-byte "≤" by 2.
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

// CLI11 hides an option whose group is empty; --manpage keeps itself out of the page this way.
bool shown(const CLI::Option* o) {
    return !o->get_group().empty();
}

// Given a filter, CLI11 returns the defined subcommands that pass it, not just the parsed ones.
// Unnamed ones, such as option groups, are dropped because there is no name to type.
std::vector<const CLI::App*> commands(const CLI::App& app) {
    return app.get_subcommands(
        [](const CLI::App* a) { return !a->get_group().empty() && !a->get_name().empty(); });
}

// "--momentum P" in roff fonts: the names bold, the value italic.
std::string optionhead(const CLI::Option* o, bool allnames) {
    // An argument without an option's name, like FILE...: its name italic.
    if (!o->nonpositional())
        return "\\fI" + roff(o->get_name()) + "\\fR" +
               (o->get_items_expected_max() > 1 ? " ..." : "");
    // With allnames, "-m, --momentum P" comes out as "\fB\-m\fR, \fB\-\-momentum\fR \fIP\fR";
    // without it, short names and long names after the first are left out.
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
    const std::string value = o->get_type_name();  // as the help shows it; none for a flag
    return value.empty() ? names : names + " \\fI" + roff(value) + "\\fR";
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
        // .TP takes the next input line as the tag and what follows as its indented body, so the
        // head must stay on a line of its own.
        out += ".TP\n" + optionhead(o, true) + "\n" + roff(o->get_description());
        if (o->get_required()) out += " (required)";
        if (!o->get_excludes().empty()) out += " (not with " + optionlist(o->get_excludes()) + ")";
        if (!o->get_needs().empty()) out += " (needs " + optionlist(o->get_needs()) + ")";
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

// Text as --help shows it, line for line.
std::string block(std::string text) {
    // For a text that is empty or all newlines the search gives npos, and npos + 1 wraps to 0, so
    // everything is erased and no block is made.
    text.erase(text.find_last_not_of('\n') + 1);
    return text.empty() ? "" : ".PP\n.nf\n" + roff(text) + "\n.fi\n";
}

}  // namespace

std::string manpagesections(const CLI::App& app) {
    std::string out = ".SH SYNOPSIS\n";
    const std::vector<const CLI::App*> subs = commands(app);
    // Without .br, roff would fill successive synopsis lines into one paragraph.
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
        out += optionitems(*c) + block(c->get_footer());
    }
    return out;
}

void addmanpageflag(CLI::App& app) {
    app.add_flag_callback("--manpage",
                          [&app] {
                              // Runs during the parse, so options and commands added after
                              // addmanpageflag was called still reach the page.
                              std::fputs(manpagesections(app).c_str(), stdout);
                              throw CLI::Success();
                          })
        ->group("");
}

}  // namespace foundation
