#!/usr/bin/env bash
# Makes the Qt kit for Windows x64 (the version in tools/lib.sh) that burnlight.exe is cross-built
# with, in the folder windows/kit-path.sh names (default
# ~/.cache/burnlight/qt-<version>-mingw64; BURNLIGHT_WINDOWS_KIT overrides it).
#
# Where shared/third_party holds the kit archive qt-<version>-mingw64-kit.tar.xz
# and it matches that folder's SHA256SUMS, the kit is unpacked from it
# (seconds). Otherwise it is built (about 35 minutes on 2 cores; run it with
# nohup in the background): qtbase and qtdeclarative from Debian 12's source
# packages (Debian's patches applied), Qt Quick Controls 1 and Dialogs from
# shared/third_party, all with Debian's MinGW-w64 (posix threads). Release,
# shared, no OpenGL: Qt Quick then draws with its software renderer, which
# works on Windows machines without an OpenGL 2 driver and under Wine on
# Xvfb. Each module is stamped once installed, so a second run returns at
# once and an interrupted build resumes with the module it was building.
# Logs: <kit>.work/logs/<module>.log.
#
#   windows/kit.sh                 unpack the archive, else build
#   windows/kit.sh --from-archive  unpack the archive, else say why in one
#                                  line and exit 2 (the Windows lane does so)
#   windows/kit.sh --build         build even where the archive is (to renew it)
#   windows/kit.sh --pack FILE     write the built kit as such an archive
# BURNLIGHT_THIRD_PARTY overrides the archives' folder (default: shared/
# third_party beside the work tree, ../shared/third_party).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=windows/kit-path.sh
. "$root/windows/kit-path.sh"

work="$kit.work"
logs="$work/logs"
third_party="${BURNLIGHT_THIRD_PARTY:-$root/../shared/third_party}"
kit_archive="qt-$burnlight_qt_version-mingw64-kit.tar.xz"
controls_archive="qtquickcontrols-$burnlight_qt_version.tar.gz"
# The archive's top folder, whatever the kit's folder is called here.
archive_top="qt-$burnlight_qt_version-mingw64"
jobs="$(nproc)"
modules=(qtbase qtdeclarative qtquickcontrols)

mode=default
pack_file=""
case "${1:-}" in
"") ;;
--from-archive) mode=archive ;;
--build) mode=build ;;
--pack)
    mode=pack
    pack_file="${2:?windows/kit.sh --pack FILE}"
    ;;
*)
    echo "usage: windows/kit.sh [--from-archive | --build | --pack FILE]" >&2
    exit 64
    ;;
esac

say() { printf '[windows-kit %s] %s\n' "$(date +%H:%M:%S)" "$*"; }

# The LGPL wants the licence texts to travel with the DLLs; the package
# takes them from here.
copy_licenses() {
    local module="$1"
    [ -d "$work/src/$module" ] || return 0
    mkdir -p "$kit/licenses/$module"
    find "$work/src/$module" -maxdepth 1 -name 'LICENSE*' -exec cp {} "$kit/licenses/$module/" \;
}

# qmake reads its prefix from this file, not from the folder the kit was
# built in: a kit unpacked from the archive may lie in another folder. Qt's
# CMake files find their folder by themselves.
write_qt_conf() {
    [ -f "$kit/bin/qt.conf" ] || printf '[Paths]\nPrefix = ..\n' >"$kit/bin/qt.conf"
}

# Whether the file NAME in $third_party matches its line in SHA256SUMS there;
# if not, $reason says why in one line.
matches_sums() {
    local name="$1" line
    if [ ! -d "$third_party" ]; then
        reason="no folder $third_party"
        return 1
    fi
    if [ ! -f "$third_party/$name" ]; then
        reason="no $name in $third_party"
        return 1
    fi
    line="$(awk -v name="$name" '$2 == name || $2 == "*" name' "$third_party/SHA256SUMS" 2>/dev/null || true)"
    if [ -z "$line" ]; then
        reason="no line for $name in $third_party/SHA256SUMS"
        return 1
    fi
    if ! (cd "$third_party" && sha256sum -c --status <<<"$line"); then
        reason="$third_party/$name does not match its SHA256SUMS"
        return 1
    fi
}

sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

need_xz() {
    lib_install xz-utils
}

