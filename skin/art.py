"""The images of a LoxanRadio skin, drawn as SVG from a palette and the glyphs in skin/icons/.

Every image is described here once, at its exact pixel size; a skin's theme.ini only chooses the
colours. tools/skinbuild/build_skin.py renders each SVG to PNG with rsvg-convert. Strips of states
are laid side by side (normal, hot, pressed, disabled; checkable buttons add the same four checked).
Shapes sit on whole or half pixels so that 1-pixel lines stay crisp at 96 DPI; a scale factor
renders the same drawings at 2x for high-DPI screens.
"""

import os
import re

ICON_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "icons")
CJK_FONT = "WenQuanYi Micro Hei"
_icon_cache = {}


def _icon_body(name):
    if name not in _icon_cache:
        with open(os.path.join(ICON_DIR, name + ".svg"), encoding="utf-8") as f:
            text = f.read()
        m = re.search(r"<svg[^>]*>(.*)</svg>", text, re.S)
        _icon_cache[name] = m.group(1).strip()
    return _icon_cache[name]


def icon(name, x, y, size, colour, opacity=1.0, weight=1.8):
    """The glyph `name` (drawn on a 20 x 20 grid) scaled into a size x size box at (x, y)."""
    s = size / 20.0
    return (f'<g transform="translate({x},{y}) scale({s:.4f})" color="{colour}" opacity="{opacity}" '
            f'fill="none" stroke="currentColor" stroke-width="{weight}" stroke-linecap="round" '
            f'stroke-linejoin="round">{_icon_body(name)}</g>')


def svg(w, h, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
            f'viewBox="0 0 {w} {h}">{body}</svg>')


def rrect(x, y, w, h, r, fill="none", stroke=None, sw=1.0, opacity=1.0):
    """A rounded rectangle; with a stroke the outline is moved half a pixel in to stay crisp."""
    if stroke:
        return (f'<rect x="{x + sw / 2}" y="{y + sw / 2}" width="{w - sw}" height="{h - sw}" rx="{r}" '
                f'fill="{fill}" stroke="{stroke}" stroke-width="{sw}" opacity="{opacity}"/>')
    return f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{r}" fill="{fill}" opacity="{opacity}"/>'


def text(x, y, s, size, colour, anchor="middle", weight="normal", family=CJK_FONT):
    return (f'<text x="{x}" y="{y}" font-family="{family}" font-size="{size}" font-weight="{weight}" '
            f'fill="{colour}" text-anchor="{anchor}" dominant-baseline="central">{s}</text>')


def strip(fw, fh, frames):
    """Frames side by side: frame i is drawn in its own fw x fh box."""
    body = "".join(f'<g transform="translate({i * fw},0)">{f}</g>' for i, f in enumerate(frames))
    return (fw * len(frames), fh, body)


STATES = ("n", "h", "p", "d")


# ---- buttons ---------------------------------------------------------------------------------

def tool_button(p, glyph, size=28, glyph_size=18, danger=False):
    """Flat icon button: hover and press show a rounded plate behind the glyph."""
    frames = []
    o = (size - glyph_size) / 2
    for st in STATES:
        plate = ""
        colour = p["text"]
        if st == "n":
            colour = p["text_dim"]
        elif st == "h":
            plate = rrect(1, 1, size - 2, size - 2, 5, fill=p["danger"] if danger else p["hover"])
            colour = p["accent_fg"] if danger else p["text"]
        elif st == "p":
            plate = rrect(1, 1, size - 2, size - 2, 5, fill=p["danger_dark"] if danger else p["pressed"])
            colour = p["accent_fg"] if danger else p["text"]
        else:
            colour = p["disabled"]
        shift = 0.5 if st == "p" else 0
        frames.append(plate + icon(glyph, o + shift, o + shift, glyph_size, colour))
    return strip(size, size, frames)


