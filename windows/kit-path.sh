# Sourced by the Windows scripts: where the Qt kit for Windows lives.
# BURNLIGHT_WINDOWS_KIT overrides the default cache folder.
kit="${BURNLIGHT_WINDOWS_KIT:-${XDG_CACHE_HOME:-$HOME/.cache}/burnlight/qt-5.15.8-mingw64}"
kit_ready() {
    [ -f "$kit/.stamp-qtbase" ] && [ -f "$kit/.stamp-qtdeclarative" ] && [ -f "$kit/.stamp-qtquickcontrols" ]
}
