#!/usr/bin/env bash
# Installs the Debian packages a job needs, only those that are missing. Usage: scripts/deps.sh play|test
set -euo pipefail
play_packages=(g++ cmake make pkg-config libsdl2-dev libsdl2-ttf-dev libsdl2-image-dev libsdl2-mixer-dev
  libepoxy-dev libglm-dev libenet-dev libminiupnpc-dev libnatpmp-dev libbullet-dev libmeshoptimizer-dev
  libgl1-mesa-dri espeak-ng sox vorbis-tools lame
  fonts-dotgothic16 fonts-dejavu-core libavcodec-dev libavformat-dev libswscale-dev libswresample-dev libavutil-dev)
test_packages=(libgtest-dev libbenchmark-dev ccache xvfb xauth xdotool imagemagick x11-utils python3 clang libclang-rt-14-dev
  libassimp-dev ffmpeg)
wanted=("${play_packages[@]}")
[ "${1:-play}" = test ] && wanted+=("${test_packages[@]}")
# One query for all of them (one per package costs seconds on every start); a package dpkg does not know is missing.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null | awk '/install ok installed/ {print $1}' || true)
missing=()
for p in "${wanted[@]}"; do
  grep -qxF "$p" <<<"$installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
