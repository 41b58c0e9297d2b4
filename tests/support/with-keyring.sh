#!/bin/sh
# Runs a command inside a private D-Bus session with an unlocked gnome-keyring,
# so the remembered-password tests use the real Secret Service and never touch
# the user's own keyring.
set -eu
exec dbus-run-session -- sh -c '
  export HOME="$(mktemp -d)"
  export XDG_DATA_HOME="$HOME/.local/share" XDG_RUNTIME_DIR="$HOME/run"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
  unset DISPLAY
  eval "$(printf %s test-keyring-pw | gnome-keyring-daemon --unlock --components=secrets)"
  export GNOME_KEYRING_CONTROL
  status=0
  "$@" || status=$?
  rm -rf "$HOME"
  exit $status
' keyring-session "$@"
