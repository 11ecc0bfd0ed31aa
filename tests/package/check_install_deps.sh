#!/usr/bin/env bash
# Runs a copy of scripts/install-deps with nothing on its PATH but bash, id and stand-ins: a
# dpkg-query that reports the packages listed in a file as missing (all of them when the file
# holds "*"), and an apt-get and a sudo that only record how they were called, so nothing is
# ever installed. The ordinary user is `nobody` when this runs as root, else whoever runs it.
# Checks, per case, what the script says, its exit status and what it asked apt-get and sudo
# to do; and that its test list brings every tool the install-tree and package checks run.
# Usage: check_install_deps.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
here=$(dirname "$0")
# shellcheck source=tests/package/common.sh
source "$here/common.sh"
trap 'rm -rf "$scratch"' EXIT

# The scratch folder is root's alone; the ordinary user needs to read it and write the log.
chmod 755 "$scratch"
cd "$scratch"
install -m 755 "$source_dir/scripts/install-deps" "$scratch/install-deps"
missing_list=$scratch/missing
calls=$scratch/calls
touch "$missing_list" "$calls"
chmod 666 "$calls"

# Makes a PATH folder DIR with the stand-ins; with SUDO (refuse or allow) a sudo as well.
# Usage: make_path DIR [refuse|allow]
make_path() {
  local dir=$1 sudo=${2:-}
  mkdir -p "$dir"
  ln -s "$(command -v bash)" "$(command -v id)" "$dir/"
  cat >"$dir/dpkg-query" <<EOF
#!$(command -v bash)
# Called as: dpkg-query -W -f=FORMAT PACKAGE...; like dpkg-query, it writes FORMAT for each
# package it knows, names each one it does not on stderr, and then exits 1.
format=\${2#-f=}
status=0
for package in "\${@:3}"; do
  if $(command -v grep) -qx -e "\$package" -e '\*' "$missing_list"; then
    echo "dpkg-query: no packages found matching \$package" >&2
    status=1
    continue
  fi
  line=\${format//'\${Package}'/\$package}
  printf '%b' "\${line//'\${Status}'/install ok installed}"
done
exit \$status
EOF
  cat >"$dir/apt-get" <<EOF
#!$(command -v bash)
echo "apt-get as \$(id -u) DEBIAN_FRONTEND=\${DEBIAN_FRONTEND:-}: \$*" >>"$calls"
EOF
  case "$sudo" in
    refuse)
      cat >"$dir/sudo" <<EOF
#!$(command -v bash)
echo "sudo: \$*" >>"$calls"
echo "sudo: a password is required" >&2
exit 1
EOF
      ;;
    allow)
      # Runs the command as the same user: apt-get's stand-in records it either way.
      cat >"$dir/sudo" <<EOF
#!$(command -v bash)
echo "sudo: \$*" >>"$calls"
PATH=$dir exec "\$@"
EOF
      ;;
  esac
  chmod 755 "$dir"/*
}
make_path "$scratch/plain"
make_path "$scratch/refusing-sudo" refuse
make_path "$scratch/allowing-sudo" allow
# sudo's stand-in runs env, which an ordinary PATH has.
ln -s "$(command -v env)" "$scratch/allowing-sudo/"

as_user=()
if [[ $(id -u) -eq 0 ]]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi

# Runs install-deps STEP as WHO (user or root) with PATH_DIR as its whole PATH and MISSING as
# the missing packages; sets status, out, err and called (the stand-ins' log).
run_install_deps() {
  local who=$1 path_dir=$2 step=$3 missing=$4
  tr ' ' '\n' <<<"$missing" | sed '/^$/d' >"$missing_list"
  : >"$calls"
  local runner=()
  [[ "$who" == user ]] && runner=("${as_user[@]}")
  status=0
  "${runner[@]}" env -i PATH="$path_dir" "$scratch/install-deps" "$step" \
    >"$scratch/out" 2>"$scratch/err" </dev/null || status=$?
  out=$(<"$scratch/out") err=$(<"$scratch/err") called=$(<"$calls")
}

# The line an ordinary user gets: it names exactly MISSING, and a command that installs them.
expect_refusal_line() {
  local missing=$1 line
  line=$(tail -n 1 <<<"$err")
  [[ "$line" == "install-deps: missing Debian packages: $missing; "* ]] ||
    fail "the last line does not name exactly the missing packages ($missing): $line"
  [[ "$line" == *"apt-get install --no-install-recommends $missing" ]] ||
    fail "the line does not end with the command that installs $missing: $line"
}

# Case: an ordinary user without sudo.
run_install_deps user "$scratch/plain" test "lintian man-db"
((status != 0)) || fail "no sudo: exit status 0 although nothing was installed"
[[ -z "$out" ]] || fail "no sudo: printed on stdout: $out"
[[ $(wc -l <<<"$err") -eq 1 ]] || fail "no sudo: stderr is not one line: $err"
expect_refusal_line "lintian man-db"
[[ -z "$called" ]] || fail "no sudo: apt-get was called: $called"

# Case: sudo is there but refuses; after sudo's own words, the same line.
run_install_deps user "$scratch/refusing-sudo" run "fluid"
((status != 0)) || fail "sudo refused: exit status 0"
expect_refusal_line "fluid"
grep -q '^sudo: .*apt-get' <<<"$called" || fail "sudo refused: sudo was not asked: $called"
grep -q '^apt-get' <<<"$called" && fail "sudo refused: apt-get ran anyway: $called"

# Case: sudo is there and allowed: apt-get runs through it, non-interactively, for exactly the
# missing packages.
run_install_deps user "$scratch/allowing-sudo" screenshots "xdotool imagemagick"
((status == 0)) || fail "sudo allowed: exit status $status: $err"
expected='DEBIAN_FRONTEND=noninteractive: install -y -qq --no-install-recommends'
expected+=' xdotool imagemagick'
grep -qx "apt-get as [0-9]* $expected" <<<"$called" ||
  fail "sudo allowed: apt-get was not asked for xdotool imagemagick: $called"

# Case: nothing missing: silent, nothing called.
run_install_deps user "$scratch/plain" test ""
((status == 0)) || fail "nothing missing: exit status $status"
[[ -z "$out$err$called" ]] || fail "nothing missing: output or calls: $out $err $called"

# Case: root installs directly.
if [[ $(id -u) -eq 0 ]]; then
  run_install_deps root "$scratch/plain" test "lintian"
  ((status == 0)) || fail "root: exit status $status: $err"
  grep -qx 'apt-get as 0 DEBIAN_FRONTEND=noninteractive: update -qq' <<<"$called" ||
    fail "root: apt-get update was not run: $called"
  expected='DEBIAN_FRONTEND=noninteractive: install -y -qq --no-install-recommends lintian'
  grep -qx "apt-get as 0 $expected" <<<"$called" ||
    fail "root: apt-get install lintian was not run: $called"
fi

# Case: an unknown step.
run_install_deps user "$scratch/plain" package ""
((status == 2)) || fail "unknown step: exit status $status, expected 2"
[[ "$err" == usage:* ]] || fail "unknown step: no usage line: $err"

# The test list brings every tool the package checks run. With every package missing, the
# refusal line lists the whole test list; each tool's package must be on it, unless it is
# Essential (always installed).
run_install_deps user "$scratch/plain" test "*"
listed=$(tail -n 1 <<<"$err" | sed -n 's/^install-deps: missing Debian packages: \([^;]*\);.*/\1/p')
listed=" $listed "
# With /usr merged, dpkg may know a file by its path without /usr; one dpkg -S call for all.
paths=()
for tool in "${package_check_tools[@]}"; do
  path=$(command -v "$tool") || {
    fail "$tool is not installed here, so its package is unknown"
    continue
  }
  paths+=("$path" "${path#/usr}")
done
owners=$(dpkg -S "${paths[@]}" 2>/dev/null || true)
for tool in "${package_check_tools[@]}"; do
  path=$(command -v "$tool") || continue
  owner=$(awk -v a="$path" -v b="${path#/usr}" -F ': ' \
    '$2 == a || $2 == b { print $1; exit }' <<<"$owners")
  owner=${owner%%,*}
  [[ -n "$owner" ]] || { fail "no package owns $path"; continue; }
  [[ "$(dpkg-query -W -f='${Essential}' "$owner")" == yes ]] && continue
  [[ "$listed" == *" $owner "* ]] ||
    fail "$tool comes with $owner, which install-deps' test list does not bring"
done
finish
