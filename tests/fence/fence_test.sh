#!/usr/bin/env bash
# The fence check's own test: it passes a tree that keeps the fence (FLTK and X11 only where
# allowed, an include in a comment), and fails a tree that breaks it, naming every offending
# include and no allowed one.
# Usage: fence_test.sh CHECK FIXTURE_ROOT
set -uo pipefail
check=$1 fixtures=$2
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

output=$("$check" "$fixtures/clean" 2>&1)
status=$?
[[ $status -eq 0 ]] || fail "the clean tree fails the check ($status): $output"

output=$("$check" "$fixtures/violating" 2>/dev/null)
status=$?
[[ $status -eq 1 ]] || fail "the violating tree gives exit code $status, not 1"
expected="bench/logic.cpp:2:  #  include <X11/Xlib.h>
platform/raster/pixels.h:1:#include <xcb/xcb.h>
shell/window.cpp:1:#include \"FL/Fl_Button.H\"
tests/fuzz/fuzzer.cpp:1:#include <FL/Fl.H>
tests/support/test_headers.h:3:#include <X11/Xlib.h>
tests/unit/logic_test.cpp:1:#include <X11/Xft/Xft.h>"
actual=$(sort <<<"$output")
[[ "$actual" == "$expected" ]] || fail "the check named
$actual
instead of
$expected"

"$check" "$fixtures/no-such-tree" >/dev/null 2>&1
status=$?
[[ $status -eq 2 ]] || fail "a missing tree gives exit code $status, not 2"

[[ $failures -eq 0 ]] && echo "the fence check passes the clean tree and names every violation"
exit $((failures > 0))
