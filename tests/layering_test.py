#!/usr/bin/env python3
"""The layering of src/, checked from the text of every source file.

The build compiles each folder against a view that holds only its own folder and the
folders below it, but a quoted include names a file relative to the including file too,
so "../app/Dispatch.h" would get past that view. This check reads every #include in src/
and refuses:
  - any include whose path holds "..", or a quoted include that names no folder;
  - a quoted include of a folder the including folder may not see (the layers are read
    from the vorlax_layer() lines of CMakeLists.txt, so they are written down once);
  - util/FileSafety.h, the file layer, anywhere but app/ and util/: only the program's
    front end touches files.

Usage: layering_test.py SOURCE_DIR   (exit 0 when clean, 1 with one line per fault)
       layering_test.py --planted SOURCE_DIR   (the check itself: a copy of the layers
       with one planted fault of each kind must give exactly those faults)
"""
import pathlib
import re
import shutil
import sys
import tempfile

FILE_LAYER = "util/FileSafety.h"
FILE_LAYER_USERS = {"app", "util"}


def layers(cmake_lists):
    """folder -> the folders it may include, itself first."""
    visible = {}
    for match in re.finditer(r"^vorlax_layer\(([^)]*)\)", cmake_lists, re.MULTILINE):
        folders = match.group(1).split()
        visible[folders[0]] = set(folders)
    return visible


def faults(source_dir):
    source_dir = pathlib.Path(source_dir)
    visible = layers((source_dir / "CMakeLists.txt").read_text())
    if not visible:
        yield "CMakeLists.txt: no vorlax_layer() lines found"
        return
    include = re.compile(r'^\s*#\s*include\s*([<"])([^>"]*)[>"]')
    src = source_dir / "src"
    for path in sorted(src.rglob("*")):
        if path.suffix not in {".h", ".cpp"}:
            continue
        folder = path.relative_to(src).parts[0]
        where = path.relative_to(source_dir)
        if folder not in visible:
            yield f"{where}: folder {folder}/ is not a layer in CMakeLists.txt"
            continue
        for number, line in enumerate(path.read_text().splitlines(), 1):
            found = include.match(line)
            if not found:
                continue
            quote, name = found.groups()
            place = f"{where}:{number}: {name}"
            if ".." in pathlib.PurePosixPath(name).parts or name.startswith("/"):
                yield f"{place}: a relative or absolute path gets around the layering"
                continue
            if quote == "<":
                continue
            parts = name.split("/")
            if len(parts) < 2:
                yield f"{place}: name the folder (\"{folder}/{name}\")"
                continue
            if parts[0] not in visible[folder]:
                yield f"{place}: {folder}/ may not include {parts[0]}/ (a higher layer)"
            if name == FILE_LAYER and folder not in FILE_LAYER_USERS:
                yield f"{place}: only app/ and util/ may use the file layer"


PLANTED = {
    "util/TextUtil.cpp": ('#include "../app/Dispatch.h"', "gets around the layering"),
    "harmony/KeyPools.cpp": ('#include "cmdfile/Parse.h"', "harmony/ may not include cmdfile/"),
    "render/SmfWriter.cpp": ('#include "util/FileSafety.h"', "only app/ and util/"),
    "cmdfile/Parser.cpp": ('#include "Parse.h"', "name the folder"),
}


def planted(source_dir):
    """Copies src/ and CMakeLists.txt, plants one fault of each kind, checks each is found."""
    source_dir = pathlib.Path(source_dir)
    with tempfile.TemporaryDirectory() as scratch:
        copy = pathlib.Path(scratch)
        shutil.copy(source_dir / "CMakeLists.txt", copy)
        shutil.copytree(source_dir / "src", copy / "src")
        if list(faults(copy)):
            print("the unplanted copy already has faults")
            return 1
        for name, (line, _) in PLANTED.items():
            path = copy / "src" / name
            path.write_text(path.read_text() + line + "\n")
        found = list(faults(copy))
        missed = [f"{name}: {line}" for name, (line, why) in PLANTED.items()
                  if not any(fault.startswith(f"src/{name}:") and why in fault for fault in found)]
        for fault in found:
            print("found:", fault)
        for miss in missed:
            print("MISSED:", miss)
        return 1 if missed or len(found) != len(PLANTED) else 0


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--planted":
        return planted(sys.argv[2])
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-4], file=sys.stderr)
        return 2
    found = list(faults(sys.argv[1]))
    for fault in found:
        print(fault)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
