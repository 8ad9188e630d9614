#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the programs need;
# with the argument "fuzz" also the compiler of the fuzz build (scripts/fuzz.sh):
# Debian 12's clang 16, its runtime libraries (libFuzzer, the sanitizers) and
# its symbolizer, which names the frames of a report.
# Idempotent: runs apt-get update (once) only when something is missing.
# Another package manager at work (an automatic update, a second setup) holds
# the package system's locks: this waits for them, up to $APT_LOCK_WAIT
# seconds (10 minutes unless set), instead of stopping at once.
set -euo pipefail
APT_LOCK_WAIT=${APT_LOCK_WAIT:-600}

PACKAGES=(
  build-essential cmake ninja-build pkg-config lld
  qt6-base-dev qt6-qpa-plugins libqt6opengl6-dev qt6-multimedia-dev
  libpcre2-dev libcurl4-openssl-dev zlib1g-dev libjpeg62-turbo-dev libpng-dev
  libgl-dev libglu1-mesa-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  fonts-dejavu-core python3 python3-pyftpdlib python3-segyio python3-pil poppler-utils
  xvfb xdotool x11-utils libx11-dev openbox
  proj-bin pngcheck
  emf2svg libxml2-utils
  libzip-dev unzip gdal-bin
  python3-ezdxf
  libfreetype-dev libfontconfig-dev fonts-liberation
)
if [ "${1:-}" = fuzz ]; then
  PACKAGES+=(clang-16 libclang-rt-16-dev llvm-16)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# apt-get with its arguments, again while another package manager holds a
# lock: the install's own wait (DPkg::Lock::Timeout) covers the package
# system's lock, and the loop the package lists' lock, which the update takes
# without waiting.
apt_get() {
  local said waited=0
  said=$(mktemp)
  while :; do
    if $SUDO apt-get -o DPkg::Lock::Timeout="$APT_LOCK_WAIT" "$@" 2>"$said"; then
      cat "$said" >&2
      rm -f "$said"
      return 0
    fi
    if [ "$waited" -lt "$APT_LOCK_WAIT" ] && grep -q -e "Could not get lock" -e "Unable to acquire" -e "Unable to lock" "$said"; then
      [ "$waited" -eq 0 ] && echo "Another package manager holds the package system's lock; waiting for it (up to ${APT_LOCK_WAIT} s)..." >&2
      sleep 5
      waited=$((waited + 5))
      continue
    fi
    cat "$said" >&2
    rm -f "$said"
    return 1
  done
}

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends "${missing[@]}"
fi
