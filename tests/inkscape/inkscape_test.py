"""The filters in Inkscape, and batches on GNU parallel.

Run by ctest with Debian's /usr/bin/python3 (Inkscape's inkex needs its lxml, numpy and
cssselect); the environment names the built qvhost (QVHOST) and the repository (QV_SOURCE).

- the .inx files are what integrations/inkscape/generate.py makes of the dialogs now, and a
  dialog item added to a description becomes a parameter without a hand edit;
- each filter's extension, run exactly as Inkscape runs it (every parameter of its .inx as
  --name=value, the selected ids, the file), writes what `qvhost apply` writes for the same
  settings and seed; qvhost's errors come back as the extension's error;
- a drawing Inkscape saved keeps every element and attribute through qvhost and through the
  extension (only the path the filter ran on changes);
- one start of Inkscape under xvfb-run loads the installed extensions without a warning;
- a batch spread by GNU parallel over two job slots writes what single applies write.
"""

import copy
import filecmp
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

QVHOST = os.environ["QVHOST"]
SOURCE = os.environ["QV_SOURCE"]
INTEGRATION = os.path.join(SOURCE, "integrations", "inkscape")
SCRIPT = os.path.join(INTEGRATION, "qv27_filter.py")
EXAMPLE = os.path.join(SOURCE, "examples", "shapes.svg")
SAVED_BY_INKSCAPE = os.path.join(SOURCE, "tests", "data", "inkscape", "saved-by-inkscape.svg")
INX_NS = "{http://www.inkscape.org/namespace/inkscape/extension}"
# Inkscape runs a script with its own extension folder on the module path.
INKSCAPE_ENV = dict(os.environ, PYTHONPATH="/usr/share/inkscape/extensions")

sys.path.insert(0, INTEGRATION)
import generate  # noqa: E402  (integrations/inkscape/generate.py)


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, timeout=300, **kwargs)


def qvhost(*args):
    result = run([QVHOST, *args])
    if result.returncode != 0:
        raise AssertionError(f"qvhost {' '.join(args)}: {result.stderr.decode()}")
    return result.stdout


def inx_parameters(deliverable):
    """Every parameter of the filter's .inx with its default, as Inkscape passes them."""
    root = ET.parse(os.path.join(INTEGRATION, deliverable.lower() + ".inx")).getroot()
    params = {}
    for param in root.iter(f"{INX_NS}param"):
        kind = param.get("type")
        if kind == "notebook":
            params[param.get("name")] = param.find(f"{INX_NS}page").get("name")
        elif kind == "optiongroup":
            params[param.get("name")] = param.find(f"{INX_NS}option").get("value")
        else:
            params[param.get("name")] = (param.text or "").strip()
    return params


def inkscape_call(deliverable, values, ids, drawing):
    """The command Inkscape 1.2 runs for the effect: the interpreter, the script, every
    parameter as --name=value, each selected id as --id=, and its copy of the drawing."""
    params = inx_parameters(deliverable)
    unknown = set(values) - set(params)
    if unknown:
        raise AssertionError(f"{deliverable}.inx has no parameter {sorted(unknown)}")
    params.update(values)
    return (["/usr/bin/python3", SCRIPT] + [f"--{k}={v}" for k, v in params.items()] +
            [f"--id={i}" for i in ids] + [drawing])


def element_tree(path):
    """The document as nested (tag, attributes, text, children), comparable with ==."""
    def walk(e):
        return (e.tag, dict(e.attrib), (e.text or "").strip(), (e.tail or "").strip(),
                [walk(c) for c in e])
    return walk(ET.parse(path).getroot())


def namespaces(path):
    return sorted({ns for _, ns in ET.iterparse(path, events=["start-ns"])})


