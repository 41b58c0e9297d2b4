#!/usr/bin/env bash
# Builds the Debian package from a configured and built tree and checks what
# it installs: the program, its desktop entry, icon and metainfo, and the
# run-time dependencies it declares.
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
  { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/vigilor_*.deb)
fail() { echo "package: $*" >&2; exit 1; }

id=org.vigilor.Vigilor
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/vigilor ./usr/share/applications/$id.desktop \
  ./usr/share/icons/hicolor/scalable/apps/$id.svg ./usr/share/metainfo/$id.metainfo.xml \
  ./usr/share/doc/vigilor/copyright; do
  grep -q " $file\$" <<<"$contents" || fail "missing $file"
done
grep -q -- '-rwxr-xr-x root/root .* ./usr/bin/vigilor$' <<<"$contents" ||
  fail "the program is not an executable owned by root"

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libgstreamer1.0-0 libjpeg62-turbo libcurl4 \
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly gstreamer1.0-plugins-bad gstreamer1.0-libav \
  fonts-dejavu-core xdg-utils; do
  grep -q "\b$needed\b" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

dpkg-deb -x "$deb" "$out/root"
share=$out/root/usr/share
desktop-file-validate "$share/applications/$id.desktop"
grep -qx "Icon=$id" "$share/applications/$id.desktop" || fail "the desktop entry names another icon"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --pedantic "$share/metainfo/$id.metainfo.xml"
else
  echo "appstreamcli not installed: metainfo not validated"
fi
grep -q "<project_license>GPL-3.0-or-later</project_license>" "$share/metainfo/$id.metainfo.xml" ||
  fail "the metainfo names another licence"
grep -qx "License: GPL-3.0+" "$share/doc/vigilor/copyright" || fail "the copyright file names no GPL-3.0+"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" \
  "$share/metainfo/$id.metainfo.xml" || fail "the metainfo launches another desktop entry"

# The installed program, in a folder its user may not write, starts and puts
# its manual in the user's cache folder; SIGTERM, as at a shutdown, closes it
# as its Exit button does, which removes the manual again. Root may write
# anywhere, so as root it runs as "nobody".
home=$out/home
mkdir -p "$home"
chmod a-w "$out/root/usr/bin"
run=()
if [ "$(id -u)" -eq 0 ]; then
  chmod 755 "$out"
  chown 65534:65534 "$home"
  run=(setpriv --reuid=65534 --regid=65534 --clear-groups)
fi
env -u DISPLAY -u XDG_CONFIG_HOME -u XDG_CACHE_HOME HOME="$home" QT_QPA_PLATFORM=offscreen \
  "${run[@]}" "$out/root/usr/bin/vigilor" >"$out/run.log" 2>&1 &
program=$!
for _ in $(seq 1 100); do
  [ -s "$home/.cache/vigilor/vigilor.html" ] && break
  kill -0 "$program" 2>/dev/null || break
  sleep 0.2
done
manual_written=no
grep -q "<html" "$home/.cache/vigilor/vigilor.html" 2>/dev/null && manual_written=yes
kill "$program" 2>/dev/null || true
status=0
wait "$program" 2>/dev/null || status=$?
chmod u+w "$out/root/usr/bin"
[ "$manual_written" = yes ] ||
  { cat "$out/run.log"; fail "the installed program wrote no manual to the cache folder"; }
[ ! -e "$out/root/usr/bin/vigilor.html" ] || fail "the manual went beside the installed program"
[ "$status" -eq 0 ] && [ ! -e "$home/.cache/vigilor/vigilor.html" ] ||
  { cat "$out/run.log"; fail "SIGTERM did not close the program as its Exit button does"; }

echo "package ok: $(basename "$deb")"
