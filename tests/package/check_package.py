#!/usr/bin/env python3
"""Builds the Debian package from a build folder, unpacks it and checks it.

Usage: check_package.py CPACK BUILD_DIR SOURCE_DIR VERSION

CPack writes into a temporary folder of its own, so the test does not meet
`make package` or another test in the build folder. Checked: the package's
name, version and file name; that its Depends were computed (Qt and
liburing) and that it recommends xdg-utils; the program, the help page, the
desktop entries (the menu's, and the one that opens .bmk files), the MIME
type, the copyright file and its licence, every icon size at its pixel size,
the AppStream metadata, the headless program tarnwick-run (which links no
Qt library) and both manual pages (of the window's version text);
and what appstreamcli, desktop-file-validate, update-mime-database and groff
say of the installed files.
Exit 0: all good. Exit 1: something is wrong (each finding on stderr).
Exit 77: a tool is missing (said on stderr), so nothing could be checked.
"""
import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

APP_ID = "io.github.tarnwick.Tarnwick"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
SCREENSHOT_URL = "https://raw.githubusercontent.com/tarnwick/tarnwick/main/"
MIME_TYPE = "application/x-tarnwick-bmk"
TOOLS = ("dpkg", "dpkg-deb", "dpkg-shlibdeps", "appstreamcli", "desktop-file-validate", "groff",
         "update-mime-database")

cpack, build_dir, source_dir, version = sys.argv[1:5]
findings = []


def check(ok, text):
    if not ok:
        findings.append(text)
    return ok


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", head[16:24])


def read_desktop_entry(path):
    with open(path, encoding="utf-8") as f:
        return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line and not line.startswith("#"))


missing = [tool for tool in TOOLS if not shutil.which(tool)]
if missing:
    print(f"cannot build and check the package without {', '.join(missing)} (make deps installs them)",
          file=sys.stderr)
    sys.exit(77)