class GeneratedFiles(unittest.TestCase):
    def test_committed_inx_files_are_what_the_dialogs_give_now(self):
        with tempfile.TemporaryDirectory() as out:
            result = run([sys.executable, os.path.join(INTEGRATION, "generate.py"), QVHOST, out])
            self.assertEqual(result.returncode, 0, result.stderr.decode())
            made = sorted(f for f in os.listdir(out) if f.endswith(".inx"))
            committed = sorted(f for f in os.listdir(INTEGRATION) if f.endswith(".inx"))
            self.assertEqual(made, committed)
            self.assertEqual(len(made), 4)
            for name in made:
                with self.subTest(name):
                    self.assertTrue(
                        filecmp.cmp(os.path.join(out, name), os.path.join(INTEGRATION, name),
                                    shallow=False),
                        f"integrations/inkscape/{name} differs from what generate.py makes of "
                        f"the dialog: run integrations/inkscape/generate.py build/qvhost "
                        f"integrations/inkscape")

    def test_an_item_added_to_a_dialog_becomes_a_parameter(self):
        description = json.loads(qvhost("describe", "angulon", "--json"))
        before = generate.inx_of(description)
        added = copy.deepcopy(description)
        page = added["pages"][1]
        field = {"id": 99, "kind": "number field", "text": "", "label": "Wobble (p)",
                 "page": page["number"], "bounds": [10, 10, 60, 24], "visible": False,
                 "enabled": True, "min": -5.0, "max": 5.0, "precision": 1, "default": 0.5}
        box = {"id": 98, "kind": "check box", "text": "Wobble [R]", "label": "", "page": None,
               "bounds": [10, 30, 60, 44], "visible": True, "enabled": True, "default": True}
        # A popup that opens on its second entry: a first option names it and passes nothing.
        popup = {"id": 97, "kind": "popup", "text": "", "label": "Wobble kind", "page": None,
                 "bounds": [10, 50, 60, 64], "visible": True, "enabled": True, "default": 1,
                 "entries": [{"index": 0, "id": 0, "text": "Even", "selected": False},
                             {"index": 1, "id": 1, "text": "Odd", "selected": True}]}
        added["items"] += [field, box, popup]
        page["items"].append(99)
        added["everyPage"] += [98, 97]
        added["readBack"] += [99, 98, 97]
        root = ET.fromstring(generate.inx_of(added))
        tab = root.find(f".//{INX_NS}page[@name='page{page['number']}']")
        param = tab.find(f"{INX_NS}param[@name='item99']")
        self.assertIsNotNone(param)
        self.assertEqual((param.get("type"), param.get("min"), param.get("max"),
                          param.get("precision"), param.get("gui-text"), param.text),
                         ("float", "-5.0", "5.0", "1", "Wobble (p)", "0.5"))
        box_param = root.find(f"{INX_NS}param[@name='item98']")
        self.assertEqual((box_param.get("type"), box_param.text), ("bool", "true"))
        options = root.find(f"{INX_NS}param[@name='item97']").findall(f"{INX_NS}option")
        self.assertEqual([(o.get("value"), o.text) for o in options],
                         [("default", "Odd (as the dialog opens)"), ("0", "Even"), ("1", "Odd")])
        self.assertIn("99,98,97", root.find(f"{INX_NS}param[@name='readback']").text)
        # Nothing else moved.
        self.assertEqual(generate.inx_of(description), before)


