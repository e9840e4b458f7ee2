#!/bin/sh
# Runs a command against a private, unlocked gnome-keyring on a private session bus, so tests
# use a real credential store without touching the user's own keyrings.
set -eu
home=$(mktemp -d "${TMPDIR:-/tmp}/kivora-keyring.XXXXXX")
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/runtime" && chmod 700 "$home/runtime"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$home/runtime"
dbus-run-session -- sh -c '
  # --unlock reads the password from stdin and creates the login keyring on first use.
  printf %s kivora-test | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$@"' sh "$@"
