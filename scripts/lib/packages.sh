# Sourced by the test scripts; the one place that runs apt-get.
# ensure_packages PACKAGE... installs the Debian packages that are not
# installed yet (names may carry an architecture, such as
# libgtest-dev:arm64), saying which; it needs root for that and stops with a
# clear message without it, and waits up to ten minutes for a dpkg lock that
# another apt-get holds. add_architecture ARCH enables a foreign dpkg
# architecture for the :ARCH packages, add_apt_suite SUITE a suite of
# deb.debian.org, ensure_packages_from SUITE PACKAGE... installs packages
# from such a suite (bookworm-backports), and download_package PACKAGE
# FOLDER fetches a .deb without installing it. ensure_clang finds the clang
# to build with.
package_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

ensure_packages() {
  local missing=() p
  for p in "$@"; do
    package_installed "$p" || missing+=("$p")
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

# Like ensure_packages, but takes the packages, and the versions of what they
# depend on that they need, from the suite SUITE (added to apt's sources if
# it is not there): apt-get install -t SUITE, in a call of its own, so that
# nothing else is taken from that suite.
ensure_packages_from() {
  local suite=$1 missing=() p
  shift
  for p in "$@"; do
    package_installed "$p" || missing+=("$p")
  done
  ((${#missing[@]} == 0)) && return 0
  if [ "$(id -u)" != 0 ]; then
    echo "missing Debian packages from $suite: ${missing[*]}; run as root, or install them with" \
      "apt-get install -t $suite" >&2
    return 1
  fi
  add_apt_suite "$suite" || return 1
  echo "installing Debian packages from $suite: ${missing[*]}"
  apt-get -o DPkg::Lock::Timeout=600 update -qq &&
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
      -t "$suite" "${missing[@]}"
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

add_apt_suite() {
  grep -q "$1" <<< "$(apt-cache policy)" && return 0
  if [ "$(id -u)" != 0 ]; then
    echo "the Debian suite $1 is needed in apt's sources; run as root" >&2
    return 1
  fi
  echo "adding the suite $1 to apt's sources"
  printf '%s\n' "Types: deb" "URIs: http://deb.debian.org/debian" "Suites: $1" \
    "Components: main" "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg" \
    > "/etc/apt/sources.list.d/$1.sources"
  apt-get -o DPkg::Lock::Timeout=600 update -qq
}

download_package() {
  echo "downloading the Debian package $1 into $2"
  mkdir -p "$2" &&
    (cd "$2" && rm -f "${1%%/*}"_*.deb && apt-get download -qq "$1")
}

# ensure_clang: sets clang_c and clang_cxx to clang-N and clang++-N, the
# newest clang on this machine whose sanitizer and libFuzzer run times
# (libclang-rt-N-dev) are installed too. Installs Debian's default clang and
# its run times first when they are missing, so there is always one.
ensure_clang() {
  ensure_packages clang libclang-rt-dev || return 1
  local n
  for n in $(find /usr/bin -maxdepth 1 -name 'clang-[0-9]*' -printf '%f\n' |
             sed -n 's/^clang-\([0-9][0-9]*\)$/\1/p' | sort -rn); do
    if [ -x "/usr/bin/clang++-$n" ] && package_installed "libclang-rt-$n-dev"; then
      clang_c=clang-$n clang_cxx=clang++-$n
      echo "building with $clang_c and $clang_cxx"
      return 0
    fi
  done
  echo "no clang-N with its run times libclang-rt-N-dev is installed" >&2
  return 1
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