def round_button(p, glyph, size=36, glyph_size=18):
    """Transport button: a white disc with a fine ring; hover rings it with the accent."""
    frames = []
    c = size / 2
    for st in STATES:
        ring = {"n": p["surface_border"], "h": p["accent"], "p": p["accent_dark"], "d": p["surface_border"]}[st]
        fill = {"n": p["surface"], "h": p["surface"], "p": p["pressed"], "d": p["surface"]}[st]
        colour = {"n": p["text"], "h": p["accent"], "p": p["accent_dark"], "d": p["disabled"]}[st]
        body = (f'<circle cx="{c}" cy="{c}" r="{c - 1.5}" fill="{fill}" stroke="{ring}" stroke-width="1"/>'
                + icon(glyph, c - glyph_size / 2 + 0.5, c - glyph_size / 2, glyph_size, colour))
        frames.append(body)
    return strip(size, size, frames)


def play_button(p, size=44):
    """The big accent disc: play glyph, and the pause glyph in the checked (playing) frames."""
    frames = []
    c = size / 2
    for glyph in ("play", "pause"):
        for st in STATES:
            fill = {"n": p["accent"], "h": p["accent_hot"], "p": p["accent_dark"], "d": p["disabled"]}[st]
            halo = (f'<circle cx="{c}" cy="{c}" r="{c - 0.5}" fill="{p["accent"]}" opacity="0.22"/>'
                    if st == "h" else "")
            nudge = 1 if glyph == "play" else 0
            frames.append(halo + f'<circle cx="{c}" cy="{c}" r="{c - 3}" fill="{fill}"/>'
                          + icon(glyph, c - 10 + nudge, c - 10, 20, p["accent_fg"]))
    return strip(size, size, frames)


def record_button(p, size=32):
    """Record: a red dot on a disc; checked (recording): a red disc with the stop square."""
    frames = []
    c = size / 2
    for checked in (False, True):
        for st in STATES:
            red = {"n": p["record"], "h": p["record_hot"], "p": p["record_dark"], "d": p["disabled"]}[st]
            if not checked:
                ring = p["accent"] if st == "h" else p["surface_border"]
                body = (f'<circle cx="{c}" cy="{c}" r="{c - 1.5}" fill="{p["surface"] if st != "p" else p["pressed"]}" '
                        f'stroke="{ring}" stroke-width="1"/>' + icon("record", c - 9, c - 9, 18, red))
            else:
                body = (f'<circle cx="{c}" cy="{c}" r="{c - 1.5}" fill="{red}"/>'
                        + f'<rect x="{c - 4.5}" y="{c - 4.5}" width="9" height="9" rx="1.5" fill="{p["accent_fg"]}"/>')
            frames.append(body)
    return strip(size, size, frames)


def mute_button(p, size=20):
    frames = []
    for glyph in ("speaker", "mute"):
        for st in STATES:
            colour = {"n": p["display_fg"], "h": p["led_on"], "p": p["display_dim"], "d": p["display_dim"]}[st]
            if glyph == "mute" and st in ("n", "h"):
                colour = p["record_hot"] if st == "h" else p["record"]
            frames.append(icon(glyph, 1, 1, 18, colour))
    return strip(size, size, frames)


def logo_button(p, size=28):
    frames = []
    for st in STATES:
        fill = {"n": p["accent"], "h": p["accent_hot"], "p": p["accent_dark"], "d": p["disabled"]}[st]
        frames.append(rrect(1, 1, size - 2, size - 2, 7, fill=fill) + icon("logo", 5, 5, 18, p["accent_fg"]))
    return strip(size, size, frames)


