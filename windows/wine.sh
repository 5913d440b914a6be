# Sourced by the Windows lane's scripts: Xvfb displays and Wine prefixes.
# Functions:
#   wine_lib_install            installs Wine, Xvfb and the X tools the checks use
#   wine_lib_start_display      starts Xvfb on a display it picks, exports DISPLAY
#   wine_lib_fresh_prefix P D   makes a new Wine prefix P whose only drives are
#                               C: and D: (= folder D); exports WINEPREFIX
#   wine_lib_wait_window RE S   prints the id of the first window whose name
#                               matches RE, waiting at most S seconds
#   wine_lib_stop               ends Wine in the prefix and the display

wine_lib_install() {
    local wanted=(wine wine64 xvfb xdotool x11-utils icoutils imagemagick unzip zip)
    local missing=() p sudo=""
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}

wine_lib_start_display() {
    # Xvfb picks a free display itself and writes its number once it takes
    # clients, so that runs side by side never race for a number.
    local reported i
    reported="$(mktemp /tmp/burnlight-display.XXXXXX)"
    Xvfb -displayfd 3 -screen 0 1920x1200x24 -noreset -nolisten tcp 3>"$reported" >/dev/null 2>&1 &
    WINE_LIB_XVFB=$!
    for i in $(seq 300); do
        if grep -qx '[0-9][0-9]*' "$reported"; then
            DISPLAY=":$(cat "$reported")"
            export DISPLAY
            rm -f "$reported"
            return 0
        fi
        kill -0 "$WINE_LIB_XVFB" 2>/dev/null || break
        sleep 0.1
    done
    rm -f "$reported"
    echo "Xvfb reported no display" >&2
    return 1
}

wine_lib_fresh_prefix() {
    local prefix="$1" drive="$2"
    export WINEPREFIX="$prefix"
    export WINEDEBUG=-all
    # No Mono or Gecko installers: nothing here needs them, and their dialogs
    # would wait for a click.
    export WINEDLLOVERRIDES="mscoree,mshtml="
    wineboot -i >/dev/null 2>&1
    wineserver -w
    rm -f "$prefix/dosdevices/z:"
    ln -sfn "$drive" "$prefix/dosdevices/d:"
}

wine_lib_wait_window() {
    local pattern="$1" seconds="$2" id i
    for i in $(seq $((seconds * 5))); do
        id="$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -1 || true)"
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.2
    done
    return 1
}

wine_lib_stop() {
    [ -n "${WINEPREFIX:-}" ] && wineserver -k >/dev/null 2>&1 || true
    [ -n "${WINE_LIB_XVFB:-}" ] && kill "$WINE_LIB_XVFB" 2>/dev/null || true
    WINE_LIB_XVFB=""
}
