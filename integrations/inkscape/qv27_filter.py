#!/usr/bin/env python3
"""Runs one of the QV27 path filters for Inkscape, through qvhost.

Inkscape calls it as `python3 qv27_filter.py --filter=QV27_Angulon --item7=150 ...
--id=path1 --id=path2 FILE`: FILE is Inkscape's copy of the drawing and the ids name the
selected objects. The script runs

    qvhost apply FILTER FILE --select IDS --seed N [--preset TEXT] [--press Tumble ...]
                 [--page N --set ID=VALUE --check ID=0|1 --choose ID=INDEX ...] -o OUT

and writes OUT to standard output, which Inkscape takes as the new drawing. Only the values
that differ from the dialog's defaults are passed, in the order the dialog reads its items
back (each --page before the first item of its page): first the check boxes and popups,
then the number fields, since the choices dim fields and may fill them (a popup that picks
one of several sets of values shows that set). The parameters, their defaults and
pages come from the filter's .inx file beside this script (integrations/inkscape/
generate.py writes them). qvhost's error becomes Inkscape's error message: it goes to
standard error and the script ends with a non-zero status.

qvhost is found through the QVHOST environment variable, else the path in the file
`qvhost-path` beside this script (scripts/install-inkscape-extension.sh writes it), else
`qvhost` on PATH.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

INKSCAPE_MODULES = "/usr/share/inkscape/extensions"
DEBIAN_PYTHON = "/usr/bin/python3"
try:
    import inkex
except ImportError:
    # Started outside Inkscape, or by another python3 first on PATH (pyenv, say) that lacks
    # inkex or the packages it needs: Inkscape's folder, else Debian's python3, once.
    if INKSCAPE_MODULES not in sys.path:
        sys.path.append(INKSCAPE_MODULES)
    try:
        import inkex
    except ImportError as error:
        if os.environ.get("QV27_DEBIAN_PYTHON") or not os.access(DEBIAN_PYTHON, os.X_OK):
            sys.exit(f"qv27_filter.py: Inkscape's inkex module cannot be loaded ({error}): "
                     "install inkscape, python3-lxml, python3-numpy and python3-cssselect")
        os.environ["QV27_DEBIAN_PYTHON"] = "1"
        os.execv(DEBIAN_PYTHON, [DEBIAN_PYTHON, os.path.abspath(__file__), *sys.argv[1:]])
from inkex.base import InkscapeExtension

HERE = os.path.dirname(os.path.abspath(__file__))
NS = "{http://www.inkscape.org/namespace/inkscape/extension}"


class Parameter:
    """One dialog item's parameter as the .inx declares it."""

    def __init__(self, element, page):
        self.name = element.get("name")
        self.item = int(self.name[len("item"):])
        self.type = element.get("type")
        self.page = page
        if self.type == "optiongroup":
            options = element.findall(f"{NS}option")
            self.default = options[0].get("value") if options else ""
        else:
            self.default = (element.text or "").strip()
        self.precision = int(element.get("precision", "3"))

    def argument_type(self):
        return {"float": float, "int": int, "bool": inkex.Boolean}.get(self.type, str)

    def default_value(self):
        return self.argument_type()(self.default)

    def changed(self, value):
        if self.type == "float":
            return abs(value - float(self.default)) > 0.5 * 10 ** -self.precision
        if self.type == "optiongroup":
            return value not in (self.default, "default")
        return value != self.default_value()

    def action(self, value):
        """The qvhost dialog action that gives the item `value`."""
        if self.type == "float":
            return ["--set", f"{self.item}={value:.{self.precision}f}"]
        if self.type == "int":
            return ["--set", f"{self.item}={value}"]
        if self.type == "bool":
            return ["--check", f"{self.item}={1 if value else 0}"]
        return ["--choose", f"{self.item}={value}"]


