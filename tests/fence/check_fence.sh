#!/usr/bin/env bash
# The fence around the display: only platform/fltk/ may include FLTK or X11 headers.
#
# The rule, folder by folder (relative to the source root given):
#   platform/fltk/                          may include FLTK and X11: the backend
#   bench/, shell/, platform/ (all but fltk) must not: the program's display-free code
#   tests/unit/, tests/fuzz/                must not: they test that code without a display;
#     tests/fuzz/accessibility/             may: it fuzzes the accessibility module's entry
#                                           points, which sit in platform/fltk/, over a toolkit
#                                           field that needs no display
#   tests/support/test_headers.h            must not: every test file, unit tests included,
#                                           gets it through the shared precompiled header
#   tests/ elsewhere (support, e2e, gui, reliability, package) and benchmarks/
#                                           may: they drive X as a user does, or measure our
#                                           code against raw X and FLTK
# A header counts by its path: <FL/...>, <X11/...> (Xlib, its extensions, Xft) and <xcb/...>,
# whether written with <> or "". Prints each offending line as FILE:LINE: TEXT and exits 1 when
# there is one, 0 when there is none, 2 on bad usage.
# Usage: check_fence.sh SOURCE_ROOT
set -euo pipefail
root=${1:?usage: check_fence.sh SOURCE_ROOT}
[[ -d "$root" ]] || { echo "no such folder: $root" >&2; exit 2; }
cd "$root"

fenced=(bench shell platform tests/unit tests/fuzz tests/support/test_headers.h)
existing=()
for folder in "${fenced[@]}"; do [[ -e "$folder" ]] && existing+=("$folder"); done
[[ ${#existing[@]} -gt 0 ]] || { echo "none of ${fenced[*]} under $root" >&2; exit 2; }

pattern='^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](FL|X11|xcb)/'
violations=$(grep -rnE "$pattern" "${existing[@]}" \
  --include='*.h' --include='*.hh' --include='*.hpp' --include='*.H' --include='*.inl' \
  --include='*.c' --include='*.cc' --include='*.cpp' --include='*.cxx' |
  grep -v -e '^platform/fltk/' -e '^tests/fuzz/accessibility/' || true)
if [[ -n "$violations" ]]; then
  echo "$violations"
  echo "FLTK or X11 headers outside platform/fltk/ (see the rule in $0)" >&2
  exit 1
fi
echo "fence kept: no FLTK or X11 header in ${existing[*]} outside platform/fltk/"
