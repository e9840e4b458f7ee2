#!/bin/sh
# Runs a media test in a network namespace of its own with only loopback up, so ICE never
# leaves the machine. With --veth-only its one network is a dual-stack veth pair, named the way libnice
# skips (as containers' interfaces are). Where namespaces are not allowed it runs on the host's
# loopback instead.
setup='ip link set lo up'
if [ "$1" = "--veth-only" ]; then
  shift
  setup="$setup && ip link add veth-kv0 type veth peer name veth-kv1"
  setup="$setup && ip addr add 10.77.0.1/24 dev veth-kv0 && ip addr add 10.77.0.2/24 dev veth-kv1"
  setup="$setup && ip -6 addr add fd00:77::1/64 dev veth-kv0 nodad && ip -6 addr add fd00:77::2/64 dev veth-kv1 nodad"
  setup="$setup && ip link set veth-kv0 up && ip link set veth-kv1 up"
fi
if unshare -n true 2>/dev/null; then
  exec unshare -n sh -c "$setup"' && exec "$@"' sh "$@"
fi
echo "run_isolated: no network namespace here; running on the host's loopback" >&2
exec "$@"
