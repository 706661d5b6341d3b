# Sourced by scripts/test_windows.sh and scripts/test_packages.sh: the list of
# the exports, where wine64 is, and the export table of a DLL.

# The ten exports in the alphabetical order of their ordinals 1 to 10.
cxfun_exports="cxfun_acos cxfun_acosh cxfun_asin cxfun_asinh cxfun_atan cxfun_atanh cxfun_cdlog cxfun_ln cxfun_log cxfun_sqrt"

# wine64's own program lives in wine's library folder, not on the PATH.
find_wine() { dpkg -L wine64 2>/dev/null | grep -m1 '/wine64$'; }

# "ordinal name" lines of a DLL's export table, from its objdump -p output.
# The name table lists each name with its ordinal less the ordinal base in
# brackets.
export_table() {
  local base index name
  base=$(sed -n 's/^Ordinal Base[[:space:]]*//p' <<< "$1" | head -1)
  sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<< "$1" |
    sed -n 's/^[[:space:]]*\[[[:space:]]*\([0-9]*\)\] \(.*\)$/\1 \2/p' |
    while read -r index name; do echo "$((index + base)) $name"; done
}

# The export table a DLL must have: the ten names with ordinals 1 to 10.
expected_export_table() {
  local i=0 n
  for n in $cxfun_exports; do i=$((i + 1)); echo "$i $n"; done
}
