# shellcheck shell=bash
# Checks shared by check_install.sh and check_package.sh. Each check reports what is wrong and
# counts a failure, so one run lists every problem; `finish` turns the count into the exit code.
# Sourcing makes `scratch`, a temporary folder that the caller removes when it exits.
failures=0
scratch=$(mktemp -d "${TMPDIR:-/tmp}/rgb-test-check.XXXXXX")

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Every tool the install-tree and package checks run, their private X server included.
# scripts/install-deps' test list must bring each one (check_install_deps.sh makes sure).
# shellcheck disable=SC2034  # read by the scripts that source this file
package_check_tools=(
  cmake cpack dpkg-deb dpkg-shlibdeps dpkg-parsechangelog readelf objdump file gzip od
  desktop-file-validate appstreamcli Xvfb xdpyinfo xdotool xprop lintian hardening-check groff man
)

# Stops at once when a tool a check runs is not installed.
require_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed" >&2; exit 1; }
  done
}

finish() {
  if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
}

# The value of KEY in the [Desktop Entry] group of a desktop file.
desktop_value() {
  sed -n "/^\[Desktop Entry\]/,/^\[/{s/^$2=//p}" "$1" | head -n 1
}

# Width and height of a PNG, read from its IHDR chunk (bytes 16 to 23, big-endian).
png_size() {
  local bytes
  bytes=$(od -An -tu1 -j16 -N8 "$1" | tr -s ' ' ' ')
  read -r w1 w2 w3 w4 h1 h2 h3 h4 <<<"$bytes"
  echo "$(((w1 << 24) | (w2 << 16) | (w3 << 8) | w4))x$(((h1 << 24) | (h2 << 16) | (h3 << 8) | h4))"
}

