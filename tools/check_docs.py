#!/usr/bin/env python3
"""Runs every command the README and docs/*.md show, as written, from the repository root.

The commands are the lines of the ```sh blocks (a line ending in a backslash goes on, a line
starting with # is a comment). Each runs on its own with bash, as a user would type it, with
the Mesa overrides that give the headless context OpenGL 4.1. A block that cannot run here by
nature has a marker in the Markdown source just before it, with the reason:

    <!-- not run: tools/test.sh runs it, and it runs this check -->

A command whose comment says "(exit status N)" must end with status N, any other with 0. A
command that names the ISF corpus beside the clone (../shared/isf-corpus) is skipped when the
corpus is not there. The check also follows every relative link and anchor of those files,
and checks that the README's first block holds the command CI runs (.ci/run).

The build is build/ (as tools/demo.sh makes it), and commands may write into out/. GStreamer's
GL library needs an X display: without DISPLAY the check starts an Xvfb of its own for the run.

Usage: tools/check-docs.sh [--list] [--only FILE[:LINE]] [--timeout SECONDS]
"""

import argparse
import os
import re
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
# What some commands need that the repository does not hold, and why it may be missing.
OPTIONAL = [("../shared/isf-corpus", "no ISF corpus beside the clone")]
EXIT_STATUS = re.compile(r"\(exit status (\d+)")
GL_ENVIRONMENT = {"MESA_GL_VERSION_OVERRIDE": "4.1", "MESA_GLSL_VERSION_OVERRIDE": "410"}
FENCE = re.compile(r"^(\s*)```\s*([\w+-]*)\s*$")
NOT_RUN = re.compile(r"^\s*<!--\s*not run:(.*?)-->\s*$")
LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
CODE_SPAN = re.compile(r"`[^`]*`")
HEADING = re.compile(r"^(#{1,6})\s+(.*?)\s*#*\s*$")


class Command:
    def __init__(self, path, line, text):
        self.path, self.line, self.text = path, line, text
        expected = EXIT_STATUS.search(text)
        self.expected_status = int(expected.group(1)) if expected else 0

    def where(self):
        return f"{self.path}:{self.line}"


def documents():
    return [ROOT / "README.md"] + sorted((ROOT / "docs").glob("*.md"))


def relative(path):
    return path.relative_to(ROOT).as_posix()


def parse(path, errors):
    """The file's sh blocks: a list of (first line, marker reason or None, [Command])."""
    lines = path.read_text(encoding="utf-8").split("\n")
    blocks = []
    i = 0
    while i < len(lines):
        opening = FENCE.match(lines[i])
        if not opening:
            i += 1
            continue
        indent, language = opening.group(1), opening.group(2)
        start = i
        i += 1
        body = []
        while i < len(lines) and not re.match(r"^\s*```\s*$", lines[i]):
            body.append((i + 1, lines[i]))
            i += 1
        i += 1
        if language != "sh":
            continue
        # The marker: the nearest line above the fence that is not blank.
        reason = None
        above = start - 1
        while above >= 0 and not lines[above].strip():
            above -= 1
        if above >= 0:
            marker = NOT_RUN.match(lines[above])
            if marker:
                reason = marker.group(1).strip()
                if not reason:
                    errors.append(f"{relative(path)}:{above + 1}: a 'not run' marker must say why")
        commands = []
        pending, pending_line = "", 0
        for number, text in body:
            text = text[len(indent):] if text.startswith(indent) else text.lstrip()
            if not pending and (not text.strip() or text.lstrip().startswith("#")):
                continue
            if not pending:
                pending_line = number
            if text.rstrip().endswith("\\"):
                pending += text.rstrip()[:-1] + " "
                continue
            commands.append(Command(relative(path), pending_line, pending + text))
            pending = ""
        if pending:
            errors.append(f"{relative(path)}:{pending_line}: the command's last line ends in a backslash")
        blocks.append((start + 1, reason, commands))
    return blocks


def slug(heading):
    """The anchor a heading gets on GitHub."""
    text = re.sub(r"<[^>]+>", "", heading).strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


def anchors(path):
    found, seen, fenced = set(), {}, False
    for line in path.read_text(encoding="utf-8").split("\n"):
        if FENCE.match(line) or re.match(r"^\s*```", line):
            fenced = not fenced
            continue
        heading = HEADING.match(line)
        if fenced or not heading:
            continue
        base = slug(heading.group(2))
        count = seen.get(base, 0)
        seen[base] = count + 1
        found.add(base if count == 0 else f"{base}-{count}")
    return found


def check_links(path, errors):
    fenced = False
    for number, line in enumerate(path.read_text(encoding="utf-8").split("\n"), 1):
        if re.match(r"^\s*```", line):
            fenced = not fenced
            continue
        if fenced:
            continue
        for target in LINK.findall(CODE_SPAN.sub("", line)):
            if re.match(r"^[a-z]+:", target):
                continue  # a web address
            file_part, _, anchor = target.partition("#")
            linked = (path.parent / file_part).resolve() if file_part else path
            where = f"{relative(path)}:{number}"
            if not linked.exists():
                errors.append(f"{where}: the link {target} names a file that does not exist")
            elif anchor and linked.suffix == ".md" and anchor not in anchors(linked):
                errors.append(f"{where}: the link {target} names a heading that does not exist")


