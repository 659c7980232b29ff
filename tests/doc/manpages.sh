#!/bin/sh
# A manual page against its program's --help: the same commands, and for the program
# and each command the same options and arguments, every one with a description; the page renders
# without a warning. With a helper program (pionfit-plot), each command the helper
# runs takes there the options the program lists for it.
#
#   manpages.sh PROGRAM PAGE.1.gz [HELPER]
set -eu
program=$1
page=$2
helper=${3:-}
. "$(dirname "$0")/../lib/scratch.sh"
fail() { echo "manual page $(basename "$page"): $*" >&2; exit 1; }

# helpoptions PROGRAM [COMMAND]: the names of the options --help lists, one a line.
helpoptions() {
  "$@" --help | awk '
    /^[A-Za-z].*:$/ { section = $0; next }
    section == "Options:" && /^  -/ {
      n = split($1, names, ",")
      for (i = 1; i <= n; i++) print names[i]
    }' | sort
}
# helppositionals PROGRAM [COMMAND]: the names of the arguments --help lists.
helppositionals() {
  "$@" --help | awk '/^[A-Za-z].*:$/ { section = $0; next }
                     section == "Positionals:" && /^  [A-Za-z]/ { print $1 }' | sort
}
# helpitems PROGRAM COMMAND: its options and, as "argument NAME", its arguments.
helpitems() {
  { helpoptions "$@"; helppositionals "$@" | sed 's/^/argument /'; } | sort
}
# helpcommands PROGRAM: the commands --help lists.
helpcommands() {
  "$1" --help | awk '/^[A-Za-z].*:$/ { section = $0; next }
                     section == "Subcommands:" && /^  [a-z]/ { print $1 }' | sort
}
# pageoptions SECTION [SUBSECTION]: the option names of the items in that part of
# the page, one a line; an item without a description is named on standard error.
pageoptions() {
  gzip -dc "$page" | awk -v want="$1" -v sub_="${2:-}" '
    /^\.SH / { sh = $2; ss = ""; next }
    /^\.SS / { ss = $2; next }
    sh != want || ss != sub_ { item = 0; next }
    /^\.TP/ { item = 1; next }
    item == 1 && /^\\fI[A-Za-z]+\\fR/ {
      print "argument " substr($0, 4, index($0, "\\fR") - 4); item = 2; next
    }
    item == 1 {
      line = $0; gsub(/\\-/, "-", line)
      while (match(line, /\\fB-[-A-Za-z0-9]+\\fR/)) {
        print substr(line, RSTART + 3, RLENGTH - 6)
        line = substr(line, RSTART + RLENGTH)
      }
      item = 2; next
    }
    item == 2 { if ($0 ~ /^\./ || $0 == "") print "no description after an option" > "/dev/stderr"; item = 0 }' | sort
}
pagecommands() {
  gzip -dc "$page" | awk '/^\.SH / { sh = $2; next } sh == "COMMANDS" && /^\.SS / { print $2 }' | sort
}
# same WHAT EXPECTED-FILE ACTUAL-FILE: the two lists agree, else the difference.
same() {
  cmp -s "$2" "$3" && return 0
  echo "$1 differ (< --help, > manual page):" >&2
  diff "$2" "$3" >&2 || true
  exit 1
}

[ -s "$page" ] || fail "not made"
helpcommands "$program" >"$dir/help.commands"
pagecommands >"$dir/page.commands"
same "commands" "$dir/help.commands" "$dir/page.commands"
if [ -n "$helper" ]; then
  helpcommands "$helper" >"$dir/helper.commands"
  [ -s "$dir/helper.commands" ] || fail "$(basename "$helper") lists no command"
fi
helpoptions "$program" >"$dir/help.options"
pageoptions OPTIONS >"$dir/page.options" 2>"$dir/err"
same "options of $(basename "$program")" "$dir/help.options" "$dir/page.options"
[ ! -s "$dir/err" ] || fail "$(cat "$dir/err")"
[ -s "$dir/help.options" ] || fail "no options read from --help"
while read -r command; do
  helpitems "$program" "$command" >"$dir/help.options"
  pageoptions COMMANDS "$command" >"$dir/page.options" 2>"$dir/err"
  same "options of $command" "$dir/help.options" "$dir/page.options"
  [ ! -s "$dir/err" ] || fail "$command: $(cat "$dir/err")"
  if [ -n "$helper" ] && grep -qx "$command" "$dir/helper.commands"; then
    helpitems "$helper" "$command" >"$dir/helper.options"
    same "options of $command in $(basename "$helper")" "$dir/help.options" "$dir/helper.options"
  fi
done <"$dir/help.commands"

gzip -dc "$page" | groff -man -Tutf8 -ww -z 2>"$dir/warnings"
[ ! -s "$dir/warnings" ] || fail "groff warns: $(cat "$dir/warnings")"
echo "manual page $(basename "$page") matches $(basename "$program") --help"
