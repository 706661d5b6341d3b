#!/usr/bin/env bash
# Checks that every C and C++ source the repository tracks is formatted as
# clang-format formats it with the root .clang-format (Debian's clang-format,
# installed if missing). Hand-aligned tables sit between
# "// clang-format off" and "// clang-format on". Lists the files that
# differ, with the command that formats them, and exits non-zero if any do.
set -u
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$root/scripts/lib/packages.sh"
ensure_packages clang-format git || exit 1
cd "$root"

mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h')
unformatted=()
for f in "${files[@]}"; do
  clang-format --dry-run --Werror "$f" > /dev/null 2>&1 || unformatted+=("$f")
done
if ((${#unformatted[@]} > 0)); then
  echo "not formatted as $(clang-format --version) formats them (${#unformatted[@]} of ${#files[@]} files):"
  printf '  %s\n' "${unformatted[@]}"
  echo "format them with: clang-format -i ${unformatted[*]}"
  exit 1
fi
echo "formatting: all ${#files[@]} C and C++ files as clang-format writes them"
