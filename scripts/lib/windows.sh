# Sourced by scripts/test_windows.sh, scripts/test_packages.sh and
# scripts/test_identity.sh: the list of the exports, where wine64 is, the
# export table of a DLL, and wine32 under qemu-i386.

# read_exports FILE: sets cxfun_exports to the export names of a Windows
# build's module-definition file (cxfun.def or cxfun_batch.def, which the build writes from the
# library's one list of exports), in the order of their ordinals 1 to N.
read_exports() {
  cxfun_exports=$(sed -n 's/^[[:space:]]*\([A-Za-z_][A-Za-z0-9_]*\)[[:space:]]*@[0-9]*$/\1/p' "$1" |
    tr '\n' ' ')
  cxfun_exports=${cxfun_exports% }
  [ -n "$cxfun_exports" ] || { echo "no exports in $1" >&2; return 1; }
}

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

# The export table a DLL must have: the names with ordinals 1 to N.
expected_export_table() {
  local i=0 n
  for n in $cxfun_exports; do i=$((i + 1)); echo "$i $n"; done
}

# setup_wine32 FOLDER: makes 32-bit Windows programs runnable here. This
# kernel does not start 32-bit x86 programs itself, so wine32's loader runs
# under qemu-i386: version 10 from Debian's bookworm-backports suite,
# unpacked into FOLDER/qemu (not installed), registered with binfmt_misc for
# i386 ELF programs (scripts/lib/binfmt.sh). Sets wine32 and wineserver32
# first, so that a build can name them even when the set-up fails.
# Needs scripts/lib/packages.sh and scripts/lib/binfmt.sh sourced.
setup_wine32() {
  local folder=$1
  wine32=/usr/lib/wine/wine
  wineserver32=/usr/lib/wine/wineserver32
  add_architecture i386 && ensure_packages wine32:i386 || return 1
  [ -x "$wineserver32" ] || wineserver32=/usr/lib/wine/wineserver
  local qemu=$folder/qemu/usr/bin/qemu-i386
  if [ ! -x "$qemu" ]; then
    add_apt_suite bookworm-backports || return 1
    download_package qemu-user/bookworm-backports "$folder" || return 1
    dpkg-deb -x "$folder"/qemu-user_*.deb "$folder/qemu" || return 1
  fi
  register_binfmt qemu-i386 "$qemu" \
    '\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00' \
    '\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
}
