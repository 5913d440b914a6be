#!/usr/bin/env bash
# Checks the Windows package as a Windows machine would meet it:
#  1. deployment: every DLL imported by any .exe or .dll in it (recursively)
#     is in the package or is a Windows system DLL;
#  2. resources: burnlight.exe carries the icon IDI_ICON1 with every image
#     of the product icon, and the version record of CMake's project()
#     version, "Burnlight", and is a Windows GUI executable;
#  3. manifest: burnlight.exe's application manifest (resource 24, id 1)
#     asks for the invoker's rights, names Windows 7, 8, 8.1 and 10/11 as
#     supported, is long-path aware and per-monitor DPI aware, as Qt 5.15
#     asks for itself;
#  4. contents: THIRD-PARTY.txt and the bill of materials
#     (burnlight.cdx.json) are in the zip, the bill is valid against
#     CycloneDX's published JSON schema (windows/bom-schema.sh), lists every
#     .exe and .dll in the zip with its bytes and nothing more
#     (windows/bom.py check); SHA256SUMS beside the zip names it with its
#     checksum.
#  5. under Wine, from a fresh prefix that sees only the unzipped package (no
#     drive reaches the build machine's Qt kit), on Xvfb: the window titled
#     "Burnlight v<major>.<minor>" is 320 x 550, cannot be resized, and the
#     panel is drawn; at 200 % display scaling (LogPixels 192) it is
#     640 x 1100, panel whole; neither time does Qt warn that it could not
#     set the DPI awareness.
# The version, the title and the zip's name it expects come from the
# version.env of the build folder that holds the zip (windows/package.sh).
# Usage: windows/check.sh ZIP [SCREENSHOT.png]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
zip="$(realpath "$1")"
shot="${2:-}"
name="$(basename "$zip" .zip)"

say() { printf '[windows-check] %s\n' "$*"; }
fail() { say "FAILED: $*"; exit 1; }

[ -f "$(dirname "$zip")/version.env" ] || fail "no version.env beside $zip: check the zip where windows/package.sh made it"
# shellcheck source=/dev/null
. "$(dirname "$zip")/version.env"
[ "$name" = "$BURNLIGHT_PACKAGE" ] || fail "the zip is named $name, the build's version names it $BURNLIGHT_PACKAGE"
# The record holds four numbers; project() may give three.
record_version="$BURNLIGHT_VERSION"
while [ "$(tr -cd . <<<"$record_version" | wc -c)" -lt 3 ]; do record_version="$record_version.0"; done
title_pattern="^${BURNLIGHT_TITLE//./\\.}\$"

# shellcheck source=windows/wine.sh
. "$root/windows/wine.sh"
wine_lib_install
# Validates the bill of materials, with Debian's Python.
lib_install python3-jsonschema

tmp="$(mktemp -d /tmp/burnlight-check.XXXXXX)"
cleanup() { wine_lib_stop; rm -rf "$tmp"; }
trap cleanup EXIT
mkdir -p "$tmp/drive"
unzip -q "$zip" -d "$tmp/drive"
folder="$tmp/drive/$name"
[ -f "$folder/burnlight.exe" ] || fail "the zip holds no $name/burnlight.exe"

say "1. deployment"
python3 "$root/windows/deps.py" check "$folder" || fail "a DLL is missing from the package"

say "2. resources"
exe="$folder/burnlight.exe"
headers="$(x86_64-w64-mingw32-objdump -p "$exe")"
grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || fail "burnlight.exe is not a Windows GUI executable"
resources="$(wrestool -l "$exe")"
grep -q -- "--type=14 --name='IDI_ICON1'" <<<"$resources" || fail "no icon group IDI_ICON1 in burnlight.exe"
grep -q -- '--type=3 ' <<<"$resources" || fail "no icon images in burnlight.exe"
# Explorer picks from every size of the product icon, the 512 pixel one
# included, although the window itself is given only those up to 256.
wrestool -x --type=14 --name=IDI_ICON1 "$exe" >"$tmp/IDI_ICON1.ico"
icon_sizes="$(python3 - "$tmp/IDI_ICON1.ico" "$root/app/burnlight.ico" <<'EOF'
import struct, sys
def images(path):
    data = open(path, "rb").read()
    found = []
    for i in range(struct.unpack_from("<H", data, 4)[0]):
        size, offset = struct.unpack_from("<II", data, 6 + 16 * i + 8)
        image = data[offset:offset + size]
        if image.startswith(b"\x89PNG"):
            width, height = struct.unpack_from(">II", image, 16)
        else:
            width, height = struct.unpack_from("<ii", image, 4)
            height //= 2
        found.append(((width, height), image))
    return found