def tab_button(p, glyph, label, w=100, h=30):
    """A tab of the segmented bar; the pressed frame is the active tab (a white plate, accent glyph)."""
    frames = []
    for st in STATES:
        plate = ""
        colour, tcol, weight = p["text_dim"], p["text_dim"], "normal"
        if st == "h":
            plate = rrect(1, 1, w - 2, h - 2, 6, fill=p["hover"])
            colour, tcol = p["text"], p["text"]
        elif st == "p":
            plate = (rrect(1, 1, w - 2, h - 2, 6, fill=p["surface"], stroke=p["surface_border"])
                     + f'<rect x="{w / 2 - 14}" y="{h - 3}" width="28" height="2" rx="1" fill="{p["accent"]}"/>')
            colour, tcol, weight = p["accent"], p["text"], "bold"
        elif st == "d":
            colour, tcol = p["disabled"], p["disabled"]
        tw = 13 * len(label)
        x0 = (w - (16 + 5 + tw)) / 2
        frames.append(plate + icon(glyph, round(x0), 7, 16, colour)
                      + text(round(x0) + 21, h / 2, label, 13, tcol, anchor="start", weight=weight))
    return strip(w, h, frames)


def text_button(p, w=60, h=24):
    """Background of a button whose caption the program draws (the skin window's page buttons)."""
    frames = []
    for st in STATES:
        if st == "n":
            frames.append(rrect(0, 0, w, h, 5, fill=p["surface"], stroke=p["surface_border"]))
        elif st == "h":
            frames.append(rrect(0, 0, w, h, 5, fill=p["hover"], stroke=p["accent"]))
        elif st == "p":
            frames.append(rrect(0, 0, w, h, 5, fill=p["accent_soft"], stroke=p["accent"])
                          + f'<rect x="{w / 2 - 10}" y="{h - 3}" width="20" height="2" rx="1" fill="{p["accent"]}"/>')
        else:
            frames.append(rrect(0, 0, w, h, 5, fill=p["win_bg"], stroke=p["surface_border"]))
    return strip(w, h, frames)


def swatch_button(p, colour, size=26, glyph=None):
    frames = []
    c = size / 2
    for st in STATES:
        ring = {"n": "", "h": p["text_dim"], "p": p["text"], "d": ""}[st]
        body = ""
        if ring:
            body += f'<circle cx="{c}" cy="{c}" r="{c - 1}" fill="none" stroke="{ring}" stroke-width="1.5"/>'
        op = 0.4 if st == "d" else 1
        if glyph:
            body += (f'<circle cx="{c}" cy="{c}" r="{c - 4}" fill="{p["surface"]}" stroke="{p["surface_border"]}" '
                     f'opacity="{op}"/>' + icon(glyph, c - 8, c - 8, 16, p["text_dim"], op, 1.6))
        else:
            body += f'<circle cx="{c}" cy="{c}" r="{c - 4}" fill="{colour}" opacity="{op}"/>'
        frames.append(body)
    return strip(size, size, frames)


def check_box(p, size=16):
    frames = []
    for checked in (False, True):
        for st in STATES:
            border = {"n": p["text_dim"], "h": p["accent"], "p": p["accent_dark"], "d": p["disabled"]}[st]
            if checked:
                fill = {"n": p["accent"], "h": p["accent_hot"], "p": p["accent_dark"], "d": p["disabled"]}[st]
                frames.append(rrect(1, 1, size - 2, size - 2, 3, fill=fill)
                              + icon("check", 1, 1, size - 2, p["accent_fg"], weight=2.4))
            else:
                frames.append(rrect(1, 1, size - 2, size - 2, 3, fill=p["surface"], stroke=border))
    return strip(size, size, frames)


# ---- slide bars, scroll bars -----------------------------------------------------------------

def track(w, h, bar, fill, border=None):
    y = (h - bar) / 2
    return (w, h, rrect(0, y, w, bar, bar / 2, fill=fill, stroke=border))


def gradient_track(w, h, stops, border):
    grad = "".join(f'<stop offset="{o}" stop-color="{c}"/>' for o, c in stops)
    y = (h - 8) / 2
    return (w, h, f'<defs><linearGradient id="g" x1="0" x2="1" y1="0" y2="0">{grad}</linearGradient></defs>'
            + rrect(0, y, w, 8, 4, fill="url(#g)") + rrect(0, y, w, 8, 4, stroke=border))


