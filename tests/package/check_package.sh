#!/usr/bin/env bash
# Builds the Debian package with CPack into a scratch folder and checks it without installing
# it on this machine: its control fields and dependencies, the owners, modes and places of its
# files, the files themselves once extracted with dpkg-deb -x (the program stripped and
# hardened, the manual page), what lintian says of it, and that the extracted program opens
# its window on a private X server, with the window class its launcher entry names, and ends
# cleanly on a close request.
# Usage: check_package.sh BUILD_DIR SOURCE_DIR VERSION APP_ID SEND_CLOSE_REQUEST
set -euo pipefail
build_dir=$1 source_dir=$2 version=$3 app_id=$4 send_close_request=$5
here=$(dirname "$0")
# shellcheck source=tests/package/common.sh
source "$here/common.sh"
# shellcheck source=scripts/lib/x_server.sh
source "$source_dir/scripts/lib/x_server.sh"
program_pid=
cleanup() {
  if [[ -n "$program_pid" ]]; then kill "$program_pid" 2>/dev/null || true; fi
  stop_private_x_server
  rm -rf "$scratch"
}
trap cleanup EXIT

# Checks that PROGRAM carries the hardening Debian's dpkg-buildflags gives, as hardening-check
# reads it: a position-independent executable, the stack protector, fortified functions, full
# RELRO with immediate binding. Two of its checks say nothing useful on Debian 12: stack-clash
# probes appear only in functions whose frame exceeds a page or varies in size, and the
# program has none; and the linker drops the control-flow mark (IBT, SHSTK) because the C
# library's start-up files lack it. Without that mark the program's own code is checked
# instead: on x86, -fcf-protection starts every function that may be called indirectly with
# endbr64, hundreds of them here, where the compiler's start-up code brings two.
# A shared library is position-independent by its nature; hardening-check does not ask.
check_hardening() {
  local program=$1 property properties=()
  hardening-check "$program" >"$scratch/hardening.log" 2>&1 || true
  [[ "$program" == *.so ]] || properties+=("Position Independent Executable")
  for property in "${properties[@]}" "Stack protected" \
    "Fortify Source functions" "Read-only relocations" "Immediate binding"; do
    grep -q "^ $property: yes" "$scratch/hardening.log" ||
      fail "hardening-check:$(grep "^ $property:" "$scratch/hardening.log" || echo " no $property")"
  done
  grep -q "^ Control flow integrity: yes" "$scratch/hardening.log" && return
  case "$(dpkg --print-architecture)" in
    amd64 | i386)
      local landing_pads
      landing_pads=$(objdump -d --no-show-raw-insn "$program" | { grep -cw endbr64 || true; })
      ((landing_pads > 16)) ||
        fail "$program has $landing_pads endbr64 instructions: not built with -fcf-protection"
      ;;
  esac
}

require_tools "${package_check_tools[@]}"

