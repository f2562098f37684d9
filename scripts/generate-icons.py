#!/usr/bin/python3
"""Writes the SVG icons of the theme module from the Material Icons font (Apache-2.0).

Needs Debian's fonts-material-design-icons-iconfont and python3-fonttools. Each icon is one
glyph of the font, written as a single path in a 24 px square with the view box
"0 -960 960 960" and a light grey fill; the file names are the ones the icon table expects.
Run it again after changing the table below; the output is committed.
"""
import os
import sys

from fontTools.pens.svgPathPen import SVGPathPen
from fontTools.pens.transformPen import TransformPen
from fontTools.ttLib import TTFont

FONT = "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"
NAMES = "/usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss"
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "qml", "imports", "utils", "assets", "icons")

# file name (without .svg) -> (glyph name in the font, mirrored horizontally)
ICONS = {
    "home": ("home", False),
    "settings": ("settings", False),
    "dashboard": ("dashboard", False),
    "dashboard_add": ("dashboard_customize", False),
    "dashboard_edit": ("edit_note", False),
    "arrow_drop_up": ("arrow_drop_up", False),
    "arrow_drop_down": ("arrow_drop_down", False),
    "arrow_left": ("arrow_left", False),
    "arrow_right": ("arrow_right", False),
    "arrow_down": ("arrow_downward", False),
    "arrow_up": ("arrow_upward", False),
    "chevron_left": ("chevron_left", False),
    "chevron_right": ("chevron_right", False),
    "left_panel_open": ("menu_open", True),
    "left_panel_close": ("menu_open", False),
    "right_panel_open": ("menu_open", False),
    "right_panel_close": ("menu_open", True),
    "user": ("person", False),
    "user_settings": ("manage_accounts", False),
    "edit": ("edit", False),
    "signal": ("sensors", False),
    "plus": ("add", False),
    "minus": ("remove", False),
    "circle": ("circle", False),
    "check_circle": ("check_circle", False),
    "warning": ("warning", False),
    "error": ("error", False),
    "info": ("info", False),
    "crosshair": ("gps_fixed", False),
    "grid_off": ("grid_off", False),
    "grid_on": ("grid_on", False),
    "pause": ("pause", False),
    "resume": ("play_circle", False),
    "zoom_reset": ("zoom_out_map", False),
    "question_exchange": ("live_help", False),
    "interpolate_off": ("linear_scale", False),
    "trending_up": ("trending_up", False),
    "save": ("save", False),
    "cancel_circle": ("cancel", False),
    "delete": ("delete", False),
    "check": ("check", False),
    "close": ("close", False),
    "line_axis": ("line_axis", False),
    "replay": ("replay", False),
    "scatter_plot": ("scatter_plot", False),
    "play": ("play_arrow", False),
    "stop": ("crop_square", False),
    "stop_filled": ("stop", False),
    "record": ("fiber_manual_record", False),
    "folder": ("folder", False),
    "list": ("list", False),
}


def codepoints():
    table = {}
    with open(NAMES, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith('"') and '":' in line:
                name, value = line.split('":', 1)
                table[name.strip('"')] = int(value.strip().rstrip(","), 16)
    return table


def main():
    font = TTFont(FONT)
    units = font["head"].unitsPerEm
    cmap = font.getBestCmap()
    glyphs = font.getGlyphSet()
    points = codepoints()
    scale = 960.0 / units
    os.makedirs(OUT, exist_ok=True)
    for file_name, (glyph, mirrored) in sorted(ICONS.items()):
        if glyph not in points or points[glyph] not in cmap:
            sys.exit("generate-icons: no glyph named %s" % glyph)
        pen = SVGPathPen(glyphs, ntos=lambda v: ("%.1f" % v).rstrip("0").rstrip("."))
        # Font units grow upwards from the baseline; the view box grows downwards from -960.
        xx = -scale if mirrored else scale
        dx = 960.0 if mirrored else 0.0
        glyphs[cmap[points[glyph]]].draw(TransformPen(pen, (xx, 0, 0, -scale, dx, 0)))
        svg = ('<svg xmlns="http://www.w3.org/2000/svg" height="24px" viewBox="0 -960 960 960" '
               'width="24px" fill="#e3e3e3"><path d="%s"/></svg>\n' % pen.getCommands())
        with open(os.path.join(OUT, file_name + ".svg"), "w", encoding="utf-8") as out:
            out.write(svg)
    print("generate-icons: wrote %d icons to %s" % (len(ICONS), os.path.normpath(OUT)))


if __name__ == "__main__":
    main()
