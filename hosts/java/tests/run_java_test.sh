#!/usr/bin/env bash
# Runs one Java program of the tests in a real VM with JNI checking, on a machine root of its own.
# usage: run_java_test.sh <build dir> <class path> <repository|bare> <main class> [arguments]
#   repository: an installation with repository "src", dynamic views "dev" and "other", snapshot
#   view "dev_sv" and one path in each state, made with vandsetup; bare: no installation.
set -euo pipefail
build=$1 classpath=$2 setup=$3 main=$4
shift 4

root=$(mktemp -d "${TMPDIR:-/tmp}/vdf4j-XXXXXX")
trap 'chmod -R u+w "$root" 2>/dev/null; rm -rf "$root"' EXIT
export VD_MACHINE_ROOT="$root/machine"

vs() {
  "$build/bin/vandsetup" "$@" >"$root/setup.log" 2>&1 || { cat "$root/setup.log" >&2; echo "vandsetup $* failed" >&2; exit 1; }
}
# Host file of a path on a drive of the machine root (as the store spells the folders).
put() {
  local host="$VD_MACHINE_ROOT/drives/$1"
  mkdir -p "$(dirname "$host")"
  [ -e "$host" ] && chmod u+w "$host"
  printf '%s\n' "$2" >"$host"
}

if [ "$setup" = repository ]; then
  vs install
  vs mkvob src
  for f in a b c d e f; do vs add "src\\dir\\$f.c" -content "$f"; done
  vs add 'src\sub\g.c' -content g
  vs mkview -dynamic dev
  vs mkview -dynamic other
  vs mkview -snapshot dev_sv 'C:\snap\dev_sv'
  vs checkout 'M:\dev\src\dir\b.c'
  vs checkout 'M:\dev\src\dir\c.c' -unreserved
  vs checkout 'M:\other\src\dir\d.c'
  vs checkout 'M:\dev\src\sub'
  vs checkout 'C:\snap\dev_sv\src\dir\f.c'
  put c/snap/dev_sv/src/dir/e.c 'changed by hand, no check-out'
  for p in m/dev/src/dir/private.txt c/snap/dev_sv/src/dir/private.txt m/dev/notes.txt c/snap/dev_sv/notes.txt \
           c/elsewhere/x.txt; do
    put "$p" mine
  done
fi

# Environment entries that the environment test looks for: ASCII, UTF-8, and bytes that are
# neither UTF-8 nor modified UTF-8.
export VDF4J_ENV_ASCII='plain value'
export VDF4J_ENV_UTF8=$'caf\xc3\xa9'
export VDF4J_ENV_BYTES=$'raw\xff\xfe\xc0\x80end'

status=0
"${JAVA:-java}" -Xcheck:jni -Dfile.encoding=UTF-8 -Djava.library.path="$build/lib" -cp "$classpath" \
  "$main" "$@" >"$root/out.txt" 2>&1 || status=$?
cat "$root/out.txt"
# The VM only warns about some misuse of JNI; such a warning fails the test too.
if grep -q -E "WARNING in native method|FATAL ERROR in native method|WARNING: JNI local refs" "$root/out.txt"; then
  echo "JNI check reported misuse" >&2
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
