#!/usr/bin/env bash
# Runs the demonstration non-interactively on a machine root of its own; exit 0 on success.
set -euo pipefail
build=${VD_BUILD_DIR:-$(cd "$(dirname "$0")/.." && pwd)/build}
root=$(mktemp -d "${TMPDIR:-/tmp}/vddemo-XXXXXX")
trap 'chmod -R u+w "$root" 2>/dev/null; rm -rf "$root"' EXIT
export VD_MACHINE_ROOT="$root/machine"
export PATH="$build/bin:$PATH"

step() { printf '\n== %s\n' "$*"; }

step "Machine root: $VD_MACHINE_ROOT"
ran=0
for part in "$(dirname "$0")"/parts/*.sh; do
  [ -e "$part" ] || continue
  step "$(basename "$part" .sh)"
  # shellcheck source=/dev/null
  . "$part"
  ran=$((ran + 1))
done
if [ "$ran" -eq 0 ]; then
  echo "No deliverable is built yet: the platform stand-ins build and are tested; nothing more to show."
fi
echo
echo "Demonstration finished."
