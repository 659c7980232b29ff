#!/bin/sh
# Runs fuzz targets one after another on one core, each from its committed seed
# corpus, and keeps the grown corpus, the log and any crashing input. An input
# that takes more than 10 s is a finding too (a hang or a slow path).
#   fuzz/campaign.sh <fuzz build folder> <seconds each> target...
# Results go to <fuzz build folder>/campaign/<target>/ (corpus/, findings/, log).
set -u
build=$(cd "$1" && pwd); seconds=$2; shift 2
here=$(cd "$(dirname "$0")" && pwd)
for target in "$@"; do
  out=$build/campaign/$target
  mkdir -p "$out/corpus" "$out/findings"
  cp -n "$here/corpus/$target"/* "$out/corpus/" 2>/dev/null
  "$build/fuzz/$target" -max_total_time="$seconds" -print_final_stats=1 -max_len=70000 -timeout=10 \
      -artifact_prefix="$out/findings/" "$out/corpus" > "$out/log" 2>&1
  echo "$target exit $?" >> "$build/campaign/summary"
done
