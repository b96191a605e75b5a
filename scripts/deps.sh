#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the product need; does nothing when all are there.
set -euo pipefail

PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libsqlite3-dev sqlite3 libchm-dev
  libpq-dev postgresql postgresql-contrib
  libbenchmark-dev
  clang libclang-rt-14-dev
  fonts-noto-cjk poppler-utils
  qt6-translations-l10n
  libxlsxwriter-dev libreoffice-calc-nogui libreoffice-writer-nogui
  qt6-qpa-plugins xvfb xauth libx11-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
