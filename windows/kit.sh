#!/usr/bin/env bash
# Builds the Qt 5.15.8 kit for Windows x64 that burnlight.exe is cross-built
# with: qtbase and qtdeclarative from Debian 12's source packages (Debian's
# patches applied), Qt Quick Controls 1 and Dialogs from shared/third_party,
# all with Debian's MinGW-w64 (posix threads). Release, shared, no OpenGL:
# Qt Quick then draws with its software renderer, which works on Windows
# machines without an OpenGL 2 driver and under Wine on Xvfb.
#
# The kit goes to $BURNLIGHT_WINDOWS_KIT (default: the XDG cache folder,
# ~/.cache/burnlight/qt-5.15.8-mingw64). Each module is stamped once
# installed, so a second run returns at once and an interrupted run resumes
# with the module it was building. About 35 minutes on 2 cores; run it with
# nohup in the background. Logs: <kit>.work/logs/<module>.log.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=windows/kit-path.sh
. "$root/windows/kit-path.sh"

work="$kit.work"
logs="$work/logs"
third_party="$root/../shared/third_party"
jobs="$(nproc)"
modules=(qtbase qtdeclarative qtquickcontrols)

say() { printf '[windows-kit %s] %s\n' "$(date +%H:%M:%S)" "$*"; }

all_stamped() {
    local m
    for m in "${modules[@]}"; do [ -f "$kit/.stamp-$m" ] || return 1; done
}

# The LGPL wants the licence texts to travel with the DLLs; the package
# takes them from here.
copy_licenses() {
    local module="$1"
    [ -d "$work/src/$module" ] || return 0
    mkdir -p "$kit/licenses/$module"
    find "$work/src/$module" -maxdepth 1 -name 'LICENSE*' -exec cp {} "$kit/licenses/$module/" \;
}

if all_stamped; then
    for module in "${modules[@]}"; do
        [ -d "$kit/licenses/$module" ] || copy_licenses "$module"
    done
    say "kit ready in $kit"
    exit 0
fi

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

install_packages() {
    local wanted=(g++-mingw-w64-x86-64-posix dpkg-dev perl python3 make xz-utils)
    local missing=() p
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        say "installing ${missing[*]}"
        $sudo apt-get update -qq
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
    fi
    # Qt's threads on MinGW want the posix flavour of the cross compiler.
    $sudo update-alternatives --set x86_64-w64-mingw32-g++ /usr/bin/x86_64-w64-mingw32-g++-posix >/dev/null
    $sudo update-alternatives --set x86_64-w64-mingw32-gcc /usr/bin/x86_64-w64-mingw32-gcc-posix >/dev/null
}

# apt-get source needs a deb-src entry; add one beside the machine's Debian
# entry (same mirror and suites) when there is none.
ensure_deb_src() {
    if grep -rqsE '^(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        return
    fi
    local uri suites
    uri="$(grep -rhsE '^URIs:.*debian/?$' /etc/apt/sources.list.d/*.sources | head -1 | awk '{print $2}')"
    suites="bookworm"
    if [ -z "$uri" ]; then
        uri="$(grep -hsE '^deb .*debian/? bookworm' /etc/apt/sources.list | head -1 | awk '{print $2}')"
    fi
    uri="${uri:-http://deb.debian.org/debian}"
    say "adding a deb-src entry for $uri $suites"
    printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
        "$uri" "$suites" | $sudo tee /etc/apt/sources.list.d/burnlight-deb-src.sources >/dev/null
    $sudo apt-get update -qq
}

fail() {
    local module="$1"
    say "FAILED: $module; last lines of $logs/$module.log:"
    tail -n 40 "$logs/$module.log" || true
    exit 1
}

# Unpacks a Debian source package into $work/src/<module> (patches applied).
debian_source() {
    local module="$1" package="$2"
    [ -d "$work/src/$module" ] && return
    ensure_deb_src
    say "$module: fetching Debian source $package"
    rm -rf "$work/dl-$module" && mkdir -p "$work/dl-$module"
    (cd "$work/dl-$module" && apt-get source -qq "$package") >>"$logs/$module.log" 2>&1 || fail "$module"
    local dir
    dir="$(find "$work/dl-$module" -mindepth 1 -maxdepth 1 -type d | head -1)"
    mv "$dir" "$work/src/$module"
    rm -rf "$work/dl-$module"
}

# Configures a module's sources once, with the command given, then builds
# and installs it.
make_module() {
    local module="$1" duration="$2"
    shift 2
    local src="$work/src/$module"
    cd "$src"
    if [ ! -f "$src/.configured" ]; then
        say "$module: configuring"
        "$@" >>"$logs/$module.log" 2>&1 || fail "$module"
        touch "$src/.configured"
    fi
    say "$module: building with $jobs jobs ($duration)"
    make -j"$jobs" >>"$logs/$module.log" 2>&1 || fail "$module"
    make install >>"$logs/$module.log" 2>&1 || fail "$module"
}

build_qtbase() {
    debian_source qtbase qtbase-opensource-src
    make_module qtbase "about 17 minutes on 2 cores" \
        ./configure -xplatform win32-g++ -device-option CROSS_COMPILE=x86_64-w64-mingw32- \
        -prefix "$kit" -opensource -confirm-license -release -shared \
        -nomake examples -nomake tests -no-compile-examples \
        -no-opengl -no-feature-tabletevent -no-dbus -no-icu -no-openssl \
        -no-sql-sqlite -no-sql-odbc -no-sql-mysql -no-sql-psql \
        -qt-zlib -qt-libpng -qt-libjpeg -qt-pcre
}

build_qtdeclarative() {
    debian_source qtdeclarative qtdeclarative-opensource-src
    # Its Direct3D 12 plugin needs Microsoft's shader compiler.
    make_module qtdeclarative "about 15 minutes on 2 cores" "$kit/bin/qmake" -- -no-feature-d3d12
}

build_qtquickcontrols() {
    local src="$work/src/qtquickcontrols"
    if [ ! -d "$src" ]; then
        say "qtquickcontrols: checking and unpacking the archive"
        (cd "$third_party" && sha256sum -c --quiet SHA256SUMS) >>"$logs/qtquickcontrols.log" 2>&1 || fail qtquickcontrols
        rm -rf "$work/dl-qtquickcontrols" && mkdir -p "$work/dl-qtquickcontrols"
        tar -xzf "$third_party/qtquickcontrols-5.15.8.tar.gz" -C "$work/dl-qtquickcontrols"
        mv "$work/dl-qtquickcontrols/qtquickcontrols-5.15.8" "$src"
        rm -rf "$work/dl-qtquickcontrols"
    fi
    make_module qtquickcontrols "about 2 minutes" "$kit/bin/qmake"
}

mkdir -p "$logs" "$work/src" "$kit"
install_packages
started=$(date +%s)
for module in "${modules[@]}"; do
    if [ -f "$kit/.stamp-$module" ]; then
        say "$module: already installed"
        continue
    fi
    "build_$module"
    copy_licenses "$module"
    date -u +%FT%TZ >"$kit/.stamp-$module"
    say "$module: installed"
done
say "kit ready in $kit after $(($(date +%s) - started)) s, $(du -sh "$kit" | cut -f1)"
