#!/bin/sh
# run_dual_stack.sh [--interface NAME] TEST...
# Runs a test in a network namespace of its own whose only interface besides loopback is a
# dual-stack one: NAME (edge0 by default) with 10.77.0.1 and 10.77.0.2 (the phone), fd77::1 and
# its IPv6 link-local address, as on an edge host. It is one end of a veth pair (the peer only
# gives it a carrier). Name it veth-* for the names libnice skips, as containers' interfaces are.
# Where this cannot be set up the test runs anyway and skips itself (KIVORA_EDGE_DUAL_STACK is
# then unset).
name=edge0
if [ "$1" = "--interface" ]; then
  name=$2
  shift 2
fi
if unshare -n true 2>/dev/null; then
  exec unshare -n sh -c '
    name=$1
    shift
    ip link set lo up &&
    ip link add "$name" type veth peer name "$name-peer" &&
    echo 0 > "/proc/sys/net/ipv6/conf/$name/accept_dad" &&
    echo 0 > "/proc/sys/net/ipv6/conf/$name-peer/accept_dad" &&
    ip addr add 10.77.0.1/24 dev "$name" &&
    ip addr add 10.77.0.2/24 dev "$name" &&
    ip addr add fd77::1/64 dev "$name" nodad &&
    ip link set "$name-peer" up &&
    ip link set "$name" up || { echo "run_dual_stack: no dual-stack interface here" >&2; exec "$@"; }
    export KIVORA_EDGE_DUAL_STACK="$name"
    exec "$@"' sh "$name" "$@"
fi
echo "run_dual_stack: no network namespace here" >&2
exec "$@"