class Extension(unittest.TestCase):
    # Each filter with settings on several pages; `actions` is what a person would give
    # qvhost for them: choices first, then the numbers, each --page before its items.
    CASES = [
        ("QV27_Angulon", {"preset": "Inout 1", "item7": "150.00", "item26": "true",
                          "seed": "42"}, ["leaf", "wave"],
         ["--seed", "42", "--preset", "Inout 1", "--page", "3", "--check", "26=1",
          "--page", "1", "--set", "7=150.00"]),
        ("QV27_Angulon", {}, [], ["--seed", "1"]),
        ("QV27_Puffora", {"preset": "Sketch 1", "tumble": "2", "item40": "2", "item4": "80.00",
                          "seed": "7"}, ["leaf", "drop", "ring"],
         ["--seed", "7", "--preset", "Sketch 1", "--press", "Tumble", "--press", "Tumble",
          "--page", "1", "--choose", "40=2", "--set", "4=80.00"]),
        ("QV27_Wedgery", {"item36": "1", "item4": "75.00", "item21": "2"}, ["ring"],
         ["--seed", "1", "--page", "1", "--choose", "36=1", "--set", "4=75.00",
          "--page", "2", "--set", "21=2"]),
        # Unlinking the shift enables the second shift field: the check box goes first.
        ("QV27_Fissura", {"item48": "false", "item5": "33.00", "seed": "5"}, ["wave", "leaf"],
         ["--seed", "5", "--page", "5", "--check", "48=0", "--page", "1", "--set", "5=33.00"]),
    ]

    def test_each_filter_as_inkscape_calls_it_writes_what_apply_writes(self):
        with tempfile.TemporaryDirectory() as tmp:
            for n, (deliverable, values, ids, actions) in enumerate(self.CASES):
                with self.subTest(deliverable=deliverable, values=values):
                    drawing = os.path.join(tmp, f"ink_ext_{n}.svg")  # Inkscape's copy
                    shutil.copy(EXAMPLE, drawing)
                    ext = run(inkscape_call(deliverable, values, ids, drawing),
                              env=dict(INKSCAPE_ENV, QVHOST=QVHOST))
                    self.assertEqual(ext.returncode, 0, ext.stderr.decode())
                    self.assertEqual(ext.stderr, b"")
                    expected = os.path.join(tmp, f"expected_{n}.svg")
                    select = ["--select", ",".join(ids)] if ids else []
                    qvhost("apply", deliverable, drawing, *select, *actions, "-o", expected)
                    with open(expected, "rb") as f:
                        self.assertEqual(ext.stdout, f.read())
                    with open(EXAMPLE, "rb") as a, open(drawing, "rb") as b:
                        self.assertEqual(a.read(), b.read(), "the input was changed")

    def test_qvhost_errors_become_the_extensions_error(self):
        cases = [
            ({}, ["no-such-id"], "no-such-id"),
            ({"item5": "40.00"}, ["wave"], "disabled"),  # the shift fields are linked
        ]
        with tempfile.TemporaryDirectory() as tmp:
            drawing = os.path.join(tmp, "in.svg")
            shutil.copy(EXAMPLE, drawing)
            for values, ids, words in cases:
                with self.subTest(values=values, ids=ids):
                    ext = run(inkscape_call("QV27_Fissura", values, ids, drawing),
                              env=dict(INKSCAPE_ENV, QVHOST=QVHOST))
                    self.assertNotEqual(ext.returncode, 0)
                    self.assertEqual(ext.stdout, b"")
                    self.assertIn(words, ext.stderr.decode())

    def test_outside_inkscape_the_script_finds_inkex_itself(self):
        # No PYTHONPATH (Inkscape sets it): the script adds Inkscape's module folder.
        with tempfile.TemporaryDirectory() as tmp:
            drawing = os.path.join(tmp, "in.svg")
            shutil.copy(EXAMPLE, drawing)
            env = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
            ext = run(inkscape_call("QV27_Angulon", {}, ["leaf"], drawing),
                      env=dict(env, QVHOST=QVHOST))
            self.assertEqual(ext.returncode, 0, ext.stderr.decode())
            expected = os.path.join(tmp, "expected.svg")
            qvhost("apply", "angulon", drawing, "--select", "leaf", "-o", expected)
            with open(expected, "rb") as f:
                self.assertEqual(ext.stdout, f.read())

    def test_without_qvhost_the_error_says_how_to_install(self):
        with tempfile.TemporaryDirectory() as tmp:
            drawing = os.path.join(tmp, "in.svg")
            shutil.copy(EXAMPLE, drawing)
            env = dict(INKSCAPE_ENV, QVHOST=os.path.join(tmp, "missing"), PATH="/usr/bin:/bin")
            ext = run(inkscape_call("QV27_Angulon", {}, [], drawing), env=env)
            self.assertNotEqual(ext.returncode, 0)
            self.assertIn("install-inkscape-extension.sh", ext.stderr.decode())