def check_ci_command(readme_blocks, errors):
    """CI runs the README's test command: the first block must hold what .ci/run calls."""
    ci = [line.strip() for line in (ROOT / ".ci" / "run").read_text().split("\n")
          if line.strip().startswith("bash tools/")]
    first = [command.text.split("#")[0].strip() for command in readme_blocks[0][2]] if readme_blocks else []
    for command in ci:
        if command not in first:
            errors.append(f".ci/run: it runs '{command}', which is not in the README's first block")


class XDisplay:
    """An Xvfb for the run when there is no display; it picks a free number and writes it."""

    def __init__(self):
        self.server, self.name = None, os.environ.get("DISPLAY")
        if self.name:
            return
        read_end, write_end = os.pipe()
        # -noreset: a server that resets when its last client leaves writes its number again.
        self.server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-noreset", "-screen", "0",
                                        "640x480x24", "-nolisten", "tcp"], pass_fds=(write_end,),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as numbers:
            number = numbers.readline().strip()
        self.name = f":{number}" if number else None

    def close(self):
        if self.server:
            self.server.terminate()
            self.server.wait()


def run(command, timeout, display):
    environment = dict(os.environ, **GL_ENVIRONMENT)
    if display:
        environment.update(DISPLAY=display, GST_GL_WINDOW="x11")
    began = time.monotonic()
    try:
        result = subprocess.run(["bash", "-c", command.text], cwd=ROOT, env=environment, stdin=subprocess.DEVNULL,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
        status, output = result.returncode, result.stdout.decode(errors="replace")
    except subprocess.TimeoutExpired as expired:
        status, output = f"timed out after {timeout} s", (expired.stdout or b"").decode(errors="replace")
    return status, output, time.monotonic() - began


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--list", action="store_true", help="print the commands and markers, run nothing")
    parser.add_argument("--only", help="run only the commands of FILE (as README.md or docs/isf.md), or at FILE:LINE")
    parser.add_argument("--timeout", type=float, default=600, help="seconds one command may take (default 600)")
    args = parser.parse_args()

    errors = []
    parsed = {path: parse(path, errors) for path in documents()}
    for path in parsed:
        check_links(path, errors)
    check_ci_command(parsed[ROOT / "README.md"], errors)

    to_run, skipped_blocks = [], []
    for path, blocks in parsed.items():
        for line, reason, commands in blocks:
            if reason is not None:
                skipped_blocks.append((f"{relative(path)}:{line}", reason, len(commands)))
            else:
                to_run += commands
    if args.only:
        to_run = [c for c in to_run if args.only in (c.path, c.where())]

    if args.list:
        for where, reason, count in skipped_blocks:
            print(f"not run  {where} ({count} commands): {reason}")
        for command in to_run:
            print(f"run      {command.where()}: {command.text}")
        for error in errors:
            print(error)
        return 1 if errors else 0

    if not (ROOT / "build").is_dir():
        print("check-docs: no build/ here; run bash tools/demo.sh (or tools/test.sh) first", file=sys.stderr)
        return 1
    (ROOT / "out").mkdir(exist_ok=True)  # tools/demo.sh leaves it; the commands write into it
    missing = [(needed, why) for needed, why in OPTIONAL if not (ROOT / needed).exists()]
    failed, ran, skipped = [], 0, 0
    began = time.monotonic()
    display = XDisplay()
    for command in to_run:
        reasons = [why for needed, why in missing if needed in command.text]
        if reasons:
            print(f"skip  {command.where()}: {reasons[0]}", flush=True)
            skipped += 1
            continue
        status, output, seconds = run(command, args.timeout, display.name)
        ran += 1
        if status == command.expected_status:
            print(f"ok    {command.where()} ({seconds:.1f} s)", flush=True)
            continue
        failed.append(command)
        print(f"FAIL  {command.where()} (exit {status}, expected {command.expected_status}, {seconds:.1f} s): "
              f"{command.text}", flush=True)
        for line in output.rstrip("\n").split("\n")[-25:] if output.strip() else []:
            print(f"      {line}")
    display.close()
    for error in errors:
        print(f"FAIL  {error}")
    print(f"check-docs: {ran} commands run, {skipped} skipped, {len(skipped_blocks)} blocks marked not run, "
          f"{len(failed)} failed, {len(errors)} other problems, in {time.monotonic() - began:.0f} s")
    for command in failed:
        print(f"{command.where()}: failed: {command.text}", file=sys.stderr)
    for error in errors:
        print(error, file=sys.stderr)
    return 1 if failed or errors else 0


if __name__ == "__main__":
    sys.exit(main())
