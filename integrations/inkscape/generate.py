#!/usr/bin/env python3
"""Writes one Inkscape extension description (.inx) per filter from the filter's dialog.

    generate.py QVHOST OUT_DIR [FILTER...]

QVHOST is the built qvhost; each FILTER (by default every filter `qvhost list` shows) is
described by `qvhost describe FILTER --json`, and OUT_DIR/<deliverable, lower case>.inx is
written from that description alone, so the extension's parameters follow the dialog's
tables without a hand edit:

- each dialog page is a notebook tab, items shown on every page come after the notebook;
- each item the dialog reads back into its parameters becomes a parameter named
  item<ID>: a number field a float (its limits and precision) or an int (no decimals), a
  check box a bool, a popup an optiongroup with its entries in the plug-in's order (the
  entry index is the value);
- the presets popup becomes `preset`, chosen before anything else; the "Tumble" button a
  count of presses (`tumble`); `seed` seeds the host's random generator;
- the dialog's own "Preview" check box is left out (Inkscape has its live preview), and so
  are value pickers and other buttons, which act on the artwork or the screen.

Hidden parameters tell qv27_filter.py the filter (`filter`) and the read-back order
(`readback`). The output depends on the description only: the same dialog gives the same
bytes.
"""

import json
import os
import subprocess
import sys
import xml.etree.ElementTree as ET

NS = "http://www.inkscape.org/namespace/inkscape/extension"
SCRIPT = "qv27_filter.py"
MENU = "KMT Paths"
# Inkscape's int parameters are 32-bit; a field without a limit gets these.
INT_LIMIT = 2147483647
FLOAT_LIMIT = 1e9


def run(qvhost, *args):
    result = subprocess.run([qvhost, *args], capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"generate.py: qvhost {' '.join(args)} failed:\n{result.stderr}")
    return result.stdout


def filters_of(qvhost):
    """The deliverables `qvhost list` shows (its last column)."""
    lines = run(qvhost, "list").splitlines()[1:]
    return [line.split()[-1] for line in lines if line.split()]


def menu_title(title):
    """The filter's title without the dots that say it opens a dialog."""
    return title.rstrip(".\u2026 ").strip()


def shown_text(text):
    """A text as shown: blanks trimmed and the mnemonic marker '&' dropped."""
    return text.strip().replace("&&", "\0").replace("&", "").replace("\0", "&")


def label_of(item):
    """The item's label, else its own text; a popup without either by its first entry."""
    text = shown_text(item["label"] or item["text"]).rstrip(":").strip()
    if not text and item.get("entries"):
        text = item["entries"][0]["text"].strip()
    return text or f"Item {item['id']}"


def gui_texts(items):
    """Each item's shown label; fields that share a label (a row of two, say) are numbered
    in reading order (top to bottom, left to right)."""
    texts = {item["id"]: label_of(item) for item in items}
    by_text = {}
    for item in items:
        by_text.setdefault(texts[item["id"]], []).append(item)
    for text, group in by_text.items():
        if len(group) > 1:
            group.sort(key=lambda i: (i["bounds"][1], i["bounds"][0]))
            for n, item in enumerate(group, 1):
                texts[item["id"]] = f"{text} {n}"
    return texts


def number(value, precision):
    if precision is not None and precision == 0:
        return str(int(round(value)))
    if precision is None:
        return repr(float(value))
    return f"{value:.{precision}f}"


def unique_texts(texts):
    """Option texts Inkscape can tell apart: a repeated text gets its position added."""
    seen = {}
    out = []
    for i, text in enumerate(texts):
        text = text or f"({i})"
        if text in seen:
            text = f"{text} ({i})"
        seen[text] = True
        out.append(text)
    return out


def add_param(parent, item, gui_text):
    """The parameter of one dialog item; None for items that carry none."""
    name = f"item{item['id']}"
    kind = item["kind"]
    if kind == "number field":
        precision = item.get("precision")
        integer = precision == 0
        limit = INT_LIMIT if integer else FLOAT_LIMIT
        low = item.get("min", -limit)
        high = item.get("max", limit)
        attrs = {"name": name, "type": "int" if integer else "float"}
        if integer:
            attrs.update(min=str(int(max(low, -limit))), max=str(int(min(high, limit))))
        else:
            digits = precision if precision is not None else 3
            attrs.update(precision=str(digits), min=number(low, digits), max=number(high, digits))
        attrs["gui-text"] = gui_text
        param = ET.SubElement(parent, "param", attrs)
        param.text = number(item["default"], 0 if integer else (precision if precision is not None else 3))
        return param
    if kind == "check box":
        param = ET.SubElement(parent, "param", {"name": name, "type": "bool", "gui-text": gui_text})
        param.text = "true" if item["default"] else "false"
        return param
    if kind == "popup":
        param = ET.SubElement(parent, "param", {"name": name, "type": "optiongroup", "appearance": "combo", "gui-text": gui_text})
        entries = item["entries"]
        texts = unique_texts([e["text"] for e in entries])
        default = item.get("default")
        # Inkscape shows an optiongroup's first option at first: when the dialog opens on
        # another entry, a first option names that one and passes nothing.
        if default not in (None, 0):
            option = ET.SubElement(param, "option", {"value": "default"})
            option.text = f"{texts[default]} (as the dialog opens)"
        for entry, text in zip(entries, texts):
            option = ET.SubElement(param, "option", {"value": str(entry["index"])})
            option.text = text
        return param
    return None


