#!/bin/sh
# A manual page against its program's --help: the same commands, and for the program
# and each command the same options and arguments, every one with a description; one
# OPTIONS section; a paragraph in the DESCRIPTION for every command; every message the
# page quotes (between \(lq and \(rq) in the program's sources or in what it prints
# for a mistyped option, its italic placeholders standing for any text; the page
# renders without a warning. With a helper program (pionfit-plot), each command the
# helper runs takes there the options the program lists for it.
#
#   manpages.sh PROGRAM PAGE.1.gz SOURCE-TREE [HELPER]
set -eu
program=$1
page=$2
sources=$3
helper=${4:-}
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

[ "$(gzip -dc "$page" | grep -c '^\.SH OPTIONS$')" -eq 1 ] || fail "not exactly one OPTIONS section"
gzip -dc "$page" | awk '/^\.SH / { sh = $2; next }
                        sh == "DESCRIPTION" && /^\.TP/ { item = 1; next }
                        item && /^\.B [a-z]+$/ { print $2 } { item = 0 }' | sort >"$dir/described"
missing=$(comm -23 "$dir/help.commands" "$dir/described")
[ -z "$missing" ] || fail "no paragraph in the DESCRIPTION for: $missing"

# What the program's texts may be: its sources without their comment lines, and what
# it prints for a mistyped option.
find "$sources" \( -path "$sources/tests" -o -path "$sources/bench" -o -path "$sources/fuzz" \
  -o -path "$sources/build*" \) -prune -o \( -name '*.cpp' -o -name '*.h' \) -print |
  xargs grep -hv '^[[:space:]]*//' >"$dir/texts"
"$program" --dat x >>"$dir/texts" 2>&1 </dev/null || true
# Each quote of the page, rendered one paragraph a line, its italic runs cut out:
# the pieces between them, one a line, each quote ending with an empty line.
gzip -dc "$page" | groff -man -Tutf8 -P-c -rLL=2000n -rHY=0 2>/dev/null | python3 -c '
import re, sys
text = sys.stdin.buffer.read().decode()
for quote in re.findall("\u201c(.*?)\u201d", text):
    plain = re.sub("_\b(.)", "\0", quote)             # italic: a placeholder
    plain = re.sub("(.)\b\\1", "\\1", plain)          # bold: the letter
    for piece in plain.split("\0"):
        if piece.strip():
            print(piece)
    print()' >"$dir/quotes"
[ -s "$dir/quotes" ] || [ "$(gzip -dc "$page" | grep -c 'lq')" -eq 0 ] || fail "quotes not read"
while IFS= read -r piece; do
  [ -z "$piece" ] || grep -qF -- "$piece" "$dir/texts" ||
    fail "quotes a message the program does not print: \"$piece\""
done <"$dir/quotes"

gzip -dc "$page" | groff -man -Tutf8 -ww -z 2>"$dir/warnings"
[ ! -s "$dir/warnings" ] || fail "groff warns: $(cat "$dir/warnings")"
echo "manual page $(basename "$page") matches $(basename "$program") --help"
