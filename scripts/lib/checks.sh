# Sourced by the check scripts that report one line per check and close with
# "N passed, M failed": pass NAME, fail NAME [DETAIL...], abort NAME
# [DETAIL...] (fail, then finish at once) and finish, which stops the wine
# server of the prefix $work/wineprefix if $wine_prefix_used is set and exits
# non-zero on any failure.
passed=0
failed=0

pass() { passed=$((passed + 1)); echo "PASS $1"; }
fail() { failed=$((failed + 1)); echo "FAIL $1"; [ $# -gt 1 ] && printf '%s\n' "${@:2}" | sed 's/^/     /'; }
finish() {
  [ -n "${wine_prefix_used:-}" ] && WINEPREFIX=$work/wineprefix "$wineserver" -k 2>/dev/null
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ] && exit 0 || exit 1
}
abort() { fail "$1" "${@:2}"; finish; }