cpack -G DEB --config "$build_dir/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1 || {
  cat "$scratch/cpack.log" >&2
  echo "FAIL: cpack could not build the package" >&2
  exit 1
}
debs=("$scratch"/out/*.deb)
if [[ ${#debs[@]} -ne 1 || ! -f "${debs[0]}" ]]; then
  echo "FAIL: expected one .deb from cpack, found: ${debs[*]}" >&2
  exit 1
fi
deb=${debs[0]}
[[ "$(basename "$deb")" == "rgb-test_${version}_$(dpkg --print-architecture).deb" ]] ||
  fail "package file name $(basename "$deb") is not rgb-test_${version}_ARCH.deb"

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
[[ "$(field Package)" == rgb-test ]] || fail "Package is '$(field Package)'"
[[ "$(field Version)" == "$version" ]] || fail "Version is '$(field Version)', expected $version"
[[ "$(field Architecture)" == "$(dpkg --print-architecture)" ]] ||
  fail "Architecture is '$(field Architecture)'"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] ||
  fail "Maintainer '$(field Maintainer)' is not 'Name <address>'"
[[ -n "$(field Section)" ]] || fail "no Section"
# The libraries come from dpkg-shlibdeps; finding them proves it ran on the real program.
# The fonts are loaded by name at run time, so only the package's own list can name them.
depends=$(field Depends)
for package in libc6 libfltk1.3 libx11-6 libstdc++6 fonts-dejavu-core fonts-dejavu-extra; do
  tr ',' '\n' <<<"$depends" | awk '{print $1}' | grep -qxF "$package" ||
    fail "Depends lacks $package: $depends"
done
# What only the accessibility module links, and libdbus-1, which the program loads itself, are
# recommended, not required: without them the program runs and serves no screen reader.
recommends=$(field Recommends)
for package in libatk1.0-0 libatk-bridge2.0-0 libglib2.0-0 libdbus-1-3; do
  tr ',' '\n' <<<"$recommends" | awk '{print $1}' | grep -qxF "$package" ||
    fail "Recommends lacks $package: $recommends"
  ! tr ',' '\n' <<<"$depends" | awk '{print $1}' | grep -qxF "$package" ||
    fail "Depends names $package, which only the accessibility module needs: $depends"
done
# The long description: Debian shows it in 80 columns.
while IFS= read -r line; do
  ((${#line} <= 80)) || fail "description line longer than 80 characters: $line"
done < <(field Description)

# The file list: everything under /usr (not /usr/local), owned by root, with the modes a
# package should ship whatever the umask of whoever built it.
dpkg-deb -c "$deb" >"$scratch/contents"
while read -r mode owner _ _ _ path _; do
  [[ "$owner" == root/root ]] || fail "$path is owned by $owner"
  [[ "$path" == ./usr/* && "$path" != ./usr/local/* ]] || fail "$path is outside /usr"
  case "$mode" in
    d*) expected=drwxr-xr-x ;;
    *) [[ "$path" == ./usr/bin/* ]] && expected=-rwxr-xr-x || expected=-rw-r--r-- ;;
  esac
  [[ "$mode" == "$expected" ]] || fail "$path has mode $mode, expected $expected"
done <"$scratch/contents"

# The extracted files.
root=$scratch/root
dpkg-deb -x "$deb" "$root"
program=$root/usr/bin/rgb-test
[[ -x "$program" ]] || fail "no executable at /usr/bin/rgb-test"
# The platform's two libraries, private to the program, where its RUNPATH finds them.
libraries=("$root"/usr/lib/rgb-test/platform/librgb-platform{,-fltk}.so)
for library in "${libraries[@]}"; do
  [[ -f "$library" ]] || fail "no ${library#"$root"}"
done
runpath=$(readelf -dW "$program" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[[ "$runpath" == '$ORIGIN/../lib/rgb-test/platform' ]] ||
  fail "/usr/bin/rgb-test has the RUNPATH '$runpath', not \$ORIGIN/../lib/rgb-test/platform"
# A packaged program and its libraries are stripped as dh_strip strips: no symbol table,
# debugging sections or compiler version strings (.comment).
for binary in "$program" "${libraries[@]}"; do
  [[ -f "$binary" ]] || continue
  sections=$(readelf -SW "$binary" | { grep -Eo '\.(symtab|debug_info|comment)\b' || true; })
  [[ -z "$sections" ]] || fail "${binary#"$root"} keeps its $(sort -u <<<"$sections" | xargs)"
  check_hardening "$binary"
done
check_desktop_files "$root" /usr "$app_id" "$version"
check_manual_page "$root" /usr "$version"
check_debian_docs "$root/usr/share/doc/rgb-test" "$version" "$source_dir/LICENSE"

# Debian's own checker, every tag on (pedantic, informational, experimental). Any tag fails;
# there are none to allow. It warns on stderr when run as root, so only its exit status and
# its tags count.
if lintian --pedantic -I -E --fail-on none --no-tag-display-limit "$deb" \
  >"$scratch/lintian.log" 2>"$scratch/lintian.err"; then
  if [[ -s "$scratch/lintian.log" ]]; then
    cat "$scratch/lintian.log" >&2
    fail "lintian reports $(wc -l <"$scratch/lintian.log") tag(s) on the package"
  fi
else
  cat "$scratch/lintian.err" >&2
  fail "lintian could not check the package"
fi
if ((failures > 0)); then finish; fi

# The extracted program on a private X server. It takes no options and ignores its arguments,
# as its manual page says: none of these may make it print, exit or look elsewhere for its
# display.
start_private_x_server "$scratch/xvfb.log"
DISPLAY=$X_DISPLAY "$program" --help --version -display unreachable.invalid:7 -geometry 1x1 \
  </dev/null >"$scratch/program.log" 2>&1 &
program_pid=$!
window=$(wait_for_window "Red-Green-Blue Test" 30 "$program_pid") || {
  cat "$scratch/program.log" >&2
  fail "the extracted program did not open its window"
  finish
}
# Desktops tie the window to its launcher entry and icon through StartupWMClass.
wm_class=$(DISPLAY=$X_DISPLAY xprop -id "$window" WM_CLASS)
startup_class=$(desktop_value "$root/usr/share/applications/$app_id.desktop" StartupWMClass)
[[ "$wm_class" == *"\"$startup_class\""* ]] ||
  fail "the window's $wm_class does not contain StartupWMClass=$startup_class"
DISPLAY=$X_DISPLAY xprop -id "$window" WM_PROTOCOLS | grep -q WM_DELETE_WINDOW ||
  fail "the window does not take WM_DELETE_WINDOW close requests"

DISPLAY=$X_DISPLAY "$send_close_request" "$window"
deadline=$((SECONDS + 20))
while kill -0 "$program_pid" 2>/dev/null && ((SECONDS < deadline)); do sleep 0.1; done
if kill -0 "$program_pid" 2>/dev/null; then
  fail "the program still runs after a close request"
else
  status=0
  wait "$program_pid" || status=$?
  program_pid=
  ((status == 0)) || { cat "$scratch/program.log" >&2; fail "the program exited with status $status"; }
fi
if [[ -s "$scratch/program.log" ]]; then
  cat "$scratch/program.log" >&2
  fail "given arguments to ignore, the program printed something"
fi
finish
