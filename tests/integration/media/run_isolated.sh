#!/bin/sh
# Runs a media test in a network namespace of its own with only loopback up, so ICE never
# leaves the machine. Where namespaces are not allowed it runs on the host's loopback instead.
if unshare -n true 2>/dev/null; then
  exec unshare -n sh -c 'ip link set lo up && exec "$@"' sh "$@"
fi
echo "run_isolated: no network namespace here; running on the host's loopback" >&2
exec "$@"