with tempfile.TemporaryDirectory(prefix="tarnwick-package.") as scratch:
    out_dir = os.path.join(scratch, "out")
    built = run([cpack, "-G", "DEB", "--config", os.path.join(build_dir, "CPackConfig.cmake"), "-B", out_dir])
    if built.returncode != 0:
        print(f"cpack failed:\n{built.stdout}{built.stderr}", file=sys.stderr)
        sys.exit(1)

    arch = run(["dpkg", "--print-architecture"], check=True).stdout.strip()
    debs = [name for name in os.listdir(out_dir) if name.endswith(".deb")]
    if not check(debs == [f"tarnwick_{version}_{arch}.deb"], f"expected one tarnwick_{version}_{arch}.deb, got {debs}"):
        print("\n".join(findings), file=sys.stderr)
        sys.exit(1)
    deb = os.path.join(out_dir, debs[0])

    fields = {name: run(["dpkg-deb", "-f", deb, name], check=True).stdout.strip()
              for name in ("Package", "Version", "Depends", "Recommends")}
    check(fields["Package"] == "tarnwick", f"Package is {fields['Package']!r}")
    check(fields["Version"] == version, f"Version is {fields['Version']!r}, the project's is {version}")
    for pattern, what in ((r"\blibqt6\w*6\b", "Qt 6"), (r"\bliburing\d", "liburing")):
        check(re.search(pattern, fields["Depends"]), f"Depends lacks {what}: {fields['Depends']!r}")
    # F1 and the banner go through xdg-open.
    check(re.search(r"\bxdg-utils\b", fields["Recommends"]), f"Recommends lacks xdg-utils: {fields['Recommends']!r}")

    root = os.path.join(scratch, "root")
    run(["dpkg-deb", "-x", deb, root], check=True)
    usr = os.path.join(root, "usr")
    share = os.path.join(usr, "share")

    for name in ("tarnwick", "tarnwick-run"):
        program = os.path.join(usr, "bin", name)
        if check(os.path.isfile(program), f"usr/bin/{name} is missing"):
            check(os.access(program, os.X_OK), f"usr/bin/{name} is not executable")
            with open(program, "rb") as f:
                check(f.read(4) == b"\x7fELF", f"usr/bin/{name} is not a program")
    # The program for servers without Qt needs none of its libraries.
    headless = os.path.join(usr, "bin", "tarnwick-run")
    if os.path.isfile(headless):
        needed = run(["objdump", "-p", headless]).stdout if shutil.which("objdump") else ""
        libraries = re.findall(r"^\s*NEEDED\s+(\S+)", needed, re.M)
        check(libraries and not [lib for lib in libraries if "Qt" in lib],
              f"usr/bin/tarnwick-run needs {libraries or 'nothing readable'}")

    # Installed files that are the sources' own bytes (the manual page after gunzip).
    copies = (
        ("tarnwick/tarnwick.html", "resources/tarnwick.html", open),
        (f"applications/{APP_ID}.desktop", "resources/tarnwick.desktop", open),
        (f"applications/{APP_ID}.Open.desktop", "resources/tarnwick-open.desktop", open),
        (f"mime/packages/{APP_ID}.xml", "resources/tarnwick.xml", open),
        ("doc/tarnwick/copyright", "resources/copyright", open),
        (f"metainfo/{APP_ID}.metainfo.xml", f"resources/{APP_ID}.metainfo.xml", open),
        ("man/man1/tarnwick.1.gz", "docs/tarnwick.1", gzip.open),
        ("man/man1/tarnwick-run.1.gz", "docs/tarnwick-run.1", gzip.open),
    ) + tuple(
        (f"tarnwick/presets/{name}", f"resources/presets/{name}", open)
        for name in sorted(os.listdir(os.path.join(source_dir, "resources", "presets")))
    )
    for installed, source, opener in copies:
        path = os.path.join(share, installed)
        if check(os.path.isfile(path), f"usr/share/{installed} is missing"):
            with opener(path, "rb") as f, open(os.path.join(source_dir, source), "rb") as g:
                check(f.read() == g.read(), f"usr/share/{installed} differs from {source}")

    for size in ICON_SIZES:
        icon = os.path.join(share, "icons", "hicolor", f"{size}x{size}", "apps", "tarnwick.png")
        if check(os.path.isfile(icon), f"the {size}x{size} icon is missing"):
            check(png_size(icon) == (size, size), f"the {size}x{size} icon is a PNG of {png_size(icon)}")

    desktop = os.path.join(share, "applications", f"{APP_ID}.desktop")
    opener = os.path.join(share, "applications", f"{APP_ID}.Open.desktop")
    metainfo = os.path.join(share, "metainfo", f"{APP_ID}.metainfo.xml")
    for path in (desktop, opener):
        if not os.path.isfile(path):
            continue
        entry = read_desktop_entry(path)
        name = os.path.basename(path)
        check(entry.get("Exec", "").split()[:1] == ["tarnwick"], f"{name} runs {entry.get('Exec')!r}")
        check(entry.get("Icon") == "tarnwick", f"{name}'s icon is {entry.get('Icon')!r}")
        result = run(["desktop-file-validate", path])
        check(result.returncode == 0 and not re.search(r"\b(error|warning):", result.stdout + result.stderr),
              f"desktop-file-validate {name}:\n{result.stdout}{result.stderr}")
    if os.path.isfile(opener):
        # A .bmk opened from a file manager: the menu's entry starts the
        # program bare; this one, out of the menus, hands it the file.
        entry = read_desktop_entry(opener)
        check(entry.get("Exec") == "tarnwick -f %f", f"the file entry runs {entry.get('Exec')!r}")
        check(MIME_TYPE in entry.get("MimeType", "").split(";"), f"the file entry opens {entry.get('MimeType')!r}")
        check(entry.get("NoDisplay") == "true", "the file entry shows in the menus")
        check("MimeType" not in read_desktop_entry(desktop), "the menu's entry claims files it cannot open")

    # The MIME type as the desktop's database builds it from the package.
    mime = os.path.join(scratch, "mime")
    shutil.copytree(os.path.join(share, "mime"), mime)
    result = run(["update-mime-database", "-V", mime])
    check(result.returncode == 0 and "error" not in (result.stdout + result.stderr).lower(),
          f"update-mime-database:\n{result.stdout}{result.stderr}")
    globs = os.path.join(mime, "globs2")
    check(os.path.isfile(globs) and f":{MIME_TYPE}:*.bmk" in open(globs, encoding="utf-8").read(),
          f"the MIME database does not map *.bmk to {MIME_TYPE}")

    # The licence: the copyright file's is the sources' LICENSE, word for word.
    with open(os.path.join(source_dir, "LICENSE"), encoding="utf-8") as f:
        licence = f.read().split("\n")[4:]
    with open(os.path.join(source_dir, "resources", "copyright"), encoding="utf-8") as f:
        paragraphs = f.read().split("\n\nLicense: ")
    body = paragraphs[-1].split("\n")[1:] if len(paragraphs) > 1 else []
    shown = "\n".join("" if line == " ." else line[1:] for line in body).strip()
    check(shown == "\n".join(licence).strip(), "the copyright file's licence is not LICENSE's")

    if os.path.isfile(metainfo):
        component = ET.parse(metainfo).getroot()
        check(component.findtext("id") == APP_ID, f"the metainfo's id is {component.findtext('id')!r}")
        launchable = component.findtext("launchable[@type='desktop-id']") or ""
        check(os.path.isfile(os.path.join(share, "applications", launchable)),
              f"the metainfo launches {launchable!r}, which is not installed")
        for binary in component.findall("provides/binary"):
            check(os.path.isfile(os.path.join(usr, "bin", binary.text)), f"the metainfo provides {binary.text!r}")
        release = component.find("releases/release")
        check(release is not None and release.get("version") == version and release.find("description") is not None,
              f"the metainfo's newest release has no notes for version {version}")
        images = [image.text.strip() for image in component.findall("screenshots/screenshot/image")]
        check(images, "the metainfo has no screenshots")
        for image in images:
            check(image.startswith(SCREENSHOT_URL) and os.path.isfile(
                os.path.join(source_dir, image[len(SCREENSHOT_URL):])), f"the screenshot {image} is not in the sources")
        for args in (["validate", "--no-net", metainfo], ["validate-tree", "--no-net", root]):
            result = run(["appstreamcli"] + args)
            check(result.returncode == 0, f"appstreamcli {args[0]}:\n{result.stdout}{result.stderr}")

    # The manual pages: the program's version, every option of the usage
    # text, and nothing groff warns about.
    # The version as the window's caption and About box write it ("5.00.2").
    with open(os.path.join(source_dir, "console", "VersionInfo.cpp"), encoding="utf-8") as f:
        shown = re.search(r'\{"ProductVersion", "([^"]+)"\}', f.read())
    major, minor, patch = version.split(".")
    check(shown and shown.group(1) == f"{major}.{int(minor):02d}.{patch}",
          f"the window's version text is {shown and shown.group(1)!r}, the project's is {version}")
    with open(os.path.join(source_dir, "util", "Usage.cpp"), encoding="utf-8") as f:
        letters = re.findall(r'"-(\S) ', f.read())
    check(letters, "no options found in util/Usage.cpp")
    for page, title_name in (("tarnwick.1", "TARNWICK"), ("tarnwick-run.1", "TARNWICK-RUN")):
        with open(os.path.join(source_dir, "docs", page), encoding="utf-8") as f:
            manual = f.read()
        title = re.search(r'^\.TH ' + re.escape(title_name) + r' 1 "[^"]*" "Tarnwick ([^"]+)"', manual, re.M)
        check(title and shown and title.group(1) == shown.group(1),
              f"{page} is of version {title and title.group(1)!r}, the window says {shown and shown.group(1)!r}")
        for letter in letters:
            check(re.search(r"^\.TP\n\.BI? \\-" + re.escape(letter) + r"\b", manual, re.M),
                  f"the OPTIONS of {page} lack -{letter}")
        rendered = run(["groff", "-man", "-Tutf8", "-ww", "-z", os.path.join(source_dir, "docs", page)])
        check(rendered.returncode == 0 and not rendered.stderr, f"groff {page}:\n{rendered.stderr}")

if findings:
    print("\n".join(findings), file=sys.stderr)
    sys.exit(1)
print(f"tarnwick_{version}_{arch}.deb: files, dependencies and validators all as expected")
