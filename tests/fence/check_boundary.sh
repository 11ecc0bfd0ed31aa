#!/usr/bin/env bash
# The platform's library boundary, read off the built binaries: the program links the
# platform's two shared libraries and carries no platform code of its own; the two calls a
# "Canvas.Pixels" pixel makes are exported by the core and imported by the program, so every
# pixel set is a call into the library; and the libraries export their interface (namespace
# platform) and nothing else.
# Prints each breach and exits 1 when there is one, 0 when there is none, 2 on bad usage.
# Usage: check_boundary.sh PROGRAM CORE_LIBRARY BACKEND_LIBRARY
set -euo pipefail
program=${1:?usage: check_boundary.sh PROGRAM CORE_LIBRARY BACKEND_LIBRARY}
core=${2:?usage} backend=${3:?usage}
for file in "$program" "$core" "$backend"; do
  [[ -f "$file" ]] || { echo "no such file: $file" >&2; exit 2; }
done
breaches=0
breach() {
  echo "$1"
  breaches=$((breaches + 1))
}

needed=$(readelf -dW "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
for library in librgb-platform.so librgb-platform-fltk.so; do
  grep -qxF "$library" <<<"$needed" || breach "the program does not link $library"
done

# Inline functions of the platform's headers may be emitted weak (W) where they are not
# inlined; a platform function defined strong (T) in the program is platform code compiled in.
own=$(nm -C --defined-only "$program" | awk '$2 == "T" || $2 == "t"' | cut -d' ' -f3- |
  grep '^platform::' || true)
[[ -z "$own" ]] || breach "the program defines platform functions of its own: $own"

exported=$(nm -DC --defined-only "$core")
imported=$(nm -DC --undefined-only "$program")
for call in "platform::TImage::Canvas()" "platform::TCanvas::SetPixels(int, int, int)"; do
  grep -qF " T $call" <<<"$exported" || breach "the core does not export $call"
  grep -qF " U $call" <<<"$imported" || breach "the program does not call $call in the core"
done

# Beside the interface, only type information (which the compiler exports for any type it
# describes), the standard library's own constants (its headers give them default visibility)
# and what the linker defines in every library.
for library in "$core" "$backend"; do
  foreign=$(nm -DC --defined-only "$library" | cut -d' ' -f2- |
    grep -Ev '^. ((vtable|VTT|construction vtable) for |non-virtual thunk to )?platform::' |
    grep -Ev '^. typeinfo (name )?for ' | grep -Ev '^[RVu] std::' |
    grep -Evx '. (__bss_start|_edata|_end)' | cut -d' ' -f2- || true)
  [[ -z "$foreign" ]] || breach "$(basename "$library") exports more than its interface: $foreign"
done

if ((breaches > 0)); then
  echo "$breaches breach(es) of the platform's library boundary" >&2
  exit 1
fi
echo "boundary kept: the program calls the platform's libraries, which export only their interface"
