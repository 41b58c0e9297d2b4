#!/usr/bin/env bash
# Installs the Debian 12 packages Vigilor needs to build, run and test.
# Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  # build
  g++ cmake ninja-build ccache pkg-config clang libclang-rt-14-dev clang-format clang-tidy
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools qtkeychain-qt6-dev
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev
  libjpeg62-turbo-dev libcurl4-openssl-dev libmosquitto-dev libssl-dev
  # run
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good fonts-liberation2 fonts-dejavu-core
  gstreamer1.0-plugins-ugly gstreamer1.0-libav
  # a network camera's H.264 and H.265 recorded as it is sent (h264parse, h265parse)
  gstreamer1.0-plugins-bad
  xdg-utils
  # GIO's TLS backend, which rtsps:// cameras are read through
  glib-networking
  # test
  desktop-file-utils appstream dpkg-dev
  gnome-keyring dbus python3-aiosmtpd python3-pyftpdlib python3-openssl openssl ffmpeg
  gstreamer1.0-plugins-base-apps gstreamer1.0-tools xvfb xauth sox
  # FTP over TLS against a real server
  vsftpd
  # the MQTT broker
  mosquitto
  # the RTSP test camera (H.265 from the bad plugin set's x265enc)
  gir1.2-gst-rtsp-server-1.0 python3-gi
  # VLC's RTSP server as a camera that sends over UDP only (cvlc, its RTP
  # output and MP4 reader)
  vlc-bin vlc-plugin-base
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
$sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
