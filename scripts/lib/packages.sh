# Sourced by the test scripts. ensure_packages PACKAGE... installs the Debian
# packages that are not installed yet (names may carry an architecture, such
# as libgtest-dev:arm64), saying which; it needs root for that and stops with
# a clear message without it, and waits up to ten minutes for a dpkg lock
# that another apt-get holds. add_architecture ARCH enables a foreign dpkg
# architecture for the :ARCH packages.
ensure_packages() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  ((${#missing[@]} == 0)) && return 0
  if [ "$(id -u)" != 0 ]; then
    echo "missing Debian packages: ${missing[*]}; run as root, or install them with apt-get" >&2
    return 1
  fi
  echo "installing Debian packages: ${missing[*]}"
  apt-get -o DPkg::Lock::Timeout=600 update -qq &&
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${missing[@]}"
}

add_architecture() {
  dpkg --print-foreign-architectures | grep -qx "$1" && return 0
  if [ "$(id -u)" != 0 ]; then
    echo "the dpkg architecture $1 is needed; run as root" >&2
    return 1
  fi
  echo "adding the dpkg architecture $1"
  dpkg --add-architecture "$1"
}

# run_logged LOG COMMAND...: runs the command with its output in LOG, and
# shows the log's last lines if it fails.
run_logged() {
  local log=$1
  shift
  if ! "$@" > "$log" 2>&1; then
    echo "FAILED: $*  (last lines of $log:)"
    tail -n 40 "$log"
    return 1
  fi
}