def thumb(p, size=12, on_display=False):
    frames = []
    c = size / 2
    for st in STATES:
        if on_display:
            fill = {"n": p["display_fg"], "h": p["led_on"], "p": p["led_on"], "d": p["display_dim"]}[st]
            frames.append(f'<circle cx="{c}" cy="{c}" r="{c - 1.5}" fill="{fill}"/>')
        else:
            ring = {"n": p["accent"], "h": p["accent_hot"], "p": p["accent_dark"], "d": p["disabled"]}[st]
            frames.append(f'<circle cx="{c}" cy="{c}" r="{c - 1.5}" fill="{p["surface"]}" stroke="{ring}" '
                          f'stroke-width="{2.5 if st == "p" else 2}"/>')
    return strip(size, size, frames)


def scroll_thumb(p, w=16, h=32):
    frames = []
    for st in STATES:
        fill = {"n": p["scroll"], "h": p["text_dim"], "p": p["text"], "d": p["surface_border"]}[st]
        frames.append(rrect(5, 2, w - 10, h - 4, (w - 10) / 2, fill=fill))
    return strip(w, h, frames)


def scroll_buttons(p, size=16):
    frames = []
    for glyph in ("chevron_up", "chevron_down"):
        for st in STATES:
            colour = {"n": p["scroll"], "h": p["text_dim"], "p": p["text"], "d": p["surface_border"]}[st]
            frames.append(icon(glyph, 2, 2, size - 4, colour, weight=2.4))
    return strip(size, size, frames)


# ---- display ----------------------------------------------------------------------------------

# Seven segments on a 12 x 22 cell: a top, b top-right, c bottom-right, d bottom, e bottom-left,
# f top-left, g middle.
_SEG = {
    "a": "M2.8 1.2h6.4l-1.6 2H4.4z", "b": "M10.8 2.6l-2 1.7v5.3l1 1 1-1z",
    "c": "M10.8 19.4l-2-1.7v-5.3l1-1 1 1z", "d": "M2.8 20.8h6.4l-1.6-2H4.4z",
    "e": "M1.2 19.4l2-1.7v-5.3l-1-1-1 1z", "f": "M1.2 2.6l2 1.7v5.3l-1 1-1-1z",
    "g": "M2.6 11l1-1h4.8l1 1-1 1H3.6z",
}
_DIGITS = ["abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg"]


def led_strip(p, cw=12, ch=22):
    """Glyphs 0-9, colon, minus: lit segments in led_on over faint unlit ones."""
    frames = []
    for i in range(12):
        body = ""
        if i < 10:
            lit = _DIGITS[i]
            for s, d in _SEG.items():
                on = s in lit
                body += f'<path d="{d}" fill="{p["led_on"] if on else p["led_off"]}"/>'
        elif i == 10:
            body = (f'<rect x="5" y="6" width="2" height="2" rx="0.5" fill="{p["led_on"]}"/>'
                    f'<rect x="5" y="14" width="2" height="2" rx="0.5" fill="{p["led_on"]}"/>')
        else:
            body = f'<path d="{_SEG["g"]}" fill="{p["led_on"]}"/>'
        frames.append(body)
    return strip(cw, ch, frames)


def display_panel(p, size=40):
    return (size, size, rrect(0, 0, size, size, 7, fill=p["display_bg"])
            + rrect(0, 0, size, size, 7, stroke=p["display_border"])
            + f'<rect x="7" y="1" width="{size - 14}" height="1" fill="{p["display_hi"]}"/>')


def rec_badge(p, w=34, h=14):
    return (w, h, rrect(0, 0, w, h, 3, fill=p["record"])
            + f'<circle cx="7" cy="7" r="2.5" fill="{p["accent_fg"]}"/>'
            + text(21, 7.5, "REC", 8, p["accent_fg"], weight="bold"))


