# Sourced by test scripts that drive the viewer started in the background (its
# process id in $pid) with xdotool on an X server; the script defines fail MESSAGE.
#
# screenshot FOLDER...: S until a whole first screenshot, piplus3gevc.bmp, is
# somewhere below one of the folders (at most 20 tries).
screenshot() {
  tries=0
  until [ -n "$(find "$@" -name piplus3gevc.bmp -size +0 2>/dev/null)" ]; do
    tries=$((tries + 1)); [ "$tries" -le 20 ] || fail "S never wrote a screenshot"
    kill -0 "$pid" 2>/dev/null || fail "the viewer ended early"
    xdotool keydown s; sleep 0.3; xdotool keyup s; sleep 0.3
  done
  sleep 0.5
}
# quit: Q until the viewer ends (at most 20 tries), which must be with status 0.
quit() {
  tries=0
  while kill -0 "$pid" 2>/dev/null; do
    tries=$((tries + 1)); [ "$tries" -le 20 ] || fail "Q did not end the viewer"
    xdotool keydown q; sleep 0.3; xdotool keyup q; sleep 0.2
  done
  status=0
  wait "$pid" || status=$?
  pid=""
  [ "$status" -eq 0 ] || fail "the viewer ended with status $status"
}
