# shellcheck shell=bash
# Sourced by the project's scripts: the few things they all do, written once.
#   burnlight_qt_version      the Qt version of the Linux build and of the
#                             kit for Windows (windows/kit.sh, kit-path.sh)
#   lib_install PACKAGE...    installs the Debian packages of the list that
#                             are missing (arch-qualified names such as
#                             wine32:i386 add the architecture first), as
#                             root or through sudo, after one apt-get update
#   lib_own_network "$@"      runs the calling script again, with the
#                             arguments it was given, in a network namespace
#                             of its own; returns at once when already there
#                             or when no namespace can be made
#   lib_on_exit COMMAND [ARG...] runs COMMAND when the script exits, before
#                               those registered earlier; a helper that
#                               starts something registers its end here, so
#                               no caller has to remember it. It is the
#                               script's one EXIT trap: a trap set before
#                               the first call runs last, one set after
#                               replaces them all
#   lib_debian_mirror           prints the Debian mirror this machine's apt
#                               sources name (those in $lib_apt_dir,
#                               /etc/apt unless a test sets it); says so in
#                               one line and fails where they name none

# shellcheck disable=SC2034 # read by the scripts that source this file
burnlight_qt_version=5.15.8

lib_install() {
    local missing=() package as_root=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    [ "$(id -u)" -ne 0 ] && as_root=(sudo)
    echo "   installing ${missing[*]}"
    if [[ " ${missing[*]}" == *:i386* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
        "${as_root[@]}" dpkg --add-architecture i386
    fi
    "${as_root[@]}" apt-get update -qq
    # sudo starts the command with an environment of its own: the setting
    # travels as part of the command, not of this shell's environment.
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
}

# The simulated devices listen on port 80 of 127.x.y.z addresses: inside a
# user and network namespace of its own, an ordinary user may do so without
# meeting anyone else's, and nothing in the run can reach any other network.
# Call it once the packages are in, since nothing is reachable afterwards.
lib_own_network() {
    [ "${BURNLIGHT_OWN_NETWORK:-}" = 1 ] && return 0
    if ! unshare --user --map-root-user --net true 2>/dev/null; then
        echo "No network namespace of its own here (unshare --user --net failed): running on this machine's loopback."
        return 0
    fi
    export BURNLIGHT_OWN_NETWORK=1
    exec unshare --user --map-root-user --net -- bash -c 'ip link set lo up && exec bash "$@"' bash "$0" "$@"
}

lib_exit_steps=()
lib_on_exit() {
    local step existing
    step="$(printf '%q ' "$@")"
    existing="$(trap -p EXIT)"
    if [ -n "$existing" ] && [[ "$existing" != *lib_run_exit_steps* ]]; then
        # trap -p prints "trap -- 'COMMAND' EXIT", quoted for the shell.
        eval "set -- $existing"
        lib_exit_steps=("$3")
    fi
    lib_exit_steps=("$step" "${lib_exit_steps[@]}")
    trap lib_run_exit_steps EXIT
}

lib_run_exit_steps() {
    local step
    for step in "${lib_exit_steps[@]}"; do
        eval "$step" || true
    done
}

# The project names no mirror of its own: the one this machine's apt takes
# its Debian packages from is the one its scripts fetch from too. Read from
# both formats apt reads, in apt's order: one-line "deb URI SUITE ..." lines
# (sources.list, sources.list.d/*.list) and the URIs of deb822 stanzas
# (sources.list.d/*.sources) that apt has not been told to skip. The first
# URI whose path ends in /debian is the archive's (not /debian-security's).
lib_apt_dir=/etc/apt
lib_debian_mirror() {
    local apt="$lib_apt_dir" lists=() stanzas=() file mirror
    for file in "$apt/sources.list" "$apt"/sources.list.d/*.list; do
        [ -f "$file" ] && lists+=("$file")
    done
    for file in "$apt"/sources.list.d/*.sources; do
        [ -f "$file" ] && stanzas+=("$file")
    done
    mirror="$(
        {
            [ ${#lists[@]} -eq 0 ] || awk '
                /^[ \t]*deb(-src)?[ \t]/ {
                    line = $0
                    gsub(/\[[^]]*\]/, " ", line)
                    split(line, word)
                    print word[2]
                }' "${lists[@]}"
            [ ${#stanzas[@]} -eq 0 ] || awk '
                function stanza_end(   count, uri, i) {
                    if (types ~ /(^|[ \t])deb(-src)?([ \t]|$)/ && tolower(enabled) !~ /no/) {
                        count = split(uris, uri)
                        for (i = 1; i <= count; i++) print uri[i]
                    }
                    types = uris = enabled = field = ""
                }
                FNR == 1 { stanza_end() }
                /^[ \t]*$/ { stanza_end(); next }
                /^#/ { next }
                /^[ \t]/ { if (field == "uris") uris = uris " " $0; next }
                {
                    field = tolower(substr($0, 1, index($0, ":") - 1))
                    value = substr($0, index($0, ":") + 1)
                    if (field == "types") types = value
                    else if (field == "uris") uris = value
                    else if (field == "enabled") enabled = value
                }
                END { stanza_end() }' "${stanzas[@]}"
        } | grep -m1 -E '^[a-z+]+://.*/debian/?$'
    )" || true
    if [ -z "$mirror" ]; then
        echo "No Debian mirror in this machine's apt sources (no URI ending in /debian in $apt/sources.list or $apt/sources.list.d/)" >&2
        return 1
    fi
    printf '%s\n' "${mirror%/}"
}
