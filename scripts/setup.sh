#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the programs need;
# with the argument "fuzz" also the compiler of the fuzz build (scripts/fuzz.sh):
# Debian 12's clang 16, its runtime libraries (libFuzzer, the sanitizers) and
# its symbolizer, which names the frames of a report.
# Idempotent: runs apt-get update (once) only when something is missing.
set -euo pipefail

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

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
