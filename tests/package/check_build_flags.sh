#!/usr/bin/env bash
# Configures the project in scratch folders, with and without a packager's flags, and reads
# the commands that would build the program and the platform's libraries (ninja -t commands:
# nothing is compiled). The optimised builds carry the hardening flags of Debian's
# dpkg-buildflags on every compile line and on the three link lines; a kind of protection that the packager's CXXFLAGS or LDFLAGS name is
# left to them; RGB_HARDENING=OFF and the debug build carry none. The cases are configured side
# by side, each in a folder of its own with its own log, as a configure runs its compiler checks
# one after another on one core; and only the program is configured (BUILD_TESTING=OFF), as its
# lines are all that is read.
# Usage: check_build_flags.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
here=$(dirname "$0")
# shellcheck source=tests/package/common.sh
source "$here/common.sh"
trap 'rm -rf "$scratch"' EXIT
require_tools cmake ninja

code_generation="-fstack-protector-strong -fstack-clash-protection -fcf-protection"
compile_only="-D_FORTIFY_SOURCE=2 -Wformat -Werror=format-security"
link_only="-Wl,-z,relro -Wl,-z,now"
ours="$code_generation $compile_only $link_only"
# stack-clash and control-flow protection exist only on some processors; elsewhere the build
# leaves them out, and so does this check.
case "$(uname -m)" in
  x86_64 | i?86) ;;
  *)
    code_generation="-fstack-protector-strong"
    ours="$code_generation $compile_only $link_only"
    ;;
esac

# Whether the command LINE has FLAG as a word of its own.
has_flag() { [[ " $1 " == *" $2 "* ]]; }

all_compile="$code_generation $compile_only"
all_link="$code_generation $link_only"
# A packager who turns off, changes and repeats some kinds: theirs stay, ours of those kinds go,
# ours of the other kinds stay.
their_cxxflags="-fno-stack-protector -D_FORTIFY_SOURCE=3 -fcf-protection=none"
their_cxxflags+=" -fstack-clash-protection"
their_ldflags="-Wl,-z,lazy"
their_compile="$their_cxxflags -Wformat -Werror=format-security"
their_link="$their_ldflags -Wl,-z,relro"
replaced="-fstack-protector-strong -D_FORTIFY_SOURCE=2 -fcf-protection -Wl,-z,now"

# One case a line: name | build type | CXXFLAGS | LDFLAGS | cache setting | flags every compile
# line has | flags the link line has | flags no line has.
cases=(
  "release, no packager flags|Release|||-DRGB_HARDENING=ON|$all_compile|$all_link|"
  "release with debug information|RelWithDebInfo||||$all_compile|$all_link|"
  "packager's flags|Release|$their_cxxflags|$their_ldflags||$their_compile|$their_link|$replaced"
  "hardening switched off|Release|||-DRGB_HARDENING=OFF|||$ours"
  "debug build|Debug||||||$ours"
)

# Configures case NUMBER (1-based) of the table in $scratch/build-NUMBER; its output goes to
# $scratch/build-NUMBER.log, and $scratch/build-NUMBER.status holds cmake's exit status.
configure_case() {
  local number=$1 name build_type cxxflags ldflags setting rest
  IFS='|' read -r name build_type cxxflags ldflags setting rest <<<"${cases[number - 1]}"
  local build=$scratch/build-$number status=0
  local settings=(-DCMAKE_BUILD_TYPE="$build_type" -DBUILD_TESTING=OFF -DRGB_BUILD_BENCHMARKS=OFF)
  [[ -n "$setting" ]] && settings+=("$setting")
  env CXXFLAGS="$cxxflags" LDFLAGS="$ldflags" cmake -S "$source_dir" -B "$build" -G Ninja \
    "${settings[@]}" >"$build.log" 2>&1 || status=$?
  echo "$status" >"$build.status"
}

configures=()
for ((number = 1; number <= ${#cases[@]}; number++)); do
  configure_case "$number" &
  configures+=($!)
done
for pid in "${configures[@]}"; do wait "$pid" || true; done

case_number=0
for case_line in "${cases[@]}"; do
  IFS='|' read -r name build_type cxxflags ldflags setting compile_has link_has none_has \
    <<<"$case_line"
  build=$scratch/build-$((++case_number))
  if [[ "$(cat "$build.status" 2>/dev/null)" != 0 ]]; then
    cat "$build.log" >&2
    fail "$name: the configure step failed"
    continue
  fi
  # The program and the platform's two libraries, each linked on a line of its own.
  ninja -C "$build" -t commands rgb-test >"$build.commands"
  mapfile -t compile_lines < <(grep -e ' -c ' "$build.commands")
  link_lines=()
  for output in bin/rgb-test lib/rgb-test/platform/librgb-platform{,-fltk}.so; do
    line=$(grep -e " -o $output " "$build.commands" || true)
    [[ -n "$line" ]] && link_lines+=("$line")
  done
  if ((${#compile_lines[@]} == 0 || ${#link_lines[@]} != 3)); then
    fail "$name: no compile lines, or not the three link lines, in $build.commands"
    continue
  fi

  for flag in $compile_has; do
    for line in "${compile_lines[@]}"; do
      has_flag "$line" "$flag" || { fail "$name: a compile line lacks $flag: $line"; break; }
    done
  done
  for flag in $link_has; do
    for line in "${link_lines[@]}"; do
      has_flag "$line" "$flag" || { fail "$name: a link line lacks $flag: $line"; break; }
    done
  done
  for flag in $none_has; do
    for line in "${compile_lines[@]}" "${link_lines[@]}"; do
      ! has_flag "$line" "$flag" || { fail "$name: a line has $flag: $line"; break; }
    done
  done
done
finish
