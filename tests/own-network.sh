# shellcheck shell=bash
# Sourced by tools/test.sh, tools/test-sanitized.sh and tools/screenshots.sh
# once everything that needs the network (packages) is installed: runs the
# rest of the calling script again inside a network namespace of its own,
# as an ordinary user or as root alike (a user namespace maps the caller to
# root there), with only a loopback interface. The simulated devices listen
# on port 80 of 127.x.y.z addresses there without root on the machine and
# without meeting anyone else's, and nothing in the run can reach any other
# network. Where no such namespace can be made it says so in one line and
# the script goes on here, on the machine's loopback (which needs root for
# port 80).
#   own_network "$@"     (the calling script's own arguments)

own_network() {
    [ "${BURNLIGHT_OWN_NETWORK:-}" = 1 ] && return 0
    if ! unshare --user --map-root-user --net true 2>/dev/null; then
        echo "No network namespace of its own here (unshare --user --net failed): running on this machine's loopback."
        return 0
    fi
    export BURNLIGHT_OWN_NETWORK=1
    exec unshare --user --map-root-user --net -- bash -c 'ip link set lo up && exec bash "$@"' bash "$0" "$@"
}
