#!/usr/bin/env bash
# shellcheck disable=SC2016 # dpkg-query formats are single-quoted on purpose
# Proves the Debian package on a clean Debian 12 system: installs it with apt
# into a fresh minimal bookworm tree (so only its declared Depends come with
# it), then, as an ordinary user of that system, starts the installed program,
# has its manual opened from the Help menu and closes it from the File menu.
#
# Run as root, on request only (the first run downloads a whole system):
#   tools/check-clean-install.sh BUILD_FOLDER [WORK_FOLDER]
# BUILD_FOLDER holds the vigilor_*.deb that `cpack -G DEB` made there.
# WORK_FOLDER (default /var/tmp/vigilor-clean-install) keeps the downloaded
# system and packages, so a second run only copies them; the logs and the
# tree of the last run stay there until the next one.
set -euo pipefail

usage() {
  echo "usage: $0 BUILD_FOLDER [WORK_FOLDER]  (as root)" >&2
  exit 2
}
[ $# -ge 1 ] && [ $# -le 2 ] || usage
[ "$(id -u)" -eq 0 ] || usage

# Private mount and process namespaces: whatever way this script ends, no
# mount it made and no process it started inside the tree outlives it. An
# interruption ends the namespaces' first process, and with it all of them.
if [ -z "${VIGILOR_CLEAN_INSTALL_NAMESPACE:-}" ]; then
  export VIGILOR_CLEAN_INSTALL_NAMESPACE=1
  unshare --mount --pid --fork --kill-child --mount-proc --propagation private \
    "$BASH" "$(realpath "$0")" "$@" &
  inner=$!
  trap 'kill -KILL "$inner" 2>/dev/null' INT TERM HUP
  while :; do
    wait "$inner" && status=0 || status=$?
    kill -0 "$inner" 2>/dev/null || exit "$status"
  done
fi

build=$(realpath "$1")
work=$(realpath -m "${2:-/var/tmp/vigilor-clean-install}")
pristine=$work/bookworm # as debootstrap left it; never changed afterwards
root=$work/root         # a fresh copy of it for each run
archives=$work/archives # downloaded packages, kept between runs
user=watcher

shopt -s nullglob
debs=("$build"/vigilor_*.deb)
shopt -u nullglob
[ ${#debs[@]} -eq 1 ] || {
  echo "expected one vigilor_*.deb in $build (run cpack -G DEB there)" >&2
  exit 2
}
deb=${debs[0]}

say() { printf '\n== %s\n' "$*"; }
results=()
pass() { results+=("PASS  $*"); }
fail() { results+=("FAIL  $*"); }

mounts=()
cleanup() {
  # Processes still running in the tree would keep its mounts busy.
  local link pid
  for link in /proc/[0-9]*/root; do
    pid=${link#/proc/}
    pid=${pid%/root}
    [ "$pid" != $$ ] && [ "$(readlink "$link" 2>/dev/null)" = "$root" ] &&
      kill -KILL "$pid" 2>/dev/null || true
  done
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount -R "${mounts[i]}" 2>/dev/null || umount -R -l "${mounts[i]}" || true
  done
  mounts=()
}
trap cleanup EXIT
trap 'exit 130' INT TERM
mount_into() { # mount_into TARGET MOUNT-ARGUMENTS...
  local target=$1
  shift
  mount "$@" "$target"
  mounts+=("$target")
}
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
  DEBIAN_FRONTEND=noninteractive "$@"; }

# The Debian sources the host's apt uses (those whose archive says it is
# Debian bookworm), one line each; none when the host uses no such archive.
host_debian_sources() {
  apt-cache policy 2>/dev/null | awk '
    $1 ~ /^[0-9]+$/ && $2 ~ /^[a-z]+:\/\// { site = $2; n = split($3, part, "/"); next }
    site != "" && $1 == "release" {
      if ($2 ~ /(^|,)o=Debian(,|$)/ && $2 ~ /(^|,)n=bookworm(-updates|-security)?(,|$)/ && n == 2)
        print "deb " site " " part[1] " " part[2]
      site = ""
    }' | sort -u
}

say "a minimal Debian 12 system"
mkdir -p "$work" "$archives"
sources=$(host_debian_sources)
if [ ! -d "$pristine" ]; then
  mirror=$(awk '$4 == "main" && $3 !~ /-/ { print $2; exit }' <<<"$sources")
  echo "debootstrap from ${mirror:-its default mirror}"
  rm -rf --one-file-system "$pristine.partial"
  debootstrap --variant=minbase --cache-dir="$archives" bookworm "$pristine.partial" \
    ${mirror:+"$mirror"} >"$work/debootstrap.log" 2>&1 ||
    {
      tail -20 "$work/debootstrap.log"
      echo "debootstrap failed" >&2
      exit 1
    }
  mv "$pristine.partial" "$pristine"
else
  echo "reusing the system downloaded before"
fi
if grep -q " ${root}[/ ]" /proc/self/mountinfo; then
  echo "something is still mounted under $root; unmount it first" >&2
  exit 1
fi
rm -rf --one-file-system "$root"
cp -a "$pristine" "$root"
if [ -n "$sources" ]; then
  echo "apt sources of the host:"
  printf '%s\n' "$sources" | tee "$root/etc/apt/sources.list"
else
  echo "apt sources as debootstrap set them:"
  cat "$root/etc/apt/sources.list"
fi
# No service of an installed package starts inside the tree.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"

mount_into "$root/proc" -t proc proc
mount_into "$root/dev" --rbind /dev
mount_into "$root/sys" --rbind /sys
mount_into "$root/var/cache/apt/archives" --bind "$archives"

say "apt-get install ./$(basename "$deb")"
cp "$deb" "$root/tmp/"
# Up to date, as a machine installed today would be.
in_root sh -c "apt-get update -q && apt-get upgrade -y -q" >"$work/apt-update.log" 2>&1 ||
  {
    cat "$work/apt-update.log"
    exit 1
  }
# Without recommended packages: what the package declares has to be enough.
if in_root sh -c "cd /tmp && apt-get install -y -q --no-install-recommends ./$(basename "$deb")" \
  >"$work/apt-install.log" 2>&1; then
  pass "apt-get installs the package and its Depends"
else
  tail -30 "$work/apt-install.log"
  fail "apt-get installs the package and its Depends"
fi
grep -E "^[0-9]+ upgraded, [0-9]+ newly installed" "$work/apt-install.log" || true
if ! in_root dpkg-query -W -f='${Status}\n' vigilor 2>/dev/null | grep -q "install ok installed"; then
  printf '%s\n' "${results[@]}"
  echo "FAILED: the package did not install"
  exit 1
fi
in_root dpkg-query -W -f='installed: ${Package} ${Version}, ${Installed-Size} KiB\nDepends: ${Depends}\n' vigilor
echo "resolved as:"
depends=$(in_root dpkg-query -W -f='${Depends}' vigilor | tr ',' '\n' | sed 's/^ *//; s/[ (|].*//' | sort -u)
# shellcheck disable=SC2086 # one package name a word
in_root dpkg-query -W -f='  ${Package} ${Version}\n' $depends

in_root useradd --create-home --shell /bin/bash "$user"
home=$root/home/$user
# What a login session gives the user.
uid=$(in_root id -u "$user")
install -d -m 700 -o "$uid" -g "$uid" "$root/run/user/$uid"
as_user=(chroot --userspec="$user:$user" "$root" env -i HOME="/home/$user" USER="$user"
  XDG_RUNTIME_DIR="/run/user/$uid" PATH=/usr/local/bin:/usr/bin:/bin LANG=C.UTF-8)
manual=$home/.cache/vigilor/vigilor.html
settings=$home/.config/vigilor/vigilor.ini
has_manual_text() { grep -q "<title>Vigilor user manual</title>" "$1" 2>/dev/null; }

say "start with nothing but the package's Depends (offscreen)"
"${as_user[@]}" env QT_QPA_PLATFORM=offscreen /usr/bin/vigilor >"$work/offscreen.log" 2>&1 &
program=$!
for _ in $(seq 1 50); do
  [ -s "$manual" ] && break
  sleep 0.2
done
sleep 3
if kill -0 "$program" 2>/dev/null; then
  pass "offscreen: the program starts and stays up"
else
  wait "$program" && status=0 || status=$?
  cat "$work/offscreen.log"
  fail "offscreen: the program starts and stays up (ended with status $status)"
fi
if has_manual_text "$manual"; then
  pass "offscreen: the manual is written to ~/.cache/vigilor/vigilor.html"
else
  fail "offscreen: the manual is written to ~/.cache/vigilor/vigilor.html"
fi
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
rm -rf "$home/.cache/vigilor" "$home/.config/vigilor"

say "test tools (after the package, so they prove none of its Depends)"
in_root apt-get install -y -q --no-install-recommends xvfb xauth xdotool gstreamer1.0-tools \
  >"$work/apt-tools.log" 2>&1 || {
  tail -30 "$work/apt-tools.log"
  exit 1
}
grep -E "^[0-9]+ upgraded, [0-9]+ newly installed" "$work/apt-tools.log" || true
# The GStreamer elements the program builds its pipelines from (camera,
# pictures, video browser, alarm sound) come with the package's Depends.
missing=()
for element in v4l2src jpegdec decodebin appsink appsrc playbin avidemux videoconvert \
  videoscale wavparse audioconvert audioresample autoaudiosink; do
  "${as_user[@]}" gst-inspect-1.0 --exists "$element" || missing+=("$element")
done
if [ ${#missing[@]} -eq 0 ]; then
  pass "the GStreamer elements the program uses are installed"
else
  fail "the GStreamer elements the program uses are installed (missing: ${missing[*]})"
fi
# The browser a desktop would open the manual in: a stand-in registered the
# way Debian's browsers register, which keeps what it was asked to show.
cat >"$root/usr/local/bin/manual-viewer" <<'EOF'
#!/bin/sh
printf '%s\n' "$@" >"$HOME/viewer-args"
path=${1#file://}
cp "$path" "$HOME/viewer-page.html"
EOF
chmod 755 "$root/usr/local/bin/manual-viewer"
in_root update-alternatives --install /usr/bin/x-www-browser x-www-browser \
  /usr/local/bin/manual-viewer 10 >/dev/null

# The session of the user: the window is driven through the keyboard, as a
# user would, with the menus' own accelerators.
cat >"$root/usr/local/bin/vigilor-session" <<'EOF'
#!/bin/bash
set -u
report() { echo "$1  $2"; }
vigilor >"$HOME/vigilor.log" 2>&1 &
program=$!
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Vigilor$' | head -n 1)
[ -n "$window" ] && report PASS "X11: the main window shows" ||
  report FAIL "X11: the main window shows"
sleep 5
if kill -0 "$program" 2>/dev/null; then
  report PASS "X11: the program stays up for 5 s"
else
  report FAIL "X11: the program stays up for 5 s"
  cat "$HOME/vigilor.log"
  exit 0
fi
grep -q "<title>Vigilor user manual</title>" "$HOME/.cache/vigilor/vigilor.html" &&
  report PASS "X11: the manual is written to ~/.cache/vigilor/vigilor.html" ||
  report FAIL "X11: the manual is written to ~/.cache/vigilor/vigilor.html"

xdotool windowfocus --sync "$window"
xdotool key --delay 300 alt+h h
for _ in $(seq 1 50); do
  [ -s "$HOME/viewer-page.html" ] && break
  sleep 0.2
done
if grep -q "<title>Vigilor user manual</title>" "$HOME/viewer-page.html" 2>/dev/null; then
  report PASS "X11: Help > Help opens the manual in the browser ($(cat "$HOME/viewer-args"))"
else
  report FAIL "X11: Help > Help opens the manual in the browser"
fi

touch "$HOME/before-exit"
xdotool windowfocus --sync "$window"
xdotool key --delay 300 alt+f x
for _ in $(seq 1 75); do
  kill -0 "$program" 2>/dev/null || break
  sleep 0.2
done
if kill -0 "$program" 2>/dev/null; then
  report FAIL "X11: File > Exit closes the program"
  kill "$program"
else
  wait "$program"
  status=$?
  [ "$status" -eq 0 ] && report PASS "X11: File > Exit closes the program" ||
    report FAIL "X11: File > Exit closes the program (status $status)"
fi
EOF
chmod 755 "$root/usr/local/bin/vigilor-session"

say "start, open the manual and close, as user $user under Xvfb"
session=$("${as_user[@]}" xvfb-run -a -s "-screen 0 1280x1024x24" /usr/local/bin/vigilor-session 2>&1) || true
printf '%s\n' "$session" | grep -Ev "^(PASS|FAIL)  " || true
while IFS= read -r line; do
  results+=("$line")
done < <(grep -E "^(PASS|FAIL)  " <<<"$session")
grep -qE "^(PASS|FAIL)  " <<<"$session" || fail "X11: the session ran"
if [ "$settings" -nt "$home/before-exit" ] && grep -q '^\[Vigilor\]' "$settings" &&
  grep -q '^SnapFile=' "$settings"; then
  pass "the settings are saved to ~/.config/vigilor/vigilor.ini on close"
else
  fail "the settings are saved to ~/.config/vigilor/vigilor.ini on close"
fi
# Until the user names them, the snapshot and the video go where the user
# may write.
for key in SnapFile VidFile; do
  file=$(sed -n "s/^$key=//p" "$settings" 2>/dev/null) || true
  if [ -n "$file" ] && "${as_user[@]}" test -w "$(dirname "$file")"; then
    pass "the default $key ($file) is in a folder the user may write"
  else
    fail "the default $key (${file:-none}) is in a folder the user may write"
  fi
done
if [ -e "$root/usr/bin/vigilor.ini" ] || [ -e "$root/usr/bin/vigilor.html" ]; then
  fail "nothing is written beside the installed program"
else
  pass "nothing is written beside the installed program"
fi
if [ -s "$home/vigilor.log" ]; then
  echo "what the program printed:"
  sed 's/^/  /' "$home/vigilor.log"
fi

say "summary"
printf '%s\n' "${results[@]}"
if printf '%s\n' "${results[@]}" | grep -q "^FAIL"; then
  echo "FAILED: the package does not work on a clean Debian 12 system"
  exit 1
fi
echo "PASSED: the package installs on a clean Debian 12 system and works there"