# ---- trees ------------------------------------------------------------------------------------

def speed_icons(p, size=16):
    """Six speed marks, told apart by shape: 0 never measured (empty bars), 1 unreachable (a cross),
    2-5 one to four lit bars (slowest to fastest)."""
    frames = []
    xs, hs = (2, 6, 10, 14), (4, 7, 10, 13)
    lit_colours = {2: p["speed_slow"], 3: p["speed_mid"], 4: p["speed_good"], 5: p["speed_best"]}
    for i in range(6):
        body = ""
        for k in range(4):
            lit = i >= 2 and k <= i - 2
            colour = lit_colours[i] if lit else p["speed_off"]
            body += f'<rect x="{xs[k] - 1}" y="{15 - hs[k]}" width="3" height="{hs[k]}" rx="0.5" fill="{colour}"/>'
        if i == 1:
            body = (''.join(f'<rect x="{xs[k] - 1}" y="{15 - hs[k]}" width="3" height="{hs[k]}" rx="0.5" '
                            f'fill="{p["speed_off"]}" opacity="0.5"/>' for k in range(4))
                    + f'<path d="M1.5 1.5l5 5m0-5l-5 5" stroke="{p["speed_fail"]}" stroke-width="2" '
                      f'stroke-linecap="square"/>')
        frames.append(body)
    return strip(size, size, frames)


def row_image(fill, w=40, h=20, bar=None, extra=""):
    body = f'<rect x="0" y="0" width="{w}" height="{h}" rx="3" fill="{fill}"/>'
    if bar:
        body += f'<rect x="0" y="2" width="3" height="{h - 4}" rx="1.5" fill="{bar}"/>'
    return (w, h, body + extra)


def cur_play_row(p, w=40, h=20):
    """Playing row: an accent bar at the left, a tinted row, a small equaliser at the right edge."""
    eq = "".join(f'<rect x="{28 + k * 3}" y="{h / 2 + 4 - hh}" width="2" height="{hh}" fill="{p["accent"]}"/>'
                 for k, hh in enumerate((5, 9, 6)))
    return row_image(p["playing_bg"], w, h, bar=p["accent"], extra=eq)


def expand_buttons(p, size=16):
    """Plus (collapsed) and minus (expanded) boxes centred on the cell, opaque so that the tree's
    connector lines end at their edge."""
    box = (f'<rect x="4.5" y="4.5" width="8" height="8" rx="1.5" fill="{p["surface"]}" '
           f'stroke="{p["text_dim"]}" stroke-width="1"/>')
    minus = f'<rect x="6" y="8" width="5" height="1" fill="{p["text"]}"/>'
    plus = minus + f'<rect x="8" y="6" width="1" height="5" fill="{p["text"]}"/>'
    return strip(size, size, [box + plus, box + minus])


def head_items(p, w=40, h=20):
    frames = []
    for st in STATES:
        fill = {"n": p["head_bg"], "h": p["hover"], "p": p["pressed"], "d": p["head_bg"]}[st]
        frames.append(f'<rect width="{w}" height="{h}" fill="{fill}"/>'
                      f'<rect y="{h - 1}" width="{w}" height="1" fill="{p["surface_border"]}"/>'
                      f'<rect x="{w - 1}" y="5" width="1" height="{h - 10}" fill="{p["surface_border"]}"/>')
    return strip(w, h, frames)


# ---- menus and popups ---------------------------------------------------------------------------

def menu_background(p, w=60, h=40, side=26):
    return (w, h, rrect(0, 0, w, h, 5, fill=p["menu_bg"])
            + f'<rect x="1" y="1" width="{side - 1}" height="{h - 2}" rx="4" fill="{p["menu_side"]}"/>'
            + f'<rect x="4" y="1" width="{side - 4}" height="{h - 2}" fill="{p["menu_side"]}"/>'
            + rrect(0, 0, w, h, 5, stroke=p["menu_border"]))


