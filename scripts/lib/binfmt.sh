# Sourced by the test scripts. register_binfmt NAME INTERPRETER MAGIC MASK
# lets the kernel start foreign ELF programs (MAGIC/MASK as in binfmt_misc,
# with \x escapes) through INTERPRETER, a qemu user-mode emulator, so that
# tests can exec them like native ones. The F flag opens the interpreter
# once, at registration. Needs root; mounts binfmt_misc when it is missing
# and replaces an entry of the same name that names another interpreter.
register_binfmt() {
  local name=$1 interpreter=$2 magic=$3 mask=$4 dir=/proc/sys/fs/binfmt_misc
  if [ -f "$dir/$name" ] && grep -qx "interpreter $interpreter" "$dir/$name" &&
     grep -qx enabled "$dir/$name"; then
    return 0
  fi
  if [ "$(id -u)" != 0 ]; then
    echo "registering $interpreter with binfmt_misc needs root" >&2
    return 1
  fi
  [ -e "$dir/register" ] || mount -t binfmt_misc binfmt_misc "$dir"
  [ -f "$dir/$name" ] && echo -1 > "$dir/$name"
  echo "registering $interpreter for $name programs with binfmt_misc"
  printf ':%s:M::%s:%s:%s:F\n' "$name" "$magic" "$mask" "$interpreter" > "$dir/register"
}

# The magic and mask of Debian's own entry /usr/lib/binfmt.d/qemu-NAME.conf.
binfmt_pattern() {
  local conf=/usr/lib/binfmt.d/qemu-$1.conf _ name type offset magic mask
  IFS=: read -r _ name type offset magic mask _ < "$conf"
  printf '%s %s\n' "$magic" "$mask"
}
