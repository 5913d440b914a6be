#!/usr/bin/env python3
"""What the Windows package holds: THIRD-PARTY.txt and a CycloneDX 1.6 bill
of materials (burnlight.cdx.json), both from windows/third-party.json.

  bom.py write FOLDER KIT VERSION COMMIT
      writes both into the package folder FOLDER. Versions of Debian's
      packages come from dpkg-query, those of parts compiled into Qt from
      version strings in the kit's files; the kit's features
      (KIT/mkspecs) must say each part is Qt's own copy. Every .exe and
      .dll in FOLDER must belong to exactly one component. The time is
      SOURCE_DATE_EPOCH's, the serial number follows from VERSION and
      COMMIT: the same commit gives the same bytes.
  bom.py check ZIP SCHEMA_DIR
      validates the zip's bill against CycloneDX's JSON schema
      (bom-1.6.SNAPSHOT.schema.json and the files it refers to, in
      SCHEMA_DIR) and fails, naming it, on any .exe or .dll in the zip the
      bill does not list, any file it lists that the zip lacks or holds
      with other bytes, and any component THIRD-PARTY.txt does not name.
"""

import fnmatch
import glob
import hashlib
import json
import os
import re
import subprocess
import sys
import time
import uuid
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
BOM = "burnlight.cdx.json"
TEXT = "THIRD-PARTY.txt"
# Files larger than this are no bill of materials; it is read whole.
BOM_LIMIT = 4 * 1024 * 1024


def binaries(names):
    return sorted(n for n in names if n.lower().endswith((".exe", ".dll")))


def matches(path, pattern):
    if pattern.endswith("/**"):
        return path.startswith(pattern[:-2])
    return fnmatch.fnmatchcase(path, pattern) and "/" not in path[len(os.path.dirname(pattern)) + 1:]


def dpkg(package):
    out = subprocess.run(
        ["dpkg-query", "-W", "-f=${Version}\t${Architecture}\t${source:Package}\t${source:Version}", package],
        check=True, capture_output=True, text=True, timeout=60).stdout
    return out.split("\t")


def kit_features(kit):
    enabled, disabled = set(), set()
    for pri in sorted(glob.glob(os.path.join(kit, "mkspecs", "modules", "*.pri"))):
        for line in open(pri, encoding="utf-8"):
            key, _, value = line.partition("=")
            if key.strip().endswith(".enabled_features"):
                enabled.update(value.split())
            elif key.strip().endswith(".disabled_features"):
                disabled.update(value.split())
    return enabled, disabled


def part_version(part, folder, enabled, disabled):
    """The part's version where its file says it, after checking it is there."""
    with open(os.path.join(folder, part["in"]), "rb") as f:
        data = f.read()
    feature = part.get("feature")
    if feature and feature not in enabled:
        sys.exit(f"{part['name']}: the kit's feature {feature} is not enabled")
    system = part.get("system", "system-" + feature if feature else None)
    if system and system not in disabled:
        sys.exit(f"{part['name']}: the kit may take the system's copy ({system} is not disabled)")
    if part.get("evidence") and part["evidence"].encode() not in data:
        sys.exit(f"{part['name']}: {part['in']} holds no \"{part['evidence']}\"")
    if part.get("version_pattern"):
        found = re.search(part["version_pattern"].encode(), data)
        if not found:
            sys.exit(f"{part['name']}: no version in {part['in']}")
        return found.group(1).decode()
    return None


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def write(folder, kit, version, commit):
    table = json.load(open(os.path.join(HERE, "third-party.json"), encoding="utf-8"))
    enabled, disabled = kit_features(kit)
    present = binaries(os.path.relpath(os.path.join(b, f), folder).replace(os.sep, "/")
                       for b, _d, files in os.walk(folder) for f in files)
    owner = {"burnlight.exe": "burnlight"}
    components = []
    lines = [f"Burnlight {version} for Windows (x64): what else is inside",
             "=" * 60, "",
             "Burnlight itself is burnlight.exe. Everything else in this folder comes",
             "from the components below: each with its version, its licence (as an",
             "SPDX expression; the texts are in the folder \"licenses\") and where its",
             "exact source is. The same list, machine-readable: " + BOM + " (CycloneDX 1.6).",
             ""]
    for entry in table["components"]:
        if "debian_package" in entry:
            package_version, arch, source, source_version = dpkg(entry["debian_package"])
            entry_version = package_version
            purl = f"pkg:deb/debian/{entry['debian_package']}@{package_version.replace('+', '%2B')}?arch={arch}"
            where = (f"Debian 12 package {entry['debian_package']} {package_version}, from the source "
                     f"package {source} {source_version} (apt-get source {source}={source_version})")
        else:
            entry_version, purl, where = entry["version"], entry["purl"], entry["source"]
        files = [p for p in present if any(matches(p, pattern) for pattern in entry["files"])]
        for path in files:
            if path in owner:
                sys.exit(f"{path} belongs to {owner[path]} and {entry['ref']}")
            owner[path] = entry["ref"]
        inner = []
        for path in files:
            with open(os.path.join(folder, path), "rb") as f:
                digest = sha256(f.read())
            inner.append({"type": "file", "bom-ref": "file:" + path, "name": path,
                          "hashes": [{"alg": "SHA-256", "content": digest}]})
        parts = []
        for part in entry.get("contains", []):
            part_v = part_version(part, folder, enabled, disabled)
            described = f"Qt's own copy in {part['dir']} of the source above, compiled into {part['in']}"
            inner.append({"type": "library", "bom-ref": f"{entry['ref']}:{part['dir']}", "name": part["name"],
                          **({"version": part_v} if part_v else {}),
                          "description": described,
                          "licenses": [{"expression": part["licence"]}]})
            parts.append(f"    - {part['name']}{' ' + part_v if part_v else ''} ({part['licence']}): "
                         f"compiled into {part['in']}, source in {part['dir']}")
        components.append({
            "type": "library", "bom-ref": entry["ref"], "name": entry["name"], "version": entry_version,
            "description": "Source: " + where + ". Licence texts: " + entry["licence_texts"] + ".",
            "licenses": [{"expression": entry["licence"]}], "purl": purl,
            **({"components": inner} if inner else {})})
        lines += [f"{entry['name']} {entry_version}",
                  f"  Licence: {entry['licence']} (texts: {entry['licence_texts']})",
                  f"  Source: {where}"]
        if files:
            lines.append("  Files: " + ", ".join(files))
        if parts:
            lines.append("  Compiled in from other projects (their versions where the file says them):")
            lines += parts
        lines.append("")
    strays = [p for p in present if p not in owner]
    if strays:
        sys.exit("no component for " + ", ".join(strays) + " (windows/third-party.json)")
    epoch = int(os.environ["SOURCE_DATE_EPOCH"])
    with open(os.path.join(folder, "burnlight.exe"), "rb") as f:
        exe_digest = sha256(f.read())
    bom = {
        "bomFormat": "CycloneDX", "specVersion": "1.6",
        "serialNumber": "urn:uuid:" + str(uuid.uuid5(uuid.NAMESPACE_URL, f"burnlight:{version}:{commit}")),
        "version": 1,
        "metadata": {
            "timestamp": time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(epoch)),
            "component": {"type": "application", "bom-ref": "burnlight", "name": "Burnlight",
                          "version": version, "description": f"Built from commit {commit}",
                          "components": [{"type": "file", "bom-ref": "file:burnlight.exe", "name": "burnlight.exe",
                                          "hashes": [{"alg": "SHA-256", "content": exe_digest}]}]}},
        "components": components,
        "dependencies": [{"ref": "burnlight", "dependsOn": [c["bom-ref"] for c in components]}],
    }
    with open(os.path.join(folder, BOM), "w", encoding="utf-8", newline="\n") as f:
        json.dump(bom, f, indent=2, ensure_ascii=False)
        f.write("\n")
    with open(os.path.join(folder, TEXT), "w", encoding="utf-8", newline="\r\n") as f:
        f.write("\n".join(lines))
    return 0


