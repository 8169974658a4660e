#!/usr/bin/env bash
# The network of the simulated GigE Vision camera: a network namespace that
# holds the camera's interface, the veth peer of an adapter of this machine,
# both with an address of one /24 subnet. "make" leaves an existing one as it
# is; "remove" takes it away. Without the right to make interfaces it says so
# and ends with 1 (the camera then sits on the loopback).
# Usage: gige-network.sh make|remove [namespace host-if camera-if host-address camera-address]
set -euo pipefail
action=${1:?make or remove}
ns=${2:-vornsim} host_if=${3:-vornsim0} camera_if=${4:-vornsim1}
host_address=${5:-169.254.207.1} camera_address=${6:-169.254.207.20}

case $action in
  remove)
    ip link del "$host_if" 2>/dev/null || true
    ip netns del "$ns" 2>/dev/null || true
    ;;
  make)
    if ip netns exec "$ns" ip link show "$camera_if" >/dev/null 2>&1 && ip link show "$host_if" >/dev/null 2>&1; then
      exit 0
    fi
    if ! ip netns exec "$ns" true 2>/dev/null && ! ip netns add "$ns" 2>/dev/null; then
      echo "gige-network: no right to make the network namespace $ns: the simulated GigE Vision camera sits on the loopback" >&2
      exit 1
    fi
    if ! ip link add "$host_if" type veth peer name "$camera_if" netns "$ns" 2>/dev/null; then
      ip netns del "$ns" 2>/dev/null || true
      echo "gige-network: no right to make the interfaces $host_if and $camera_if: the simulated GigE Vision camera sits on the loopback" >&2
      exit 1
    fi
    ip addr add "$host_address/24" broadcast + dev "$host_if"
    ip link set "$host_if" up
    ip -n "$ns" addr add "$camera_address/24" broadcast + dev "$camera_if"
    ip -n "$ns" link set "$camera_if" up
    ip -n "$ns" link set lo up
    ;;
  *) echo "gige-network: make or remove" >&2; exit 2 ;;
esac
