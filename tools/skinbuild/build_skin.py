#!/usr/bin/env python3
"""Builds one skin package: skin/<skin>/theme.ini + skin/art.py + skin/layout.xml -> <skin>.zip.

  build_skin.py SKIN_DIR OUTPUT.zip [--work DIR] [--scale N]

1. Every image of skin/art.py is written as SVG and rendered to PNG at its exact pixel size
   (times --scale) with rsvg-convert.
2. skin/layout.xml is expanded with the theme's values into "SkinResDef.xml" (UTF-8 with a
   byte-order mark); every image the definition names must be among the rendered ones.
3. "PreView.png" is the top of the main window composed from the definition (preview.py).
4. The zip holds SkinResDef.xml, PreView.png and the images, with fixed time stamps so that the
   same sources give the same bytes.
Exits 1 with a message on any missing tool, unknown key or missing image.
"""

import argparse
import configparser
import importlib.util
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET
import zipfile

sys.dont_write_bytecode = True  # nothing may appear in the source tree
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import preview  # noqa: E402

# The eight preset tones of the skin window, in button order.
PRESETS = ["#2C8CC0", "#C2413B", "#917D2E", "#438430", "#673EA5", "#2E7D86", "#B63C8E", "#8D652D"]
IMAGE_KEYS = re.compile(r"(img|image)$|^listbk$", re.I)
ZIP_DATE = (2024, 1, 1, 0, 0, 0)


def fail(msg):
    sys.stderr.write(f"build_skin: {msg}\n")
    sys.exit(1)


def load_theme(skin_dir):
    cp = configparser.ConfigParser(interpolation=None)
    cp.optionxform = str
    path = os.path.join(skin_dir, "theme.ini")
    if not cp.read(path, encoding="utf-8"):
        fail(f"cannot read {path}")
    return dict(cp["skin"]), dict(cp["colours"])


def load_art(skin_root):
    module_spec = importlib.util.spec_from_file_location("skinart", os.path.join(skin_root, "art.py"))
    art = importlib.util.module_from_spec(module_spec)
    module_spec.loader.exec_module(art)
    return art


def skin_colour(hex_rgb):
    """#RRGGBB -> the skin's "$AARRGGBB" (opaque)."""
    if not re.fullmatch(r"#[0-9A-Fa-f]{6}", hex_rgb):
        fail(f"bad colour {hex_rgb!r}")
    return "$FF" + hex_rgb[1:].upper()


def render(images, work, scale):
    rsvg = shutil.which("rsvg-convert")
    if not rsvg:
        fail("rsvg-convert not found (Debian package librsvg2-bin)")
    for name, (w, h, body) in images.items():
        svg_path = os.path.join(work, name[:-4] + ".svg")
        with open(svg_path, "w", encoding="utf-8") as f:
            f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
                    f'viewBox="0 0 {w} {h}">{body}</svg>')
        subprocess.run([rsvg, "-w", str(w * scale), "-h", str(h * scale), "-f", "png",
                        "-o", os.path.join(work, name), svg_path], check=True)


def resolve_styles(root):
    styles_el = root.find("Styles")
    styles = {}
    if styles_el is not None:
        styles = {s.get("id"): s for s in styles_el.findall("Style")}
        root.remove(styles_el)

    def attrs_of(style_id, seen):
        if style_id not in styles:
            fail(f"unknown style {style_id!r}")
        if style_id in seen:
            fail(f"style {style_id!r} includes itself")
        s = styles[style_id]
        out = {}
        if s.get("Style"):
            out.update(attrs_of(s.get("Style"), seen | {style_id}))
        out.update({k: v for k, v in s.attrib.items() if k not in ("id", "Style")})
        return out

    for el in root.iter():
        sid = el.attrib.pop("Style", None)
        if sid:
            merged = attrs_of(sid, set())
            merged.update(el.attrib)
            el.attrib.clear()
            el.attrib.update(merged)


def expand_layout(layout_path, meta, colours):
    with open(layout_path, encoding="utf-8") as f:
        text = f.read()
    values = {k: skin_colour(v) for k, v in colours.items()}
    values["name"] = meta["name"]
    values["font"] = meta["font"]
    values["main_tone"] = skin_colour(meta["main_tone"])

    def sub(m):
        key = m.group(1)
        if key not in values:
            fail(f"layout names @{key}@, which the theme does not define")
        return values[key]

    # Only inside attribute values: comments may show the token syntax.
    text = re.sub(r'="([^"]*)"', lambda m: '="' + re.sub(r"@(\w+)@", sub, m.group(1)) + '"', text)
    root = ET.fromstring(text)
    resolve_styles(root)
    return root


def referenced_images(root):
    refs = set()
    for el in root.iter():
        for k, v in el.attrib.items():
            if IMAGE_KEYS.search(k) and v:
                refs.add(v.lower())
    return refs


def write_definition(root, path):
    ET.indent(root, space="  ")
    body = ET.tostring(root, encoding="unicode")
    with open(path, "wb") as f:
        f.write(b"\xef\xbb\xbf")
        f.write(('<?xml version="1.0" encoding="utf-8"?>\r\n' + body.replace("\n", "\r\n") + "\r\n")
                .encode("utf-8"))


def write_zip(out, work, names):
    tmp = out + ".tmp"
    with zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name in names:
            info = zipfile.ZipInfo(name, ZIP_DATE)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            with open(os.path.join(work, name), "rb") as f:
                z.writestr(info, f.read())
    os.replace(tmp, out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("skin_dir")
    ap.add_argument("output")
    ap.add_argument("--work", help="folder for the rendered files (default: OUTPUT without .zip)")
    ap.add_argument("--scale", type=int, default=1)
    a = ap.parse_args()

    skin_dir = os.path.abspath(a.skin_dir)
    skin_root = os.path.dirname(skin_dir)
    meta, colours = load_theme(skin_dir)
    for key in ("name", "font", "main_tone"):
        if key not in meta:
            fail(f"theme.ini [skin] lacks {key}")
    work = os.path.abspath(a.work or a.output[:-4] + ".d")
    os.makedirs(work, exist_ok=True)

    art = load_art(skin_root)
    images = art.images(colours, PRESETS)
    render(images, work, a.scale)

    root = expand_layout(os.path.join(skin_root, "layout.xml"), meta, colours)
    missing = sorted(referenced_images(root) - set(images))
    if missing:
        fail("the layout names images that art.py does not draw: " + ", ".join(missing))
    write_definition(root, os.path.join(work, "SkinResDef.xml"))

    preview.write_preview(root, work, colours, meta["font"], os.path.join(work, "PreView.png"),
                          crop_height=240, out_width=128)

    os.makedirs(os.path.dirname(os.path.abspath(a.output)), exist_ok=True)
    write_zip(os.path.abspath(a.output), work, ["SkinResDef.xml", "PreView.png"] + sorted(images))


if __name__ == "__main__":
    main()