ours, product = images(sys.argv[1]), images(sys.argv[2])
print(" ".join("%dx%d" % size for size, _ in ours))
sys.exit(0 if ours == product else 1)
EOF
)" || fail "icon IDI_ICON1 does not hold every image of app/burnlight.ico (it holds: $icon_sizes)"
version="$(wrestool -x --raw --type=16 "$exe" | iconv -f UTF-16LE -t UTF-8 2>/dev/null | tr -c '[:print:]' '\n')"
for want in "FileVersion" "$record_version" "ProductVersion" "ProductName" "Burnlight"; do
    grep -qx -- "$want" <<<"$version" || fail "version record lacks \"$want\""
done
# VS_FIXEDFILEINFO: file and product version as two pairs of words each.
python3 - "$exe" "$record_version" <<'EOF' || fail "fixed version numbers are not $record_version"
import struct, subprocess, sys
data = subprocess.run(["wrestool", "-x", "--raw", "--type=16", sys.argv[1]], check=True, capture_output=True).stdout
at = data.find(struct.pack("<I", 0xFEEF04BD))
fms, fls, pms, pls = struct.unpack_from("<IIII", data, at + 8)
a, b, c, d = (int(n) for n in sys.argv[2].split("."))
want = (a << 16 | b, c << 16 | d)
sys.exit(0 if at >= 0 and (fms, fls) == want and (pms, pls) == want else 1)
EOF
say "   icon IDI_ICON1 ($icon_sizes), version $record_version \"Burnlight\", Windows GUI subsystem"

say "3. manifest"
wrestool -x --raw --type=24 --name=1 "$exe" >"$tmp/manifest.xml" 2>/dev/null || true
python3 "$root/windows/manifest.py" "$tmp/manifest.xml" || fail "burnlight.exe's application manifest"

say "4. contents"
schema="$("$root/windows/bom-schema.sh")" || fail "no CycloneDX schema to validate the bill of materials against"
/usr/bin/python3 "$root/windows/bom.py" check "$zip" "$schema" || fail "the bill of materials"
(cd "$(dirname "$zip")" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS beside the zip"
grep -q " $name.zip\$" "$(dirname "$zip")/SHA256SUMS" || fail "SHA256SUMS does not name $name.zip"
say "   SHA256SUMS: $(cut -c1-16 "$(dirname "$zip")/SHA256SUMS")... $name.zip"

say "5. under Wine (fresh prefix, only the package visible as drive D:)"
wine_lib_start_display
wine_lib_fresh_prefix "$tmp/prefix" "$tmp/drive"
# Qt's messages go to stderr, where the check reads them, only when told so
# (a GUI program has no console), and one line of a harmless category shows
# they arrive. Set in the prefix's environment: Wine hands the program no
# QT_ variable of this shell. Test environment only.
wine reg add 'HKCU\Environment' /v QT_FORCE_STDERR_LOGGING /t REG_SZ /d 1 /f >/dev/null 2>&1
wine reg add 'HKCU\Environment' /v QT_LOGGING_RULES /t REG_SZ /d 'qt.scenegraph.general.debug=true' /f >/dev/null 2>&1
# Starts the program, checks its window at the given size, captures it.
check_window() {
    local width="$1" height="$2" capture="$3" window size hints
    (cd "$folder" && exec wine "D:\\$name\\burnlight.exe" >"$tmp/wine.log" 2>&1) &
    disown
    window="$(wine_lib_wait_window "$title_pattern" 120)" || { cat "$tmp/wine.log"; fail "no window titled \"$BURNLIGHT_TITLE\""; }
    sleep 2
    size="$(xwininfo -id "$window" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w"x"h}')"
    [ "$size" = "${width}x${height}" ] || fail "window is $size, not ${width}x${height}"
    # Wine tells the window manager so only for a window without a sizing
    # border, which is what Windows shows the technician too.
    hints="$(xprop -id "$window" WM_NORMAL_HINTS)"
    if ! grep -q "minimum size: $width by $height" <<<"$hints" || ! grep -q "maximum size: $width by $height" <<<"$hints"; then
        fail "the window can be resized: $hints"
    fi
    import -window "$window" "$capture"
    python3 "$root/tests/e2e/panel_drawn.py" "$capture" || fail "the panel is not drawn (see $capture)"
    grep -q 'qt.scenegraph.general: Loading backend software' "$tmp/wine.log" ||
        { cat "$tmp/wine.log"; fail "Qt's messages did not reach the check (above: the program's output)"; }
    if grep 'SetProcessDpiAwareness' "$tmp/wine.log"; then
        fail "Qt warns about the DPI awareness (above): the manifest's does not agree with Qt's"
    fi
    wineserver -k || true
    wineserver -w || true
}
check_window 320 550 "$tmp/window.png"
if [ -n "$shot" ]; then cp "$tmp/window.png" "$shot"; say "   screenshot: $shot"; fi
say "   window \"$BURNLIGHT_TITLE\" 320x550, fixed size, panel drawn"
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1
check_window 640 1100 "$tmp/window-200.png"
say "   at 200 % scaling (LogPixels 192): 640x1100, fixed size, whole panel drawn"
say "all checks passed"
