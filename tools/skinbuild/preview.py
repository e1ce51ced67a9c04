#!/usr/bin/env python3
"""Composes pictures of a skin's windows from its expanded definition and rendered images.

Used by build_skin.py for the package's "PreView.png", and by hand to look at a skin before the
program can draw it:

  preview.py WORK_DIR OUT_DIR     (WORK_DIR: the .d folder build_skin.py leaves beside the zip)

writes main-tab0.png, main-tab1.png, main-tab2.png, main-menu.png, skin-window.png and tip.png.
The drawing follows the framework's rules where they matter for the look: image strips, the
nine-grid stretch (one column and one row stretch), LED cells filled from the right, tree rows with
stripes, the playing-row marker, selection and hot rows. Texts are sample texts.
"""

import os
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET

SPECTRUM_BOTTOM, SPECTRUM_TOP = "#5ADAF9", "#FFF99B"


def _png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


def _hex(colour):
    """A skin colour "$AARRGGBB" -> (#RRGGBB, opacity)."""
    if not colour or not colour.startswith("$"):
        return None, 0
    a = int(colour[1:3], 16)
    return "#" + colour[3:9], a / 255.0


def _esc(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


class Canvas:
    def __init__(self, work, font):
        self.work, self.font, self.parts, self.sizes = work, font, [], {}

    def size(self, name):
        if name not in self.sizes:
            self.sizes[name] = _png_size(os.path.join(self.work, name))
        return self.sizes[name]

    def _piece(self, name, sx, sy, sw, sh, dx, dy, dw, dh, opacity=1.0):
        if sw <= 0 or sh <= 0 or dw <= 0 or dh <= 0:
            return
        iw, ih = self.size(name)
        self.parts.append(
            f'<svg x="{dx}" y="{dy}" width="{dw}" height="{dh}" viewBox="{sx} {sy} {sw} {sh}" '
            f'preserveAspectRatio="none" opacity="{opacity}"><image href="{name}" width="{iw}" '
            f'height="{ih}" style="image-rendering:optimizeSpeed"/></svg>')

    def grid(self, name, rect, frames=1, index=0, sepx=None, sepy=None, centre=True):
        """The nine-grid painter: column sepx and row sepy stretch, the rest keeps its size."""
        if not name:
            return
        iw, ih = self.size(name)
        fw = iw // frames
        sx0 = index * fw
        sepx = fw // 2 if sepx is None else sepx
        sepy = ih // 2 if sepy is None else sepy
        dx, dy, dw, dh = rect

        def bands(sw, dw, sep):
            if sw < dw and sw != sep:
                return [(0, sep, 0, sep), (sep, 1, sep, dw - sw + 1), (sep + 1, sw - sep - 1, dw - (sw - sep - 1),
                                                                        sw - sep - 1)]
            return [(0, sw, 0, dw)]

        hb, vb = bands(fw, dw, sepx), bands(ih, dh, sepy)
        for j, (sy, sh, oy, oh) in enumerate(vb):
            for i, (sx, sw, ox, ow) in enumerate(hb):
                if not centre and len(hb) == 3 and len(vb) == 3 and i == 1 and j == 1:
                    continue
                self._piece(name, sx0 + sx, sy, sw, sh, dx + ox, dy + oy, ow, oh)

    def frame(self, name, rect, frames, index):
        iw, ih = self.size(name)
        fw = iw // frames
        x, y, w, h = rect
        self._piece(name, index * fw, 0, fw, ih, x, y, fw, ih)

    def fill(self, rect, colour, radius=0):
        hx, op = _hex(colour) if colour and colour.startswith("$") else (colour, 1.0)
        if hx and op > 0:
            x, y, w, h = rect
            self.parts.append(f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{radius}" fill="{hx}" '
                              f'fill-opacity="{op}"/>')

    def outline(self, rect, colour):
        hx, op = _hex(colour)
        if hx and op > 0:
            x, y, w, h = rect
            self.parts.append(f'<rect x="{x + 0.5}" y="{y + 0.5}" width="{w - 1}" height="{h - 1}" fill="none" '
                              f'stroke="{hx}" stroke-opacity="{op}"/>')

    def text(self, s, rect, colour, size=9, bold=False, align="left"):
        hx, op = _hex(colour) if colour.startswith("$") else (colour, 1.0)
        x, y, w, h = rect
        px = round(size * 96 / 72)
        anchor, tx = {"left": ("start", x), "centre": ("middle", x + w / 2), "right": ("end", x + w)}[align]
        self.parts.append(
            f'<svg x="{x}" y="{y}" width="{w}" height="{h}" overflow="hidden"><text x="{tx - x}" y="{h / 2}" '
            f'font-family="{self.font}" font-size="{px}" font-weight="{"bold" if bold else "normal"}" '
            f'fill="{hx}" fill-opacity="{op}" text-anchor="{anchor}" dominant-baseline="central">{_esc(s)}</text></svg>')

    def raw(self, s):
        self.parts.append(s)

    def render(self, w, h, out, scale=1.0):
        svg_path = out[:-4] + ".svg"
        if os.path.dirname(os.path.abspath(svg_path)) != os.path.abspath(self.work):
            svg_path = os.path.join(self.work, "_" + os.path.basename(out)[:-4] + ".svg")
        with open(svg_path, "w", encoding="utf-8") as f:
            f.write(f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">'
                    + "".join(self.parts) + "</svg>")
        subprocess.run([shutil.which("rsvg-convert") or "rsvg-convert", "-w", str(round(w * scale)), "-h",
                        str(round(h * scale)), "-o", out, svg_path], check=True)


def _pos(el):
    return tuple(int(v) for v in el.get("Position").split(","))


def _off(rect, ox, oy):
    return (rect[0] + ox, rect[1] + oy, rect[2], rect[3])


class Skin:
    def __init__(self, root, colours):
        self.root, self.colours = root, colours
        self.normal = root.find("Normal")
        self.common = root.find("Common")

    def el(self, path):
        node = self.normal
        for part in path.split("/"):
            node = node.find(part)
            if node is None:
                raise KeyError(path)
        return node

    def c(self, key):
        return "$FF" + self.colours[key][1:].upper()

    def common_attr(self, type_name, key, default=None):
        t = self.common.find(type_name)
        return t.get(key, default) if t is not None else default


def _button(cv, el, ox, oy, index=0, frames=4):
    if el.get("BtnImg"):
        cv.grid(el.get("BtnImg"), _off(_pos(el), ox, oy), frames=frames, index=index,
                sepx=int(el.get("BtnSepX")) if el.get("BtnSepX") else None,
                sepy=int(el.get("BtnSepY")) if el.get("BtnSepY") else None)


def _slide(cv, el, ox, oy, value, thumb_default="progress_thumb.png", track_default="progress_track.png"):
    x, y, w, h = _off(_pos(el), ox, oy)
    track = el.get("SldeFrameImg", track_default)
    thumb = el.get("SldeThumbImg", thumb_default)
    cv.grid(track, (x, y, w, h))
    tw, th = cv.size(thumb)
    tw //= 4
    tx = x + (w - tw) * value // 100
    cv.frame(thumb, (tx, y + (h - th) // 2, tw, th), 4, 0)


def _led(cv, el, ox, oy, seconds):
    x, y, w, h = _off(_pos(el), ox, oy)
    count = int(el.get("LedDCount", "7"))
    cell = w // count
    t = seconds
    glyphs = [t % 60 % 10, t % 60 // 10, 10, t // 60 % 60 % 10, t // 60 % 60 // 10, 10, t // 3600 % 10,
              t // 36000 % 10]
    img = el.get("LedImg")
    iw, ih = cv.size(img)
    for i, g in enumerate(glyphs[:count]):
        cv.grid(img, (x + w - (i + 1) * cell, y, cell, h), frames=12, index=g)


def _spectrum(cv, rect, levels):
    """Sixteen bars of 8 pixels, sliced into 2-pixel segments with 1-pixel gaps."""
    x, y, w, h = rect
    seg_h, gap, bar_w = 2, 1, 8
    segs = (gap + h) // (seg_h + 1)
    clip = "".join(f'<rect x="{x}" y="{y + k * (seg_h + gap)}" width="{w}" height="{seg_h}"/>' for k in range(segs))
    bars = ""
    for b, lv in enumerate(levels):
        top = int(h - lv * h)
        bars += f'<rect x="{x + b * (bar_w + gap)}" y="{y + top}" width="{bar_w}" height="{h - top}"/>'
    cv.raw(f'<defs><linearGradient id="bars" gradientUnits="userSpaceOnUse" x1="0" y1="{y}" x2="0" y2="{y + h}">'
           f'<stop offset="0" stop-color="{SPECTRUM_TOP}"/><stop offset="1" stop-color="{SPECTRUM_BOTTOM}"/>'
           f'</linearGradient><clipPath id="barsclip">{clip}</clipPath></defs>'
           f'<g clip-path="url(#barsclip)" fill="url(#bars)">{bars}</g>')


# Sample rows: (depth, text, count, speed icon or None, is group, expanded).
CATALOGUE_ROWS = [
    (1, "推荐电台", "1286", None, True, True),
    (2, "中国之声", "312", 5, False, False),
    (2, "经济之声", "208", 4, False, False),
    (2, "音乐之声", "196", 3, False, False),
    (2, "北京交通广播", "154", 2, False, False),
    (2, "轻松调频", "0", 1, False, False),
    (2, "城市夜话", "0", 0, False, False),
    (1, "网络电台", "2210", None, True, False),
    (1, "地域电台", "5873", None, True, False),
    (1, "主题电台", "934", None, True, False),
    (1, "我的电台", "0", None, True, True),
    (2, "Jazz Radio 24/7", "0", 5, False, False),
    (1, "最近收听", "520", None, True, True),
    (2, "中国之声", "312", 5, False, False),
    (2, "经济之声", "208", 4, False, False),
]
FAVOURITE_ROWS = [
    (1, "我的最爱", "716", None, True, True),
    (2, "中国之声", "312", 5, False, False),
    (2, "音乐之声", "196", 3, False, False),
    (2, "BBC World Service", "120", 4, False, False),
    (2, "经典老歌", "88", 2, False, False),
]
GROUP_ROWS = [(1, "默认列表", "", None, False, False), (1, "录音", "", None, False, False),
              (1, "收藏", "", None, False, False)]
FILE_ROWS = [(1, t, "", None, False, False) for t in
             ("晴天 - 周杰伦", "后来 - 刘若英", "夜曲", "中国之声_2024-03-05_07-08-09", "Blue in Green",
              "平凡之路", "稻香")]


def _tree(cv, skin, el, ox, oy, rows, header, playing=-1, selected=-1, hot=-1, scroll=True, widths=None):
    x, y, w, h = _off(_pos(el), ox, oy)
    cv.fill((x, y, w, h), el.get("TeLstBkClr"))
    head_h = 0
    sbw = 16 if scroll else 0
    cw = w - sbw
    if header is not None:
        head_h = 20
        head_img = skin.common_attr("DirectUIHead", "HeadItemImg")
        cols = widths or [cw]
        cx = x
        for i, cwid in enumerate(cols):
            cv.grid(head_img, (cx, y, cwid, head_h), frames=4, index=0)
            cv.text(header[i] if i < len(header) else "", (cx + 6, y, cwid - 8, head_h),
                    skin.common_attr("DirectUIHead", "HeadFontClr"), 9)
            cx += cwid
    col0 = (widths or [cw])[0]
    ry = y + head_h
    row_h = 20
    listbk, cur = el.get("listbk"), el.get("CurPlayImg")
    for r, (depth, label, count, speed, group, expanded) in enumerate(rows):
        if ry + row_h > y + h:
            break
        rect = (x, ry, cw, row_h)
        if r == playing and cur:
            cv.grid(cur, (x - 1 + 1, ry, cw, row_h))
        elif r == selected:
            cv.grid(el.get("TeLstBkItemSelImg"), (x, ry, cw - 1, row_h))
        elif r == hot:
            cv.grid(el.get("TeLstBkItemHotImg"), (x, ry, cw - 1, row_h))
        elif r % 2 == 0 and listbk:
            cv.grid(listbk, (x + 1, ry, cw - 2, row_h))
        tx = x + 2 + 18 * (depth - 1)
        if group:
            cv.frame(el.get("TeLstBtnImg"), (tx, ry + 2, 16, 16), 2, 1 if expanded else 0)
            tx += 18
        if speed is not None and el.get("SpeedImg"):
            cv.frame(el.get("SpeedImg"), (tx, ry + 2, 16, 16), 6, speed)
            tx += 18
        cv.text(label, (tx, ry + 2, x + col0 - tx - 2, row_h - 2), el.get("TeLstFontClr"), 9, bold=group)
        if count and widths and len(widths) > 1:
            cv.text(count, (x + col0 + 4, ry + 2, widths[1] - 8, row_h - 2), skin.c("text_dim"), 9)
        ry += row_h
    # Empty area below the rows: every second block of row height striped.
    k = 0
    while ry + row_h <= y + h and listbk:
        if (len(rows) + k) % 2 == 0:
            cv.grid(listbk, (x + 1, ry, cw - 2, row_h))
        ry += row_h
        k += 1
    if scroll:
        sb_x = x + w - sbw
        cv.grid(skin.common_attr("DirectUIScrollBar", "SBrBkImg"), (sb_x, y + head_h, sbw, h - head_h))
        btn = skin.common_attr("DirectUIScrollBar", "SBrBtnImg")
        cv.frame(btn, (sb_x, y + head_h, 16, 16), 8, 0)
        cv.frame(btn, (sb_x, y + h - 16, 16, 16), 8, 4)
        cv.grid(skin.common_attr("DirectUIScrollBar", "SBrThumbImg"), (sb_x, y + head_h + 18, 16, 90), frames=4,
                index=1, sepx=8, sepy=16)
    cv.outline((x, y, w, h), el.get("TeLstFrameClr"))


def compose_main(skin, cv, tab=0):
    win = skin.el("NormalMainPlayWnd")
    W, H = _pos(win)[2:]
    cv.grid(win.get("WinBkImg"), (0, 0, W, H), sepx=int(win.get("WinBkSepX")), sepy=int(win.get("WinBkSepY")))
    for name in ("LogoBtn", "SkinBtn", "MinimizeBtn", "CloseBtn", "PreBtn", "NextBtn"):
        _button(cv, win.find(name), 0, 0)
    _button(cv, win.find("PlayBtn"), 0, 0, index=4, frames=8)
    _button(cv, win.find("RecordBtn"), 0, 0, index=0, frames=8)
    for i, name in enumerate(("RecommandBtn", "FavoriteBtn", "LocalBtn")):
        _button(cv, win.find(name), 0, 0, index=2 if i == tab else 0)
    t = win.find("title")
    cv.text("洛新收音机", _pos(t), t.get("LblFontClr"), int(t.get("LblFontSize", "9")), bold=True)

    d = win.find("DisplayWnd")
    dx, dy = _pos(d)[:2]
    cv.grid(d.get("FrmImg"), _pos(d), sepx=int(d.get("FrmSepX")), sepy=int(d.get("FrmSepY")))
    ps = d.find("PlayStatus")
    cv.text("播放中", _off(_pos(ps), dx, dy), ps.get("LblFontClr"), 9)
    fq = d.find("Frequency")
    cv.text("128Kbps", _off(_pos(fq), dx, dy), fq.get("LblFontClr"), 9)
    cv.grid(d.find("PlayPicture").get("PictImg"), _off(_pos(d.find("PlayPicture")), dx, dy))
    cv.grid(d.find("RecordPicture").get("PictImg"), _off(_pos(d.find("RecordPicture")), dx, dy))
    _led(cv, d.find("SongLedTime"), dx, dy, 3 * 60 + 27)
    cp = d.find("Curplay")
    cv.text("中国之声 · 新闻和报纸摘要", _off(_pos(cp), dx, dy), cp.get("LblFontClr"), 10)
    _button(cv, d.find("MuteButton"), dx, dy, index=0, frames=8)
    _slide(cv, d.find("ValueBar"), dx, dy, 70)
    sp = win.find("SpectrumDlg")
    _spectrum(cv, _pos(sp), [0.55, 0.8, 0.92, 0.7, 0.62, 0.75, 0.5, 0.42, 0.58, 0.36, 0.3, 0.41, 0.25, 0.18, 0.12,
                             0.06])
    if tab == 2:
        _slide(cv, win.find("Songprogress"), 0, 0, 35)

    frame = win.find(("RadioFrame", "FavoriteFrame", "FilelistFrame")[tab])
    fx, fy = _pos(frame)[:2]
    cv.fill(_pos(frame), frame.get("FrmBkClr"))
    if tab == 0:
        tree = frame.find("svrtree")
        _tree(cv, skin, tree, fx, fy, CATALOGUE_ROWS, ["共有9286个电台", ""], playing=1, selected=2, hot=4,
              widths=[int(tree.get("Column0Width")), _pos(tree)[2] - 16 - int(tree.get("Column0Width"))])
        buttons = ("AddButton", "EditButton", "FindButton", "TestButton")
    elif tab == 1:
        tree = frame.find("favtree")
        _tree(cv, skin, tree, fx, fy, FAVOURITE_ROWS, ["共有4个电台", ""], playing=1, selected=3, scroll=False,
              widths=[int(tree.get("Column0Width")), _pos(tree)[2] - int(tree.get("Column0Width"))])
        buttons = ("AlterButton", "DeleteButton", "SearchButton")
    else:
        panel = frame.find("FileSplitterPanel")
        px, py = _pos(panel)[:2]
        g, fl = panel.find("FileGroup"), panel.find("FileList")
        _tree(cv, skin, g, fx + px, fy + py, GROUP_ROWS, ["分组列表"], selected=0, scroll=False)
        gx, gy, gw, gh = _off(_pos(g), fx + px, fy + py)
        cv.grid(panel.get("SplitImage"), (gx + gw, gy, 6, gh), sepx=3, sepy=20)
        cv.frame(panel.get("BtnImage"), (gx + gw - 1, gy + gh // 2 - 12, 8, 24), 4, 0)
        _tree(cv, skin, fl, fx + px, fy + py, FILE_ROWS, ["文件列表"], playing=0, selected=2, scroll=False)
        buttons = ("AddFileButtom", "AddGroupButton", "DelButton")
    bp = frame.find("BottomPic")
    cv.grid(bp.get("PictImg"), _off(_pos(bp), fx, fy))
    for i, name in enumerate(buttons):
        _button(cv, frame.find(name), fx, fy, index=3 if (tab == 0 and name == "EditButton") else 0)
    return W, H


def compose_menu(skin, cv, x, y, items, hot=-1):
    m = skin.el("Menu")
    left = int(m.get("PmSepX"))
    font_px = 12
    widest = max(len(t) * font_px for t, *_ in items if t)
    sub_w = cv.size(m.get("PmSubIcon"))[0]
    w = widest + 5 + sub_w + left + 4 + 16
    h = 8 + sum(int(m.get("PmSepHeight")) if not t else 20 for t, *_ in items)
    cv.raw(f'<rect x="{x + 2}" y="{y + 3}" width="{w}" height="{h}" rx="6" fill="#000" opacity="0.12"/>')
    cv.grid(m.get("PmBkImg"), (x, y, w, h), sepx=left, sepy=int(m.get("PmSepY")))
    iy = y + 4
    for i, (label, sub, checked, disabled) in enumerate(items):
        if not label:
            sh = int(m.get("PmSepHeight"))
            hx, _ = _hex(m.get("PmSepClr"))
            cv.raw(f'<rect x="{x + left}" y="{iy + sh // 2}" width="{w - left - 3}" height="1" fill="{hx}"/>')
            iy += sh
            continue
        if i == hot:
            cv.fill((x + 2, iy + 2, w - 4, 16), m.get("PmSelItemClr"), 3)
        if checked:
            cv.frame(m.get("PmCheckImg"), (x + (left - 16) // 2, iy + 2, 16, 16), 8, 4)
        cv.text(label, (x + left, iy, w - left - 8, 20), m.get("PmDisableFontClr") if disabled else m.get("PmFontClr"), 9)
        if sub:
            sw, shh = cv.size(m.get("PmSubIcon"))
            cv.frame(m.get("PmSubIcon"), (x + w - 4 - sw, iy + (20 - shh) // 2, sw, shh), 1, 0)
        iy += 20
    return w, h


MAIN_MENU = [("录音机", True, False, False), ("录音计划", False, False, False), ("播放", True, False, False),
             ("播放控制", True, False, False), ("定时关机", True, False, False), ("", False, False, False),
             ("总在最前端", False, True, False), ("启用代理", False, False, True), ("参数设置", False, False, False),
             ("", False, False, False), ("意见反馈", False, False, False), ("关于", False, False, False),
             ("隐藏", False, False, False), ("退出", False, False, False)]


def compose_skin_window(skin, cv, work, page="skin"):
    win = skin.el("SkinWnd")
    W, H = _pos(win)[2:]
    cv.grid(win.get("WinBkImg"), (0, 0, W, H), sepx=int(win.get("WinBkSepX")), sepy=int(win.get("WinBkSepY")))
    cv.text("更换皮肤", (12, 0, 200, 30), win.get("WinFontClr"), 10, bold=True)
    cv.frame(win.get("WinCloseImg"), (W - 30, 3, 24, 24), 4, 0)
    for name, label, active in (("ToSkinButton", "皮肤", page == "skin"), ("ToColorButton", "颜色", page != "skin")):
        el = win.find(name)
        _button(cv, el, 0, 0, index=2 if active else 0)
        cv.text(label, _pos(el), skin.common_attr("DirectUIButton", "BtnFontClr"), 9, align="centre")
    if page == "skin":
        il = win.find("ImageList")
        x, y, w, h = _pos(il)
        item = skin.common_attr("DirectUIImageView", "ImVwBtnImg")
        for i in range(2):
            ix = x + 6 + i * 102
            cv.grid(item, (ix, y + 6, 96, 96), frames=4, index=2 if i == 0 else 0, sepx=30, sepy=30)
            cv.grid("PreView.png", (ix + 6, y + 12, 84, 63))
            cv.text("当前皮肤" if i == 0 else "其他皮肤", (ix + 2, y + 6 + 96 - 22, 92, 18), skin.c("text"), 9,
                    align="centre")
    else:
        for i in range(8):
            _button(cv, win.find(f"ColorButton{i}"), 0, 0, index=1 if i == 0 else 0)
        _button(cv, win.find("DefaultColor"), 0, 0)
        for name, v in (("Hue", 55), ("Saturation", 63), ("Luminance", 46)):
            el = win.find(name)
            _slide(cv, el, 0, 0, v)
        cb = win.find("TransparentCheckBox")
        x, y, w, h = _pos(cb)
        cv.frame(skin.common_attr("DirectUICheckBox", "CkBImg"), (x, y + 2, 16, 16), 8, 4)
        cv.text("开启透明效果", (x + 20, y, w - 20, h), skin.common_attr("DirectUICheckBox", "CkBFontClr"), 9)
        _slide(cv, win.find("TransparentValueBar"), 0, 0, 30)
    return W, H


def compose_tip(skin, cv):
    tip = skin.el("TipWnd")
    W, H = _pos(tip)[2:]
    cv.grid(tip.get("WinBkImg"), (0, 0, W, H), sepx=int(tip.get("WinBkSepX")), sepy=int(tip.get("WinBkSepY")))
    cv.text("洛新收音机", (12, 0, 200, 24), tip.get("WinFontClr"), 9, bold=True)
    t = tip.find("Tip")
    x, y, w, h = _pos(t)
    cv.text("开始录音", (x, y, w, h // 2), t.get("LblFontClr"), 9, align="centre")
    cv.text("保存在:录音分组", (x, y + h // 2, w, h // 2), t.get("LblFontClr"), 9, align="centre")
    return W, H


def write_preview(root, work, colours, font, out, crop_height=240, out_width=128):
    """The package's "PreView.png": the top crop_height pixels of the main window, scaled."""
    skin = Skin(root, colours)
    cv = Canvas(work, font)
    W, _ = compose_main(skin, cv, 0)
    scale = out_width / W
    cv.parts.insert(0, f'<svg width="{W}" height="{crop_height}" overflow="hidden">')
    cv.parts.append("</svg>")
    cv.render(W, crop_height, out, scale)


def write_all(work, out_dir, colours, font):
    root = ET.parse(os.path.join(work, "SkinResDef.xml")).getroot()
    skin = Skin(root, colours)
    os.makedirs(out_dir, exist_ok=True)
    for tab in range(3):
        cv = Canvas(work, font)
        W, H = compose_main(skin, cv, tab)
        cv.render(W, H, os.path.join(out_dir, f"main-tab{tab}.png"))
    cv = Canvas(work, font)
    W, H = compose_main(skin, cv, 0)
    lb = skin.el("NormalMainPlayWnd/LogoBtn")
    x, y, w, h = _pos(lb)
    compose_menu(skin, cv, x + w // 2, y + h // 2, MAIN_MENU, hot=2)
    cv.render(W, H, os.path.join(out_dir, "main-menu.png"))
    for page in ("skin", "colour"):
        cv = Canvas(work, font)
        W, H = compose_skin_window(skin, cv, work, page)
        cv.render(W, H, os.path.join(out_dir, f"skin-window-{page}.png"))
    cv = Canvas(work, font)
    W, H = compose_tip(skin, cv)
    cv.render(W, H, os.path.join(out_dir, "tip.png"))


if __name__ == "__main__":
    if len(sys.argv) != 4:
        sys.stderr.write("usage: preview.py WORK_DIR SKIN_DIR OUT_DIR\n")
        sys.exit(2)
    import configparser
    cp = configparser.ConfigParser(interpolation=None)
    cp.optionxform = str
    cp.read(os.path.join(sys.argv[2], "theme.ini"), encoding="utf-8")
    write_all(os.path.abspath(sys.argv[1]), sys.argv[3], dict(cp["colours"]), cp["skin"]["font"])
