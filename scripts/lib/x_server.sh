# shellcheck shell=bash
# Shell functions to run the program on a private X server; sourced by scripts/screenshots and
# tests/package. Needs Xvfb (xvfb), xdpyinfo (x11-utils) and xdotool.
# Waits are on conditions with a deadline; the short sleeps only pace the polling.

# Starts `Xvfb :N -screen 0 GEOMETRY -nolisten tcp -noreset` on the first free display from
# 300 up (offset by this shell's pid, to spread concurrent runs), where "free" means neither
# /tmp/.X11-unix/XN nor /tmp/.XN-lock exists. -noreset keeps root window properties such as
# RESOURCE_MANAGER when the last client disconnects. Sets X_DISPLAY and X_SERVER_PID.
# Usage: start_private_x_server LOG_FILE [GEOMETRY]
start_private_x_server() {
  local log=$1 geometry=${2:-1280x1024x24}
  local first=$((300 + $$ % 100)) attempt n deadline tool
  for tool in Xvfb xdpyinfo xdotool; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; return 1; }
  done
  for ((attempt = 0; attempt < 100; attempt++)); do
    n=$((300 + (first - 300 + attempt) % 100))
    [[ -e /tmp/.X11-unix/X$n || -e /tmp/.X$n-lock ]] && continue
    Xvfb ":$n" -screen 0 "$geometry" -nolisten tcp -noreset >"$log" 2>&1 &
    X_SERVER_PID=$!
    deadline=$((SECONDS + 20))
    while kill -0 "$X_SERVER_PID" 2>/dev/null && ((SECONDS < deadline)); do
      if xdpyinfo -display ":$n" >/dev/null 2>&1; then
        X_DISPLAY=":$n"
        return 0
      fi
      sleep 0.1
    done
    # Another server took this display first, or this one never answered: try the next.
    kill "$X_SERVER_PID" 2>/dev/null || true
    wait "$X_SERVER_PID" 2>/dev/null || true
    X_SERVER_PID=
  done
  echo "no private X server could be started; last log:" >&2
  cat "$log" >&2
  return 1
}

stop_private_x_server() {
  if [[ -n "${X_SERVER_PID:-}" ]]; then
    kill "$X_SERVER_PID" 2>/dev/null || true
    wait "$X_SERVER_PID" 2>/dev/null || true
    X_SERVER_PID=
  fi
}

# Prints the id of the first viewable window whose name is exactly TITLE, waiting up to
# SECONDS for it; fails when none shows up in time or PID (the program) has ended.
# Usage: wait_for_window TITLE SECONDS PID
wait_for_window() {
  local title=$1 deadline=$((SECONDS + $2)) pid=$3 id pattern
  # xdotool matches names as regular expressions: escape the title's metacharacters.
  # shellcheck disable=SC2001  # one sed is clearer than a loop of substitutions
  pattern="^$(sed 's/[][\.*^$+?(){}|]/\\&/g' <<<"$title")\$"
  while ((SECONDS < deadline)); do
    id=$(DISPLAY=$X_DISPLAY xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1)
    if [[ -n "$id" ]]; then
      echo "$id"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || { echo "the program ended before its window appeared" >&2; return 1; }
    sleep 0.1
  done
  echo "no window named \"$title\" appeared in time" >&2
  return 1
}