# Checks the desktop files under ROOT/PREFIX (an install tree) for the application APP_ID:
# the launcher entry validates, its Exec and Icon resolve inside the tree, every PNG icon
# has the size its folder names, and the AppStream metainfo validates together with the
# launcher entry it names, with VERSION as its newest release.
# Usage: check_desktop_files ROOT PREFIX APP_ID VERSION
check_desktop_files() {
  local root=$1 prefix=$2 app_id=$3 version=$4
  local share=$root$prefix/share
  local desktop=$share/applications/$app_id.desktop
  local metainfo=$share/metainfo/$app_id.metainfo.xml

  [[ -f "$desktop" ]] || { fail "no launcher entry at $desktop"; return; }
  [[ -f "$metainfo" ]] || fail "no AppStream metainfo at $metainfo"
  desktop-file-validate "$desktop" || fail "the installed launcher entry does not validate"

  local exec_name
  exec_name=$(desktop_value "$desktop" Exec | awk '{print $1}')
  [[ -x "$root$prefix/bin/$exec_name" ]] ||
    fail "Exec=$exec_name is not an executable in $prefix/bin"

  local icon svg png size
  icon=$(desktop_value "$desktop" Icon)
  [[ "$icon" == "$app_id" ]] || fail "Icon=$icon, expected the application id $app_id"
  svg=$share/icons/hicolor/scalable/apps/$icon.svg
  [[ -f "$svg" ]] || fail "no scalable icon at $svg"
  local pngs=0
  for png in "$share"/icons/hicolor/*/apps/"$icon".png; do
    [[ -f "$png" ]] || continue
    pngs=$((pngs + 1))
    size=$(basename "$(dirname "$(dirname "$png")")")
    [[ "$(png_size "$png")" == "$size" ]] ||
      fail "$png is $(png_size "$png"), its folder says $size"
  done
  ((pngs > 0)) || fail "no PNG icon named $icon under $share/icons/hicolor"

  # Every remark of the strictest validation counts, save the listed ones.
  # cid-contains-uppercase-letter: the application id is the placeholder reverse-DNS name
  # with the CamelCase last part that desktop ids conventionally have; it names every
  # desktop file and icon, and changes once the project has a domain of its own.
  local allowed_remarks=(cid-contains-uppercase-letter)
  if appstreamcli validate --no-net --pedantic "$metainfo" >"$scratch/validate.log" 2>&1; then
    local remark
    while read -r remark; do
      [[ " ${allowed_remarks[*]} " == *" $remark "* ]] ||
        fail "appstreamcli validate --pedantic: $(grep -F "$remark" "$scratch/validate.log")"
    done < <(awk '/^[EWIP]: / { print $3 }' "$scratch/validate.log")
  else
    cat "$scratch/validate.log" >&2
    fail "appstreamcli validate --pedantic rejects $metainfo"
  fi
  # validate-tree also checks that the launchable desktop-id names an installed entry.
  appstreamcli validate-tree --no-net "$root$prefix" >"$scratch/validate-tree.log" 2>&1 || {
    cat "$scratch/validate-tree.log" >&2
    fail "appstreamcli validate-tree rejects $root$prefix"
  }
  # Releases are listed newest first.
  local released
  released=$(grep -o '<release [^>]*version="[^"]*"' "$metainfo" | head -n 1 |
    sed 's/.*version="\([^"]*\)"/\1/')
  [[ "$released" == "$version" ]] ||
    fail "the newest release in the metainfo is '$released', the project is $version"
}

# Checks that FILE is gzipped as Debian gzips documentation (gzip -9n): without the original
# name or a time stamp, so that the same sources give the same package, and at the best
# compression. Returns non-zero when FILE is no gzip data at all.
check_debian_gzip() {
  local file=$1 flags t1 t2 t3 t4 extra_flags
  gzip -t "$file" || { fail "$file is not a valid gzip file"; return 1; }
  # Header bytes 3 to 8: the flags (bit 3: a file name follows), the time stamp, and the
  # extra flags (2: best compression).
  read -r flags t1 t2 t3 t4 extra_flags <<<"$(od -An -tu1 -j3 -N6 "$file")"
  (((flags & 8) == 0 && t1 == 0 && t2 == 0 && t3 == 0 && t4 == 0)) ||
    fail "$file keeps a file name or time stamp (gzip without -n)"
  ((extra_flags == 2)) || fail "$file is not compressed at the best level (gzip without -9)"
}

# Checks the manual page rgb-test(1) under ROOT/PREFIX: gzipped as Debian does, formatted by
# groff with every warning on and by man as lintian runs it without a word on stderr, with
# the sections a user looks for and the settings the program honours, and VERSION in its
# footer.
# Usage: check_manual_page ROOT PREFIX VERSION
check_manual_page() {
  local root=$1 prefix=$2 version=$3
  local page=$root$prefix/share/man/man1/rgb-test.1.gz
  [[ -f "$page" ]] || { fail "no manual page at $page"; return; }
  check_debian_gzip "$page" || return

  local warnings
  warnings=$(gzip -dc "$page" | groff -ww -z -man -Tutf8 2>&1) || fail "groff fails on $page"
  [[ -z "$warnings" ]] || fail "groff -ww warns on $page: $warnings"
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null) || fail "man fails on $page"
  [[ -z "$warnings" ]] || fail "man --warnings warns on $page: $warnings"

  local text=$scratch/manual-page.txt
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" >"$text" 2>&1 || fail "man -l fails on $page"
  local heading
  for heading in NAME SYNOPSIS DESCRIPTION OPTIONS ENVIRONMENT "EXIT STATUS" FILES; do
    grep -qx "$heading" "$text" || fail "the manual page has no $heading section"
  done
  local setting
  for setting in DISPLAY LC_ALL LC_TIME LANG Xft.dpi; do
    grep -qw "$setting" "$text" || fail "the manual page does not mention $setting"
  done
  tail -n 1 "$text" | grep -qF "rgb-test $version" ||
    fail "the manual page's footer does not name rgb-test $version: $(tail -n 1 "$text")"
}

# Checks the Debian documentation files under DOC_DIR: the changelog is gzipped without a
# name or time stamp, parses as a Debian changelog and has VERSION as its newest entry; the
# copyright file is in the machine-readable format and carries the text of LICENSE.
# Usage: check_debian_docs DOC_DIR VERSION LICENSE_FILE
check_debian_docs() {
  local doc=$1 version=$2 license=$3
  local changelog=$doc/changelog.gz copyright=$doc/copyright

  if [[ -f "$changelog" ]]; then
    check_debian_gzip "$changelog"
    gzip -dc "$changelog" >"$scratch/changelog"
    local logged
    logged=$(dpkg-parsechangelog -l "$scratch/changelog" -S Version) ||
      fail "$changelog does not parse as a Debian changelog"
    [[ "$logged" == "$version" ]] ||
      fail "the newest changelog entry is version '$logged', the project is $version"
  else
    fail "no changelog at $changelog"
  fi

  if [[ -f "$copyright" ]]; then
    head -n 1 "$copyright" |
      grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
      fail "$copyright does not open with the machine-readable Format line"
    # The stand-alone licence paragraph (the one that opens with "License:"), continuation
    # lines unindented and " ." turned back into blank lines, must be the permission text of
    # LICENSE: everything after its copyright line.
    awk 'BEGIN { RS = ""; FS = "\n" } /^License:/ { for (i = 2; i <= NF; i++) print $i }' \
      "$copyright" | sed 's/^ //; s/^\.$//' >"$scratch/copyright-licence"
    sed '1,/^Copyright/d' "$license" | sed '1{/^$/d}' >"$scratch/licence"
    if ! diff -q "$scratch/licence" "$scratch/copyright-licence" >/dev/null; then
      diff "$scratch/licence" "$scratch/copyright-licence" >&2 || true
      fail "the licence text in $copyright differs from LICENSE"
    fi
  else
    fail "no copyright file at $copyright"
  fi
}
