#!/usr/bin/env bash
# Installs those of the Debian packages named as arguments that are not
# installed yet, with apt-get; the one installer that the test scripts call.
# Installing needs root: without it the script names the missing packages and
# fails. It waits up to ten minutes for a dpkg lock held by another apt-get.
# apt-get's output goes to build-logs/apt.log; a failure shows its tail.
#
# Usage: scripts/install_packages.sh PACKAGE...
set -u
missing=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -ne 0 ]; then
  echo "missing Debian packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi
log=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/build-logs/apt.log
mkdir -p "$(dirname "$log")"
echo "installing ${missing[*]}"
if ! { apt-get -o DPkg::Lock::Timeout=600 update -qq &&
       DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq "${missing[@]}"; } \
     >> "$log" 2>&1; then
  echo "apt-get failed to install ${missing[*]}; the end of $log:" >&2
  tail -n 15 "$log" >&2
  exit 1
fi
