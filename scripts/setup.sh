#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Idempotent: packages already present are skipped; nothing is downloaded
# outside Debian's archive.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache mold pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-svg-dev
  qt6-translations-l10n qt6-l10n-tools libqt6opengl6-dev
  qt6-qpa-plugins libgl-dev libxkbcommon-dev
  libx11-dev libxtst-dev libxi-dev
  nlohmann-json3-dev libcurl4-openssl-dev libssl-dev libsqlite3-dev
  libzstd-dev libmsgpack-cxx-dev zlib1g-dev libgmp-dev
  libxlsxwriter-dev libminizip-dev libavformat-dev libavcodec-dev libavutil-dev
  libbackward-cpp-dev libdw-dev libpng-dev
  libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
  fonts-noto-cjk fonts-noto-color-emoji ca-certificates
  desktop-file-utils
  xvfb xauth xdotool x11-apps imagemagick
  python3 python3-cryptography python3-openpyxl python3-msgpack
  ntfs-3g ntfs-3g-dev plocate inotify-tools btrfs-progs clang lld openssl sqlite3 ffmpeg sox
  clang-format clang-tidy clang-tools libclang-dev llvm-dev
  dbus-daemon xclip trash-cli
  pulseaudio pulseaudio-utils libpulse-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
