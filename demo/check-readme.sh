#!/usr/bin/env bash
# Runs the README's commands for an installation by hand, and its sccide example, as written, from
# a folder whose "build" is the build to check. Exit 0 when every command succeeded.
#   check-readme.sh <README.md> <build folder>
set -euo pipefail
readme=$1
build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/vdreadme-XXXXXX")
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
ln -s "$build" "$work/build"
# The indented block after the heading, then the first sccide example.
awk '
  /^### An installation to look at by hand/ { inblock = 1; next }
  inblock && /^    / { print substr($0, 5); seen = 1; next }
  inblock && seen && !/^$/ { inblock = 0 }
  /^    sccide / && !done { print substr($0, 5); done = 1 }
' "$readme" >"$work/commands.sh"
grep -q '^vandsetup install' "$work/commands.sh" || { echo "the README's installation block was not found"; exit 1; }
grep -q '^sccide ' "$work/commands.sh" || { echo "the README's sccide example was not found"; exit 1; }
# The README makes a fresh machine root in /tmp; it goes when the commands succeeded.
echo 'chmod -R u+w "$VD_MACHINE_ROOT"; rm -rf "$VD_MACHINE_ROOT"' >>"$work/commands.sh"
cd "$work"
export HOME="$work"
bash -euo pipefail -x commands.sh