class InkscapeDocument(unittest.TestCase):
    """saved-by-inkscape.svg: Inkscape 1.2.2 saved it (layers, a locked layer, guides,
    metadata, a gradient, a group, a text) with `inkscape drawing.svg --export-type=svg`."""

    def test_a_cancelled_run_keeps_every_element_and_attribute(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = os.path.join(tmp, "out.svg")
            for deliverable in ("angulon", "puffora", "wedgery", "fissura"):
                with self.subTest(deliverable):
                    qvhost("apply", deliverable, SAVED_BY_INKSCAPE, "--cancel", "-o", out)
                    self.assertEqual(element_tree(out), element_tree(SAVED_BY_INKSCAPE))
                    self.assertEqual(namespaces(out), namespaces(SAVED_BY_INKSCAPE))

    def test_the_extension_changes_the_selected_paths_alone(self):
        # The selection as Inkscape gives it, and the paths that change: nothing selected
        # is every path on unlocked layers (the frame's layer is locked in Inkscape).
        cases = [(["star"], {"star"}), (["group1"], {"wave", "blob"}),
                 ([], {"star", "wave", "blob"})]
        with tempfile.TemporaryDirectory() as tmp:
            drawing = os.path.join(tmp, "ink_ext_copy.svg")
            shutil.copy(SAVED_BY_INKSCAPE, drawing)
            for ids, changed in cases:
                with self.subTest(ids=ids):
                    ext = run(inkscape_call("QV27_Angulon", {"item7": "60.00", "item11": "3.00"},
                                            ids, drawing), env=dict(INKSCAPE_ENV, QVHOST=QVHOST))
                    self.assertEqual(ext.returncode, 0, ext.stderr.decode())
                    out = os.path.join(tmp, "out.svg")
                    with open(out, "wb") as f:
                        f.write(ext.stdout)
                    before, after = ET.parse(SAVED_BY_INKSCAPE).getroot(), ET.parse(out).getroot()
                    for path in before.iter("{http://www.w3.org/2000/svg}path"):
                        other = after.find(f".//*[@id='{path.get('id')}']")
                        if path.get("id") in changed:
                            self.assertNotEqual(other.get("d"), path.get("d"), path.get("id"))
                            other.set("d", path.get("d"))
                    self.assertEqual(ET.tostring(after), ET.tostring(before))
                    self.assertEqual(namespaces(out), namespaces(SAVED_BY_INKSCAPE))


class InkscapeItself(unittest.TestCase):
    def test_inkscape_loads_the_installed_extensions_without_a_warning(self):
        with tempfile.TemporaryDirectory() as profile:
            env = dict(os.environ, INKSCAPE_PROFILE_DIR=profile)
            install = run([os.path.join(SOURCE, "scripts", "install-inkscape-extension.sh"),
                           "--qvhost", QVHOST], env=env)
            self.assertEqual(install.returncode, 0, install.stderr.decode())
            folder = os.path.join(profile, "extensions")
            with open(os.path.join(folder, "qvhost-path")) as f:
                self.assertEqual(f.read().strip(), os.path.realpath(QVHOST))
            # A broken copy shows that the folder is read and that its warnings reach the log.
            with open(os.path.join(folder, "qv27_angulon.inx")) as f:
                broken = f.read().replace("org.kmt.qv27.angulon", "org.kmt.control.broken", 1)
            broken = broken.replace('type="float"', 'type="no-such-type"', 1)
            with open(os.path.join(folder, "control-broken.inx"), "w") as f:
                f.write(broken)
            start = run(["xvfb-run", "-a", "inkscape", "--with-gui", "--actions=quit"], env=env)
            log = start.stderr.decode("utf-8", "replace")
            self.assertEqual(start.returncode, 0, log)
            self.assertIn("org.kmt.control.broken", log)
            ours = [line for line in log.splitlines() if "org.kmt.qv27" in line]
            self.assertEqual(ours, [])
            errors_file = os.path.join(profile, "extension-errors.log")
            errors = ""
            if os.path.exists(errors_file):
                with open(errors_file) as f:
                    errors = f.read()
            for title in ("Angulon", "Puffora", "Wedgery", "Fissura"):
                self.assertNotIn(f'Extension "{title}"', errors)


class ParallelBatch(unittest.TestCase):
    """The recipe of the README's "Many drawings, many machines", on this machine's two
    job slots (-S 2/: is this computer, without ssh)."""

    @staticmethod
    def drawing(n):
        paths = []
        for k in range(3):
            x, y = 20 + 37 * ((n + k) % 5), 20 + 29 * ((n * 3 + k) % 4)
            paths.append(f'<path id="p{n}_{k}" fill="#{(n * 40 + k * 90) % 256:02x}6699" '
                         f'd="M {x},{y} C {x + 30},{y - 10} {x + 50},{y + 40} {x + 20},{y + 60} '
                         f'L {x - 10},{y + 25} Z"/>')
        return ('<svg xmlns="http://www.w3.org/2000/svg" width="240" height="200">\n  ' +
                "\n  ".join(paths) + "\n</svg>\n")

    def test_each_output_equals_a_single_apply(self):
        with tempfile.TemporaryDirectory() as tmp:
            drawings = os.path.join(tmp, "drawings")
            os.mkdir(drawings)
            files = []
            for n in range(20):
                files.append(os.path.join(drawings, f"drawing-{n:02}.svg"))
                with open(files[-1], "w") as f:
                    f.write(self.drawing(n))
            kept = os.path.join(tmp, "kept.json")
            # The kept block, made once by a dialog run.
            qvhost("apply", "puffora", files[0], "--state", kept, "--preset", "Sketch 1",
                   "--set", "6=4", "-o", os.path.join(tmp, "dialog.svg"))
            with open(kept, "rb") as f:
                kept_bytes = f.read()

            per_file = os.path.join(tmp, "per-file")
            os.mkdir(per_file)
            result = run(["parallel", "--will-cite", "-S", "2/:", QVHOST, "apply", "puffora", "{}",
                          "--state", kept, "--last", "-o", os.path.join(per_file, "{/.}.svg"),
                          ":::", *files])
            self.assertEqual(result.returncode, 0, result.stderr.decode())

            # Each job takes its share of the list on standard input.
            shares = os.path.join(tmp, "shares")
            result = run(["parallel", "--will-cite", "-S", "2/:", "--pipe", "-N", "6", QVHOST,
                          "apply", "puffora", "-", "--out-dir", shares, "--state", kept, "--last"],
                         input="\n".join(files).encode() + b"\n")
            self.assertEqual(result.returncode, 0, result.stderr.decode())

            single = os.path.join(tmp, "single.svg")
            for path in files:
                name = os.path.basename(path)
                with self.subTest(name):
                    qvhost("apply", "puffora", path, "--state", kept, "--last", "-o", single)
                    with open(single, "rb") as f:
                        expected = f.read()
                    for folder in (per_file, shares):
                        with open(os.path.join(folder, name), "rb") as f:
                            self.assertEqual(f.read(), expected, folder)
                    with open(path) as f:
                        self.assertNotEqual(f.read().encode(), expected)
            with open(kept, "rb") as f:
                self.assertEqual(f.read(), kept_bytes, "the kept block changed")


if __name__ == "__main__":
    unittest.main(verbosity=2)
