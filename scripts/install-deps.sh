#!/usr/bin/env bash
# Installs the Debian packages the project needs. Does nothing when all of
# them are present, so it is safe to run before every build.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config clang clang-format
  qt6-base-dev libxcb1-dev liblzo2-dev libjpeg62-turbo-dev libuemf-dev libgtest-dev libgmock-dev
  fonts-dejavu-core fonts-liberation2 fonts-symbola xvfb xauth
  qt6-translations-l10n
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