def menu_checks(p, size=16):
    empty = ""
    mark = icon("check", 1, 1, 14, p["accent"], weight=2.4)
    return strip(size, size, [empty] * 4 + [mark] * 4)


def popup_background(p, w=60, h=60, title_h=30):
    return (w, h, rrect(0, 0, w, h, 7, fill=p["surface"])
            + f'<rect x="1" y="1" width="{w - 2}" height="{title_h - 1}" rx="6" fill="{p["win_bg"]}"/>'
            + f'<rect x="1" y="8" width="{w - 2}" height="{title_h - 8}" fill="{p["win_bg"]}"/>'
            + f'<rect x="1" y="{title_h}" width="{w - 2}" height="1" fill="{p["surface_border"]}"/>'
            + rrect(0, 0, w, h, 7, stroke=p["win_border"]))


def window_background(p, w=48, h=48):
    return (w, h, rrect(0, 0, w, h, 8, fill=p["win_bg"]) + rrect(0, 0, w, h, 8, stroke=p["win_border"]))


def tip_background(p, w=60, h=60, title_h=24):
    return (w, h, rrect(0, 0, w, h, 7, fill=p["surface"])
            + f'<rect x="1" y="1" width="{w - 2}" height="{title_h}" rx="6" fill="{p["accent"]}"/>'
            + f'<rect x="1" y="8" width="{w - 2}" height="{title_h - 7}" fill="{p["accent"]}"/>'
            + rrect(0, 0, w, h, 7, stroke=p["win_border"]))


def plain_background(fill, border, w=20, h=20, r=4):
    return (w, h, rrect(0, 0, w, h, r, fill=fill) + rrect(0, 0, w, h, r, stroke=border))


def image_view_items(p, w=60, h=60):
    frames = []
    for st in STATES:
        stroke = {"n": p["surface_border"], "h": p["accent_hot"], "p": p["accent"], "d": p["surface_border"]}[st]
        fill = {"n": p["surface"], "h": p["hover"], "p": p["accent_soft"], "d": p["win_bg"]}[st]
        frames.append(rrect(0, 0, w, h, 6, fill=fill) + rrect(0, 0, w, h, 6, stroke=stroke,
                                                               sw=2 if st == "p" else 1))
    return strip(w, h, frames)


def splitter_bar(p, w=6, h=40):
    return (w, h, f'<rect x="{w / 2 - 0.5}" y="4" width="1" height="{h - 8}" fill="{p["surface_border"]}"/>')


def splitter_buttons(p, w=8, h=24):
    frames = []
    for st in STATES:
        colour = {"n": p["text_dim"], "h": p["accent"], "p": p["accent_dark"], "d": p["disabled"]}[st]
        plate = rrect(0, 0, w, h, 3, fill=p["hover"]) if st in ("h", "p") else ""
        frames.append(plate + icon("chevron_left", 0, (h - w) / 2, w, colour, weight=3))
    return strip(w, h, frames)


