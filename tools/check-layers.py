#!/usr/bin/env python3
"""Fails when a source file includes a header from a layer above its own.

The layers, lowest first: the platform seams, then core, then capture and
notify, then config and browse, then app. The seams' Linux implementations
(src/platform/linux) are seen only by the composition root. Core, capture,
notify and the seams also may not include a backend library (GStreamer,
libcurl, libjpeg, the keychain) or a Qt Widgets header.

usage: check-layers.py SRC_DIR QT_INCLUDE_DIR...
(the include folders of Qt Widgets, as CMake lists them; the one named
QtWidgets tells which headers are widget headers)
"""
import os
import re
import sys

# What each layer may include besides itself.
ALLOWED = {
    "seams": set(),
    "platform": {"seams"},
    "core": {"seams"},
    "capture": {"seams", "core"},
    "notify": {"seams", "core"},
    "config": {"seams", "core", "capture"},
    "browse": {"seams", "core"},
    "app": {"seams", "core", "capture", "notify", "config", "browse"},
}
# The composition root makes the real platform objects.
COMPOSITION_ROOT = {"app/main.cpp", "app/PlatformServices.h", "app/PlatformServices.cpp"}
BACKEND_FREE = {"seams", "core", "capture", "notify"}
BACKEND_HEADERS = re.compile(r"^(gst/|curl/|jpeglib\.h|jerror\.h|qt6keychain/|QtWidgets/)")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.MULTILINE)


def layer_of(relative_path):
    parts = relative_path.split("/")
    if parts[0] == "platform":
        return "platform" if len(parts) > 2 and parts[1] == "linux" else "seams"
    return parts[0]


def main():
    src = sys.argv[1]
    widgets_dir = next(d for d in sys.argv[2:] if os.path.basename(d.rstrip("/")) == "QtWidgets")
    sources = {}
    for folder, _, files in os.walk(src):
        for name in files:
            if name.endswith((".h", ".cpp")):
                path = os.path.join(folder, name)
                sources[os.path.relpath(path, src)] = path
    by_name = {}
    for relative in sources:
        by_name.setdefault(os.path.basename(relative), []).append(relative)

    faults = []
    for relative, path in sorted(sources.items()):
        layer = layer_of(relative)
        with open(path, encoding="utf-8") as file:
            text = file.read()
        for match in INCLUDE.finditer(text):
            quoted, header = match.group(1) == '"', match.group(2)
            line = text.count("\n", 0, match.start()) + 1
            where = f"src/{relative}:{line}"
            if quoted:
                beside = os.path.normpath(os.path.join(os.path.dirname(relative), header))
                targets = [beside] if beside in sources else by_name.get(os.path.basename(header), [])
                for target in targets:
                    target_layer = layer_of(target)
                    if target_layer == layer or target_layer in ALLOWED[layer]:
                        continue
                    if target_layer == "platform" and relative in COMPOSITION_ROOT:
                        continue
                    faults.append(f'{where}: {layer} includes "{header}" from {target_layer}')
            elif layer in BACKEND_FREE:
                widget = os.path.exists(os.path.join(widgets_dir, header))
                if BACKEND_HEADERS.match(header) or widget:
                    faults.append(f"{where}: {layer} includes <{header}>")
    for fault in faults:
        print(fault)
    print(f"{len(sources)} files checked, {len(faults)} layer faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