def listed_files(component, found):
    for inner in component.get("components", []):
        if inner.get("type") == "file":
            found[inner["name"]] = inner["hashes"][0]["content"]
        listed_files(inner, found)
    return found


def check(zip_path, schema_dir):
    import jsonschema
    with zipfile.ZipFile(zip_path) as archive:
        top = archive.namelist()[0].split("/")[0] + "/"
        names = {n[len(top):]: n for n in archive.namelist() if n.startswith(top) and not n.endswith("/")}
        for need in (BOM, TEXT):
            if need not in names:
                print(f"the zip holds no {top}{need}")
                return 1
        if archive.getinfo(names[BOM]).file_size > BOM_LIMIT:
            print(f"{BOM} is larger than {BOM_LIMIT} bytes")
            return 1
        bom = json.loads(archive.read(names[BOM]))
        text = archive.read(names[TEXT]).decode("utf-8")
        store = {}
        for path in glob.glob(os.path.join(schema_dir, "*.schema.json")):
            schema = json.load(open(path, encoding="utf-8"))
            # The main schema refers to the others by their file names.
            store["http://cyclonedx.org/schema/" + os.path.basename(path)] = schema
            store[schema.get("$id", "")] = schema
        main = store["http://cyclonedx.org/schema/bom-1.6.SNAPSHOT.schema.json"]
        resolver = jsonschema.RefResolver.from_schema(main, store=store)
        errors = sorted(jsonschema.Draft7Validator(main, resolver=resolver).iter_errors(bom), key=str)
        if errors:
            first = errors[0]
            print(f"{BOM} is not valid CycloneDX 1.6 at {'/'.join(map(str, first.absolute_path))}: {first.message}")
            return 1
        if bom.get("specVersion") != "1.6":
            print(f"{BOM} is CycloneDX {bom.get('specVersion')}, not 1.6")
            return 1
        listed = listed_files(bom["metadata"]["component"], {})
        for component in bom["components"]:
            listed_files(component, listed)
        failures = [f"{path} is in the zip, not in the bill" for path in binaries(names) if path not in listed]
        for path, digest in sorted(listed.items()):
            if path not in names:
                failures.append(f"{path} is in the bill, not in the zip")
            elif sha256(archive.read(names[path])) != digest:
                failures.append(f"{path} in the zip is not the file the bill names")
        for component in bom["components"]:
            if f"{component['name']} {component['version']}" not in text:
                failures.append(f"{TEXT} does not name {component['name']} {component['version']}")
    for failure in failures:
        print(failure)
    if not failures:
        print(f"bill of materials: valid CycloneDX 1.6, {len(bom['components'])} components, "
              f"{len(listed)} files, each in the zip with its bytes; every .exe and .dll listed")
    return 1 if failures else 0


def main(argv):
    if len(argv) == 6 and argv[1] == "write":
        return write(*argv[2:])
    if len(argv) == 4 and argv[1] == "check":
        return check(*argv[2:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