def images(p, presets):
    """Every image of a skin: file name -> (width, height, SVG body)."""
    out = {
        # main window
        "window_bk.png": window_background(p),
        "logo_btn.png": logo_button(p),
        "skin_btn.png": tool_button(p, "skin", 24, 16),
        "min_btn.png": tool_button(p, "minimize", 24, 16),
        "close_btn.png": tool_button(p, "close", 24, 16, danger=True),
        "play_btn.png": play_button(p),
        "pre_btn.png": round_button(p, "prev"),
        "next_btn.png": round_button(p, "next"),
        "record_btn.png": record_button(p),
        "progress_track.png": track(20, 12, 4, p["track"]),
        "progress_thumb.png": thumb(p),
        "tab_radio.png": tab_button(p, "radio", "电台"),
        "tab_fav.png": tab_button(p, "heart", "我的最爱"),
        "tab_local.png": tab_button(p, "music", "本地音乐"),
        "stop_test_btn.png": tool_button(p, "close", 20, 14),
        # display
        "display_bk.png": display_panel(p),
        "led_digits.png": led_strip(p),
        "play_pic.png": (20, 20, icon("play", 0, 0, 20, p["led_on"])),
        "pause_pic.png": (20, 20, icon("pause", 0, 0, 20, p["led_on"])),
        "record_pic.png": rec_badge(p),
        "mute_btn.png": mute_button(p),
        "volume_track.png": track(20, 12, 4, p["display_track"]),
        "volume_thumb.png": thumb(p, 12, on_display=True),
        "spectrum_bk.png": (8, 8, f'<rect width="8" height="8" fill="{p["display_bg"]}"/>'),
        # frames and trees
        "btn_add.png": tool_button(p, "add"),
        "btn_edit.png": tool_button(p, "edit"),
        "btn_find.png": tool_button(p, "find"),
        "btn_test.png": tool_button(p, "test"),
        "btn_trash.png": tool_button(p, "trash"),
        "btn_addfile.png": tool_button(p, "addfile"),
        "btn_addgroup.png": tool_button(p, "addgroup"),
        "bottom_line.png": (8, 1, f'<rect width="8" height="1" fill="{p["surface_border"]}"/>'),
        "speed.png": speed_icons(p),
        "cur_play.png": cur_play_row(p),
        "listbk.png": row_image(p["stripe"]),
        "row_hot.png": row_image(p["hover"]),
        "row_sel.png": row_image(p["accent_soft"]),
        "tree_btn.png": expand_buttons(p),
        "head_item.png": head_items(p),
        "head_sort.png": strip(10, 10, [icon("chevron_up", 0, 0, 10, p["text_dim"], weight=2.6),
                                        icon("chevron_down", 0, 0, 10, p["text_dim"], weight=2.6)]),
        "sbar_bk.png": (16, 24, f'<rect x="0" y="0" width="16" height="24" fill="{p["surface"]}"/>'),
        "sbar_thumb.png": scroll_thumb(p),
        "sbar_btn.png": scroll_buttons(p),
        "split_bar.png": splitter_bar(p),
        "split_btn.png": splitter_buttons(p),
        # menus, tips, popups
        "menu_bk.png": menu_background(p),
        "menu_check.png": menu_checks(p),
        "menu_sub.png": (10, 10, icon("chevron_right", 0, 0, 10, p["text_dim"], weight=2.6)),
        "popup_bk.png": popup_background(p),
        "tip_bk.png": tip_background(p),
        "tip_plain_bk.png": plain_background(p["surface"], p["win_border"], 40, 40, 7),
        "tooltip_bk.png": plain_background(p["tooltip_bg"], p["tooltip_bg"], 20, 20, 4),
        # skin window
        "text_btn.png": text_button(p),
        "default_color.png": swatch_button(p, None, glyph="reset"),
        "hue_track.png": gradient_track(268, 14, [(i / 6, c) for i, c in enumerate(
            ["#FF0000", "#FFFF00", "#00FF00", "#00FFFF", "#0000FF", "#FF00FF", "#FF0000"])], p["surface_border"]),
        "sat_track.png": gradient_track(268, 14, [(0, "#808080"), (1, p["accent"])], p["surface_border"]),
        "lum_track.png": gradient_track(268, 14, [(0, "#000000"), (0.5, p["accent"]), (1, "#FFFFFF")],
                                        p["surface_border"]),
        "trans_track.png": track(20, 12, 4, p["track"]),
        "slider_thumb.png": thumb(p, 14),
        "check_box.png": check_box(p),
        "imageview_item.png": image_view_items(p),
        "imageview_del.png": strip(14, 14, [icon("close", 1, 1, 12, c, weight=2.6) for c in (
            p["text_dim"], p["danger"], p["danger_dark"], p["disabled"])]),
    }
    for i, colour in enumerate(presets):
        out[f"color_btn{i}.png"] = swatch_button(p, colour)
    return out