def carries_parameter(item, read_back):
    if item["kind"] not in ("number field", "check box", "popup"):
        return False
    if item.get("presets"):
        return False
    if item["kind"] == "check box" and shown_text(item["text"]) == "Preview":
        return False
    if item["kind"] == "popup" and not item["entries"]:
        return False
    # The items the dialog reads back are its parameters (the zoom field, for one, is not).
    return item["id"] in read_back if read_back else True


def inx_of(description):
    plugin = description["plugin"]
    deliverable = plugin["deliverable"]
    items = {item["id"]: item for item in description["items"]}
    read_back = description["readBack"]
    title = menu_title(plugin["title"])

    root = ET.Element("inkscape-extension", {"xmlns": NS})
    ET.SubElement(root, "name").text = title
    short = deliverable.lower().removeprefix("qv27_")
    ET.SubElement(root, "id").text = f"org.kmt.qv27.{short}"

    hidden = {"type": "string", "gui-hidden": "true"}
    ET.SubElement(root, "param", {"name": "filter", **hidden}).text = deliverable
    ET.SubElement(root, "param", {"name": "readback", **hidden}).text = ",".join(
        str(i) for i in read_back)

    presets = next((i for i in description["items"] if i.get("presets")), None)
    if presets:
        param = ET.SubElement(root, "param", {"name": "preset", "type": "optiongroup", "appearance": "combo", "gui-text": "Settings (applied first)"})
        ET.SubElement(param, "option", {"value": "-"}).text = "(none: the values below)"
        for text in unique_texts([e["text"] for e in presets["entries"]]):
            ET.SubElement(param, "option", {"value": text}).text = text

    def add_items(parent, ids):
        chosen = [items[i] for i in ids if i in items and carries_parameter(items[i], read_back)]
        texts = gui_texts(chosen)
        for item in chosen:
            add_param(parent, item, texts[item["id"]])

    pages = description["pages"]
    if pages:
        notebook = ET.SubElement(root, "param", {"name": "tab", "type": "notebook"})
        for page in pages:
            tab = ET.SubElement(notebook, "page", {"name": f"page{page['number']}", "gui-text": shown_text(page["label"]) or f"Page {page['number']}"})
            add_items(tab, page["items"])
        add_items(root, description["everyPage"])
    else:
        add_items(root, [item["id"] for item in description["items"]])

    if any(i["kind"] == "button" and shown_text(i["text"]) == "Tumble" for i in description["items"]):
        param = ET.SubElement(root, "param", {"name": "tumble", "type": "int", "min": "0", "max": "100", "gui-text": "Tumble (presses, after the settings)"})
        param.text = "0"
    param = ET.SubElement(root, "param", {"name": "seed", "type": "int", "min": "0", "max": str(INT_LIMIT), "gui-text": "Seed of the random generator"})
    param.text = "1"

    effect = ET.SubElement(root, "effect", {"needs-live-preview": "true"})
    ET.SubElement(effect, "object-type").text = "all"
    menu = ET.SubElement(effect, "effects-menu")
    ET.SubElement(menu, "submenu", {"name": MENU})
    script = ET.SubElement(root, "script")
    ET.SubElement(script, "command", {"location": "inx", "interpreter": "python"}).text = SCRIPT

    ET.indent(root, space="  ")
    text = ET.tostring(root, encoding="unicode")
    # (No double hyphen may stand in an XML comment: the option is named in words.)
    comment = (f"<!-- Generated by integrations/inkscape/generate.py from the JSON description "
               f"qvhost gives of {deliverable}'s dialog: do not edit by hand. -->\n")
    return '<?xml version="1.0" encoding="UTF-8"?>\n' + comment + text + "\n"


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    qvhost, out_dir = argv[1], argv[2]
    names = argv[3:] or filters_of(qvhost)
    os.makedirs(out_dir, exist_ok=True)
    for name in names:
        description = json.loads(run(qvhost, "describe", name, "--json"))
        path = os.path.join(out_dir, description["plugin"]["deliverable"].lower() + ".inx")
        with open(path, "w", encoding="utf-8", newline="\n") as out:
            out.write(inx_of(description))
        print(path)


if __name__ == "__main__":
    main(sys.argv)
