#!/usr/bin/env bash
# Prints the folder that holds CycloneDX's published JSON schemas (the bill
# of materials' format, checked by windows/check.sh), taken from the npm
# package @cyclonedx/cyclonedx-library at a fixed version and checksum,
# fetched with `npm pack` into the cache once (npm installed when missing).
# Nothing of it is in the repository. BURNLIGHT_BOM_SCHEMA overrides the
# cache folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=tools/lib.sh
. "$root/tools/lib.sh"
package="@cyclonedx/cyclonedx-library"
version="10.3.0"
sum="9833bd949052eb18218dd64b13ad62d9246f7395eef01c66dad08fcbacf74f01"
folder="${BURNLIGHT_BOM_SCHEMA:-${XDG_CACHE_HOME:-$HOME/.cache}/burnlight/cyclonedx-library-$version}"

if [ ! -f "$folder/bom-1.6.SNAPSHOT.schema.json" ]; then
    command -v npm >/dev/null || lib_install npm >&2
    tmp="$(mktemp -d)"
    trap 'rm -rf "$tmp"' EXIT
    (cd "$tmp" && npm pack --silent "$package@$version" >/dev/null) ||
        { echo "cannot fetch $package@$version with npm pack (no network?)" >&2; exit 1; }
    echo "$sum  $tmp/cyclonedx-cyclonedx-library-$version.tgz" | sha256sum -c --quiet - >&2 ||
        { echo "$package@$version is not the package whose checksum windows/bom-schema.sh names" >&2; exit 1; }
    tar -xzf "$tmp/cyclonedx-cyclonedx-library-$version.tgz" -C "$tmp" package/res/schema package/LICENSE
    mkdir -p "$folder"
    cp "$tmp"/package/res/schema/*.schema.json "$tmp/package/LICENSE" "$folder/"
fi
printf '%s\n' "$folder"
