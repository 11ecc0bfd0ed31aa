#!/usr/bin/env bash
# Installs a build tree with `cmake --install` into a scratch prefix and checks what a desktop
# and a user find there: the program, its launcher entry, icons and AppStream metainfo, and
# the Debian documentation files.
# Usage: check_install.sh BUILD_DIR SOURCE_DIR VERSION APP_ID
set -euo pipefail
build_dir=$1 source_dir=$2 version=$3 app_id=$4
here=$(dirname "$0")
# shellcheck source=tests/package/common.sh
source "$here/common.sh"
trap 'rm -rf "$scratch"' EXIT

for tool in desktop-file-validate appstreamcli dpkg-parsechangelog; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
done

prefix=/opt/rgb-test
DESTDIR=$scratch/root cmake --install "$build_dir" --prefix "$prefix" >"$scratch/install.log"
root=$scratch/root

[[ -x "$root$prefix/bin/rgb-test" ]] || fail "no executable at $prefix/bin/rgb-test"
check_desktop_files "$root" "$prefix" "$app_id" "$version"
check_debian_docs "$root$prefix/share/doc/rgb-test" "$version" "$source_dir/LICENSE"
# Everything lands under the prefix chosen at install time.
stray=$(find "$root" -mindepth 1 -maxdepth 1 ! -name "$(cut -d/ -f2 <<<"$prefix")")
[[ -z "$stray" ]] || fail "files installed outside $prefix: $stray"
finish
