#!/bin/sh
# Runs a test in a network namespace of its own whose only interface besides loopback is a
# dual-stack one: edge0 with 10.77.0.1 and 10.77.0.2 (the phone), fd77::1 and its IPv6
# link-local address, as on an edge host. It is one end of a veth pair (its peer edge1 only
# gives it a carrier); the names avoid the prefixes libnice skips. Where that cannot be set up the test runs anyway and
# skips itself (KIVORA_EDGE_DUAL_STACK is then unset).
if unshare -n true 2>/dev/null; then
  exec unshare -n sh -c '
    ip link set lo up &&
    ip link add edge0 type veth peer name edge1 &&
    echo 0 > /proc/sys/net/ipv6/conf/edge0/accept_dad &&
    echo 0 > /proc/sys/net/ipv6/conf/edge1/accept_dad &&
    ip addr add 10.77.0.1/24 dev edge0 &&
    ip addr add 10.77.0.2/24 dev edge0 &&
    ip addr add fd77::1/64 dev edge0 nodad &&
    ip link set edge1 up &&
    ip link set edge0 up || { echo "run_dual_stack: no dual-stack interface here" >&2; exec "$@"; }
    export KIVORA_EDGE_DUAL_STACK=edge0
    exec "$@"' sh "$@"
fi
echo "run_dual_stack: no network namespace here" >&2
exec "$@"
