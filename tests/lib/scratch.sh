# Sourced by test scripts: a fresh scratch folder in $dir, removed when the script
# ends, together with the background program whose process id the script keeps in
# $pid (empty when none is running).
dir=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$dir"
}
trap cleanup EXIT
