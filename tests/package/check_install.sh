#!/usr/bin/env bash
# Installs a build tree with `cmake --install` into a scratch prefix and checks what a desktop
# and a user find there: the program and its private libraries, its manual page, its launcher entry, icons and AppStream
# metainfo, and the Debian documentation files.
# Usage: check_install.sh BUILD_DIR SOURCE_DIR VERSION APP_ID
set -euo pipefail
build_dir=$1 source_dir=$2 version=$3 app_id=$4
here=$(dirname "$0")
# shellcheck source=tests/package/common.sh
source "$here/common.sh"
trap 'rm -rf "$scratch"' EXIT

require_tools "${package_check_tools[@]}"

prefix=/opt/rgb-test
DESTDIR=$scratch/root cmake --install "$build_dir" --prefix "$prefix" --strip \
  >"$scratch/install.log"
root=$scratch/root

program=$root$prefix/bin/rgb-test
if [[ -x "$program" ]]; then
  # A stripping install strips as Debian does, wherever the prefix and DESTDIR put the program.
  sections=$(readelf -SW "$program" | { grep -Eo '\.(symtab|debug_info|comment)\b' || true; })
  [[ -z "$sections" ]] ||
    fail "the program installed with --strip keeps its $(sort -u <<<"$sections" | xargs)"
  # Wherever the tree lands, the program finds the platform's libraries beside it, through its
  # RUNPATH: the loader's trace of what it would load (nothing runs).
  libraries=$root$prefix/lib/rgb-test/platform
  loaded=$(LD_TRACE_LOADED_OBJECTS=1 "$program" 2>&1 || true)
  for library in librgb-platform.so librgb-platform-fltk.so; do
    path=$(awk -v name="$library" '$1 == name && $2 == "=>" { print $3 }' <<<"$loaded")
    [[ -n "$path" && "$(realpath "$path")" == "$(realpath "$libraries/$library")" ]] ||
      fail "the installed program does not load $library from $libraries: $loaded"
  done
else
  fail "no executable at $prefix/bin/rgb-test"
fi
check_desktop_files "$root" "$prefix" "$app_id" "$version"
check_manual_page "$root" "$prefix" "$version"
check_debian_docs "$root$prefix/share/doc/rgb-test" "$version" "$source_dir/LICENSE"
# Everything lands under the prefix chosen at install time.
stray=$(find "$root" -mindepth 1 -maxdepth 1 ! -name "$(cut -d/ -f2 <<<"$prefix")")
[[ -z "$stray" ]] || fail "files installed outside $prefix: $stray"
finish
