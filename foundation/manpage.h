// The reference part of a program's manual page, made from the program's own command
// line, so that the page documents every command and option the program takes, in
// the words of its --help: the synopsis, the program's options, and each command with
// its description, its options and the text that follows them in --help.
//
// The rest of the page (what the program does, its files, diagnostics and exit
// status) is written by hand around these sections; doc/ puts the two together.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace foundation {

// man(7) source of the sections SYNOPSIS, OPTIONS and, for a program with commands,
// COMMANDS (one subsection per command). Hidden options and commands (those in no
// group) are left out. Text is escaped for roff; a few Greek and mathematical
// letters become roff's own glyphs.
std::string manpagesections(const CLI::App& app);

// Adds the hidden flag --manpage to the program's command line (app must outlive the
// parse): it prints manpagesections(app) on standard output and ends the parse as
// --help does (a CLI::Success, exit status 0). The build uses it to make the pages.
void addmanpageflag(CLI::App& app);

}  // namespace foundation
