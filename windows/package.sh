#!/usr/bin/env bash
# Cross-builds burnlight.exe with the Qt kit for Windows (windows/kit.sh)
# and packs the portable folder a technician unzips:
#   build-windows/burnlight-<major>.<minor>-windows-x64.zip
# (the version of CMake's project(); the name is read from the build's
# version.env) holding one folder of that name with the program, the Qt DLLs, the
# platform and image format plugins, every Qt Quick module the scene imports
# (as the kit's qmlimportscanner finds them), the MinGW runtime, the licence
# texts, a README.txt, THIRD-PARTY.txt and the bill of materials
# burnlight.cdx.json (windows/bom.py), and writes SHA256SUMS beside the zip.
# The zip is reproducible: the same commit gives the same bytes in any
# folder, at any time, for any user, umask and locale. Its times are the
# commit's (SOURCE_DATE_EPOCH, when set, overrides them; outside a git
# checkout it must be set). BURNLIGHT_WINDOWS_BUILD overrides the build folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=tools/lib.sh
. "$root/tools/lib.sh"
# shellcheck source=windows/kit-path.sh
. "$root/windows/kit-path.sh"
build="${BURNLIGHT_WINDOWS_BUILD:-$root/build-windows}"

say() { printf '[windows-package] %s\n' "$*"; }

if ! kit_ready; then
    say "no Qt kit for Windows in $kit."
    say "windows/kit.sh makes it: in seconds from the kit archive in shared/third_party,"
    say "else it builds it (about 35 minutes on 2 cores; nohup windows/kit.sh > windows-kit.log 2>&1 &)."
    exit 1
fi

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH="$(git -C "$root" log -1 --format=%ct 2>/dev/null)" ||
        { say "not a git checkout: set SOURCE_DATE_EPOCH to the time of the sources"; exit 1; }
fi
# rcc writes it as every resource's time instead of the file's, strip as
# burnlight.exe's time stamp instead of the time of day.
export SOURCE_DATE_EPOCH
[ -z "$(git -C "$root" status --porcelain 2>/dev/null)" ] ||
    say "the work tree has changes: this zip is not the commit's"
export LC_ALL=C
umask 022

say "building burnlight.exe in $build"
# The source and build folders are written nowhere in the program.
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/windows/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DBURNLIGHT_TESTS=OFF \
    "-DCMAKE_CXX_FLAGS=-ffile-prefix-map=$root=. -ffile-prefix-map=$build=." \
    "-DCMAKE_C_FLAGS=-ffile-prefix-map=$root=. -ffile-prefix-map=$build=." >/dev/null
# Resources compiled under another time keep it: compile them afresh.
if [ "$(cat "$build/source-date-epoch" 2>/dev/null)" != "$SOURCE_DATE_EPOCH" ]; then
    find "$build" -name 'qrc_*.cpp' -delete
    printf '%s\n' "$SOURCE_DATE_EPOCH" >"$build/source-date-epoch"
fi
cmake --build "$build" --target burnlight -j"$(nproc)"
# shellcheck source=/dev/null
. "$build/version.env"
name="$BURNLIGHT_PACKAGE"

stage="$build/package/$name"
rm -rf "$build/package" "$build/$name.zip"
mkdir -p "$stage/plugins/platforms" "$stage/plugins/imageformats" "$stage/qml" "$stage/licenses"

cp "$build/app/burnlight.exe" "$stage/"
x86_64-w64-mingw32-strip "$stage/burnlight.exe"
cp "$kit/plugins/platforms/qwindows.dll" "$stage/plugins/platforms/"
# GIF for the drop pictures, ICO for the window icon; PNG is built in.
cp "$kit/plugins/imageformats/qgif.dll" "$kit/plugins/imageformats/qico.dll" "$stage/plugins/imageformats/"

# Paths relative to the program's folder, so that nothing of the build
# machine's kit path (compiled into Qt5Core.dll) is ever looked at.
printf '[Paths]\r\nPrefix = .\r\nPlugins = plugins\r\nQml2Imports = qml\r\n' >"$stage/qt.conf"

say "finding the scene's Qt Quick modules with qmlimportscanner"
"$kit/bin/qmlimportscanner" -rootPath "$root/scene" -importPath "$kit/qml" >"$build/qml-imports.json"
python3 - "$build/qml-imports.json" "$kit/qml" "$stage/qml" <<'EOF'
import json, os, shutil, sys
imports, kit_qml, target = sys.argv[1:]
paths = sorted({os.path.realpath(i["path"]) for i in json.load(open(imports))
                if i.get("type") == "module" and i.get("path")})
kit_qml = os.path.realpath(kit_qml)
# A module inside another one that is copied whole comes with it.
tops = [p for p in paths if not any(p != q and p.startswith(q + os.sep) for q in paths)]
for path in tops:
    rel = os.path.relpath(path, kit_qml)
    if rel.startswith(".."):
        sys.exit(f"module outside the kit: {path}")
    shutil.copytree(path, os.path.join(target, rel),
                    ignore=shutil.ignore_patterns("*.debug", "*.a", "*.prl", "designer"))
    print("  qml/" + rel)
EOF

say "copying the DLLs that the program, the plugins and the modules import"
mingw_runtime="$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")"
pthread_runtime="$(realpath "$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")")"
python3 "$root/windows/deps.py" deploy "$stage" "$kit/bin" "$mingw_runtime" "$pthread_runtime"

mkdir -p "$stage/licenses/qt"
cp -r "$kit/licenses/." "$stage/licenses/qt/"
for pkg in gcc-mingw-w64-base mingw-w64-common; do
    [ -f "/usr/share/doc/$pkg/copyright" ] && cp "/usr/share/doc/$pkg/copyright" "$stage/licenses/$pkg.txt"
done
cp "$build/package-readme.txt" "$stage/README.txt"

say "writing THIRD-PARTY.txt and the bill of materials"
/usr/bin/python3 "$root/windows/bom.py" write "$stage" "$kit" "$BURNLIGHT_VERSION" \
    "$(git -C "$root" rev-parse HEAD 2>/dev/null || echo unknown)"

/usr/bin/python3 "$root/windows/release.py" zip "$build/package" "$name" "$build/$name.zip"
(cd "$build" && sha256sum "$name.zip" >SHA256SUMS)
say "made $build/$name.zip ($(du -k "$build/$name.zip" | cut -f1) KiB) and SHA256SUMS:"
cat "$build/SHA256SUMS"
(cd "$stage" && find . -name '*.dll' | sort | sed 's|^\./|  |')