def read_inx(path):
    """The item parameters of an .inx file, in file order, with their page numbers."""
    try:
        root = ET.parse(path).getroot()
    except (OSError, ET.ParseError) as error:
        raise inkex.AbortExtension(f"cannot read the extension's description {path}: {error}")
    params = []

    def walk(element, page):
        for child in element:
            if child.tag == f"{NS}page":
                walk(child, int(child.get("name", "page0")[len("page"):]))
            elif child.tag == f"{NS}param":
                if child.get("type") == "notebook":
                    walk(child, page)
                elif (child.get("name") or "").startswith("item"):
                    params.append(Parameter(child, page))

    walk(root, None)
    return params


def find_qvhost():
    candidates = [os.environ.get("QVHOST")]
    try:
        with open(os.path.join(HERE, "qvhost-path"), encoding="utf-8") as f:
            candidates.append(f.read().strip())
    except OSError:
        pass
    candidates.append(shutil.which("qvhost"))
    for candidate in candidates:
        if candidate and os.access(candidate, os.X_OK) and not os.path.isdir(candidate):
            return candidate
    raise inkex.AbortExtension(
        "qvhost was not found: run scripts/install-inkscape-extension.sh from the QV27 "
        "repository (after building it), or set QVHOST to the built qvhost")


class QvFilter(InkscapeExtension):
    """Runs a QV27 path filter on the drawing through qvhost."""

    def __init__(self):
        super().__init__()
        pars = self.arg_parser
        pars.add_argument("--id", action="append", dest="ids", default=[])
        pars.add_argument("--selected-nodes", action="append", dest="selected_nodes", default=[])
        pars.add_argument("--filter", required=True)
        pars.add_argument("--readback", default="")
        pars.add_argument("--tab", default="")
        pars.add_argument("--preset", default="-")
        pars.add_argument("--tumble", type=int, default=0)
        pars.add_argument("--seed", type=int, default=1)
        self.params = []
        self.result = b""

    def parse_arguments(self, args):
        # The filter's parameters are declared by its .inx: read it before the rest.
        early = argparse.ArgumentParser(add_help=False)
        early.add_argument("--filter", default="")
        known, _ = early.parse_known_args(args)
        name = os.path.basename(known.filter)
        if not name:
            raise inkex.AbortExtension("--filter: name the filter (QV27_Angulon, ...)")
        self.params = read_inx(os.path.join(HERE, name.lower() + ".inx"))
        for p in self.params:
            self.arg_parser.add_argument(f"--{p.name}", type=p.argument_type(),
                                         default=p.default_value())
        super().parse_arguments(args)

    def load(self, stream):
        return None  # qvhost reads the file itself

    def actions(self):
        """The dialog actions for the values given, in the dialog's read-back order."""
        options = self.options
        out = []
        if options.preset != "-":
            out += ["--preset", options.preset]
        out += ["--press", "Tumble"] * max(options.tumble, 0)
        order = [int(i) for i in options.readback.split(",") if i.strip()]
        by_item = {p.item: p for p in self.params}
        ordered = [by_item[i] for i in order if i in by_item]
        ordered += [p for p in self.params if p not in ordered]
        ordered.sort(key=lambda p: p.type in ("float", "int"))  # stable: choices first
        page = None
        for p in ordered:
            value = getattr(options, p.name)
            if not p.changed(value):
                continue
            if p.page is not None and p.page != page:
                out += ["--page", str(p.page)]
                page = p.page
            out += p.action(value)
        return out

    def effect(self):
        qvhost = find_qvhost()
        scratch = tempfile.mkdtemp(prefix="qv27-inkscape-")
        try:
            output = os.path.join(scratch, "out.svg")
            command = [qvhost, "apply", self.options.filter, self.options.input_file,
                       "--seed", str(self.options.seed)]
            if self.options.ids:
                command += ["--select", ",".join(self.options.ids)]
            command += self.actions() + ["-o", output]
            run = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True)
            if run.returncode != 0 or not os.path.isfile(output):
                message = run.stderr.decode("utf-8", "replace").strip()
                raise inkex.AbortExtension(message or f"qvhost ended with status {run.returncode}")
            with open(output, "rb") as f:
                self.result = f.read()
        finally:
            shutil.rmtree(scratch, ignore_errors=True)

    def save(self, stream):
        stream.write(self.result)


if __name__ == "__main__":
    QvFilter().run()