unpack_archive() {
    # Whatever is there unfinished (an interrupted build) is replaced, but
    # never a folder that is not a kit.
    if [ -d "$kit" ] && [ -n "$(ls -A "$kit")" ] && [ ! -f "$kit/bin/qmake" ] && [ ! -f "$kit/.stamp-qtbase" ]; then
        say "FAILED: $kit holds something other than a Qt kit; move it away or set BURNLIGHT_WINDOWS_KIT"
        exit 1
    fi
    need_xz
    local started tmp
    started=$(date +%s)
    say "unpacking $kit_archive into $kit"
    mkdir -p "$(dirname "$kit")"
    tmp="$(mktemp -d "$kit.unpack.XXXXXX")"
    tar -xJf "$third_party/$kit_archive" -C "$tmp"
    if [ ! -f "$tmp/$archive_top/bin/qmake" ]; then
        rm -rf "$tmp"
        say "FAILED: $kit_archive holds no $archive_top/bin/qmake"
        exit 1
    fi
    rm -rf "$kit"
    mv "$tmp/$archive_top" "$kit"
    rmdir "$tmp"
    if ! kit_ready; then
        say "FAILED: the kit from $kit_archive lacks a module's stamp (.stamp-*)"
        exit 1
    fi
    write_qt_conf
    say "kit ready in $kit after $(($(date +%s) - started)) s, $(du -sh "$kit" | cut -f1)"
}

# The top folder is named as the default kit folder is, whatever this one is
# called; the stamps and licence texts go with it.
pack_kit() {
    local file="$1" dir tmp
    if ! kit_ready; then
        say "FAILED: no finished kit in $kit to pack (windows/kit.sh --build makes one)"
        exit 1
    fi
    for module in "${modules[@]}"; do
        [ -d "$kit/licenses/$module" ] || copy_licenses "$module"
        [ -d "$kit/licenses/$module" ] || { say "FAILED: no licence texts of $module in $kit/licenses"; exit 1; }
    done
    write_qt_conf
    need_xz
    mkdir -p "$(dirname "$file")"
    dir="$(cd "$(dirname "$file")" && pwd)"
    file="$dir/$(basename "$file")"
    say "packing $kit into $file (xz -9, a few minutes)"
    tmp="$file.part"
    tar -C "$(dirname "$kit")" --transform "s|^[^/]*|$archive_top|" --sort=name --owner=0 --group=0 --numeric-owner \
        -cf - "$(basename "$kit")" | xz -9 -T"$jobs" >"$tmp"
    mv "$tmp" "$file"
    say "made $file: $(du -h "$file" | cut -f1) packed, $(tar -tJf "$file" | wc -l) entries; its SHA256SUMS line:"
    (cd "$dir" && sha256sum "$(basename "$file")")
}

if [ "$mode" = pack ]; then
    pack_kit "$pack_file"
    exit 0
fi

if kit_ready; then
    for module in "${modules[@]}"; do
        [ -d "$kit/licenses/$module" ] || copy_licenses "$module"
    done
    write_qt_conf
    say "kit ready in $kit"
    exit 0
fi

if [ "$mode" != build ]; then
    if matches_sums "$kit_archive"; then
        unpack_archive
        exit 0
    fi
    if [ "$mode" = archive ]; then
        echo "$reason"
        exit 2
    fi
    say "$reason: building the kit instead (about 35 minutes on 2 cores)"
fi

# Checked now rather than after half an hour of building qtbase and
# qtdeclarative.
if [ ! -f "$kit/.stamp-qtquickcontrols" ] && ! matches_sums "$controls_archive"; then
    say "FAILED: $reason (Qt Quick Controls are built from it)"
    exit 1
fi

install_packages() {
    lib_install g++-mingw-w64-x86-64-posix dpkg-dev perl python3 make xz-utils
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
    local uri suites=bookworm
    uri="$(lib_debian_mirror)" || exit 1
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
        say "qtquickcontrols: unpacking $controls_archive"
        rm -rf "$work/dl-qtquickcontrols" && mkdir -p "$work/dl-qtquickcontrols"
        tar -xzf "$third_party/$controls_archive" -C "$work/dl-qtquickcontrols"
        mv "$work/dl-qtquickcontrols/qtquickcontrols-$burnlight_qt_version" "$src"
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
write_qt_conf
say "kit ready in $kit after $(($(date +%s) - started)) s, $(du -sh "$kit" | cut -f1)"
