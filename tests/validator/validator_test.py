#!/usr/bin/env python3
"""Runs ffgl_validate on the faulty test plugins, on bad input and on Zelto_Korvo, and checks
its exit status, its messages and its JUnit and JSON reports.

    validator_test.py CASE --validator PATH --plugins DIR --work DIR [--korvo PATH] [--isf PATH]

CASE is one of: faults, legal, bad_input, reports, load, replay, fuzz, fuzz_plugins, korvo, korvo_strict.
"""
import argparse
import json
import os
import shlex
import shutil
import signal
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

GROUPS = ["load", "boundary", "instances", "rendering", "parameters", "host-time", "resize", "performance"]

# Each faulty plugin, the groups to run, the test meant to catch it and words of its message.
FAULTS = [
    ("framebuffer_bound", "rendering", "rendering/gl-state", "draw framebuffer"),
    ("blend_state", "rendering", "rendering/gl-state", "GL_BLEND enabled"),
    ("texture_leak", "resize", "resize/steady-frames", "created GL objects: textures +25"),
    ("nan_pixels", "rendering", "rendering/nan-inf", "NaN or Inf values"),
    ("null_handle_crash", "boundary", "boundary/beat-without-instance", "crashed with signal 11 (SIGSEGV)"),
    ("crash_in_table", "boundary", "boundary/parameters", "crashed with signal 11 (SIGSEGV)"),
    ("parameter_count", "boundary", "boundary/parameters", "parameter count is 4 but parameter 3 has no name"),
    ("ignores_viewport", "rendering", "rendering/offset-viewport", "outside the host viewport"),
    ("hang", "host-time,resize", "host-time/beat", "timed out after 5 s and was killed"),
    ("buffer_bins", "parameters", "parameters/buffer-bins", "a bin past the count was not refused"),
    # A plugin that does not load: the load group says why, and nothing else runs.
    ("missing_library", "load", "load/dependencies", "not found: libzelto_absent_dependency.so"),
    ("undefined_symbol", "load", "load/dependencies", "1 symbol nothing defines: zelto_never_defined"),
]

# Each legal plugin (faulty_plugin.cpp built with LEGAL_*) is valid in the host profile. Some do
# what no host meets: in the host profile that is one warning from the test named, in the strict
# profile a failure with the same words; where given, the offending call names the probe.
LEGAL = [
    ("mixer", None),
    ("source", None),
    ("older_api", None),
    ("empty_display_name", None),
    ("sixteen_char_name", ("boundary/parameters", "fills all 16 bytes of the name with no terminator", "code 5 (")),
    ("no_host_time", None),
    ("failure_text", None),
    ("option_values", None),
    ("trusts_handles", ("boundary/stale-handles", "crashed with signal",
                        "last call: code 7 (parameter display text), parameter 0 'Gain', released instance #1")),
    ("past_table", ("boundary/past-table", "past the table", "index 3, past the table")),
    # Its table has 3 parameters: the first probe, the name of index 3, crashes it.
    ("crash_past_table", ("boundary/past-table", "crashed with signal",
                          "last call: code 5 (parameter name), index 3 (past the table of 3)")),
    ("crash_null_handle", ("boundary/null-handles", "crashed with signal", "instance null")),
    ("text_default_failure", ("boundary/parameters", "answers no default text", "code 6 (")),
    # 300 ms at load: over the start budget.
    ("slow_start", ("load/start-time", "more than the 250.0 ms a host", "")),
]

# A value that may also be null.
class Nullable:
    def __init__(self, shape):
        self.shape = shape


# The documented shape of the JSON report (docs/validate.md).
JSON_SHAPE = {
    "tool": str,
    "plugin": {"name": str, "id": str, "type": str, "api": str, "path": str},
    "options": {"strictness": int, "profile": str, "seed": int, "size": str, "timeout_seconds": (int, float)},
    "groups": [{"name": str, "seconds": (int, float), "start_seconds": (int, float), "test_seconds": (int, float),
                "cpu_seconds": (int, float), "children": int,
                "tests": [{"name": str, "status": str, "message": str, "call": str,
                           "calls": [{"call": str, "message": str}], "call_count": int, "seconds": (int, float),
                           "cpu_seconds": (int, float), "step": Nullable(int), "step_text": str, "replay": str}]}],
    "summary": {"passed": int, "warnings": int, "failed": int, "seconds": (int, float), "valid": bool},
}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)
        print("FAILED: " + message)
    return condition


def run(args, arguments, name):
    os.makedirs(args.work, exist_ok=True)
    report = os.path.join(args.work, name + ".json")
    junit = os.path.join(args.work, name + ".xml")
    for path in (report, junit):
        if os.path.exists(path):
            os.remove(path)
    command = [args.validator] + arguments + ["--json", report, "--junit", junit]
    print("$ " + " ".join(command), flush=True)
    done = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, errors="replace")
    print(done.stdout + done.stderr, flush=True)
    parsed = None
    if os.path.exists(report):
        with open(report, encoding="utf-8") as file:
            parsed = json.load(file)
    return done, parsed, junit


def tests_of(report):
    return {group["name"] + "/" + test["name"]: test for group in report["groups"] for test in group["tests"]}


def check_shape(value, shape, where):
    if isinstance(shape, Nullable):
        if value is not None:
            check_shape(value, shape.shape, where)
    elif isinstance(shape, dict):
        if not check(isinstance(value, dict), where + " is an object"):
            return
        check(set(value) == set(shape), "%s has the keys %s (got %s)" % (where, sorted(shape), sorted(value)))
        for key, inner in shape.items():
            if key in value:
                check_shape(value[key], inner, where + "." + key)
    elif isinstance(shape, list):
        if check(isinstance(value, list), where + " is an array"):
            for index, item in enumerate(value):
                check_shape(item, shape[0], "%s[%d]" % (where, index))
    else:
        check(isinstance(value, shape) and not (shape is int and isinstance(value, bool)),
              "%s is %s (got %r)" % (where, shape, value))


def check_junit(path, report):
    root = ElementTree.parse(path).getroot()
    check(root.tag == "testsuites", "the JUnit root is <testsuites>")
    cases = root.findall("./testsuite/testcase")
    summary = report["summary"]
    check(int(root.get("tests")) == len(cases) == summary["passed"] + summary["warnings"] + summary["failed"],
          "the JUnit test count matches its test cases and the JSON summary")
    check(int(root.get("failures")) == len(root.findall("./testsuite/testcase/failure")) == summary["failed"],
          "the JUnit failure count matches its <failure> elements and the JSON summary")
    check([suite.get("name") for suite in root.findall("testsuite")] == [g["name"] for g in report["groups"]],
          "one JUnit <testsuite> per group, in order")
    check_junit_times(root)
    return root


def is_time(text):
    try:
        return float(text) >= 0.0
    except (TypeError, ValueError):
        return False


def check_junit_times(root):
    # Every suite, case and the whole run carry a wall time; every suite says where its time went.
    elements = [root] + root.findall("testsuite") + root.findall("./testsuite/testcase")
    check(all(is_time(element.get("time")) for element in elements), "every JUnit element has a time")
    for suite in root.findall("testsuite"):
        properties = {p.get("name"): p.get("value") for p in suite.findall("./properties/property")}
        check(set(properties) == {"start_seconds", "test_seconds", "cpu_seconds", "children"} and
              all(is_time(value) for value in properties.values()),
              "the JUnit suite %s has its time properties (got %s)" % (suite.get("name"), properties))


def check_times(done, report):
    # Each group's time: in the console summary and in the JSON report, where the children that
    # ran it, their start-up and the tests' wall and CPU times add up.
    for group in report["groups"]:
        check(("\n      %s: " % group["name"]) in done.stdout and "start-up" in done.stdout,
              "the console shows the time of group %s" % group["name"])
        check(group["children"] >= 1, "group %s ran in a child" % group["name"])
        tests = sum(test["seconds"] for test in group["tests"])
        check(abs(group["test_seconds"] - tests) < 1e-6, "group %s: test_seconds is the sum over its tests" % group["name"])
        # The parent sees a child begin up to one poll late: a tenth of a second of slack.
        check(group["start_seconds"] + group["test_seconds"] <= group["seconds"] + 0.1,
              "group %s: start-up and tests fit in its wall time" % group["name"])
        cpu = sum(test["cpu_seconds"] for test in group["tests"])
        check(abs(group["cpu_seconds"] - cpu) < 1e-6 and cpu > 0.0,
              "group %s: cpu_seconds is the sum over its tests, and measured" % group["name"])


def case_faults(args):
    for fault, groups, meant, words in FAULTS:
        plugin = os.path.join(args.plugins, "faulty_" + fault + ".so")
        # A plugin reading freed memory may hang as well as crash: short timeouts keep this quick.
        extra = ["--timeout", "5" if fault == "hang" else "15"]
        done, report, _ = run(args, [plugin, "--strictness", "1", "--seed", "7", "--only", groups] + extra, fault)
        check(done.returncode == 1, "%s: exit status 1 (got %d)" % (fault, done.returncode))
        if not check(report is not None, fault + ": a JSON report"):
            continue
        test = tests_of(report).get(meant)
        if check(test is not None, "%s: %s ran" % (fault, meant)):
            check(test["status"] == "fail", "%s: %s failed" % (fault, meant))
            check(words in test["message"], "%s: the message of %s says '%s' (got '%s')" % (fault, meant, words, test["message"]))
            check(test["call"] != "", "%s: %s names the offending call" % (fault, meant))
            check("FAIL  " + meant + ": " in done.stdout, "%s: the console line of %s" % (fault, meant))
        if fault == "null_handle_crash":
            check(test["call"] == "last call: code 38 (beat information), tempo 120 bpm, bar phase 0.5, instance null",
                  "a crash names the last call, decoded (got '%s')" % test["call"])
        if fault == "crash_in_table":
            # Hosts ask for every parameter's display text: a crash there fails whatever the profile.
            check(test["call"] == "last call: code 7 (parameter display text), parameter 2 'Mode', instance #1",
                  "the crash names the display text of the last parameter (got '%s')" % test["call"])
        if groups == "load":
            check([g["name"] for g in report["groups"]] == ["load"] and "not run: every other group" in done.stdout,
                  "%s: only the load group ran, and the console says why" % fault)
        if fault == "hang":
            # The run goes on after the killed test: the resize group still runs and passes.
            resize = [t for name, t in tests_of(report).items() if name.startswith("resize/")]
            check(len(resize) == 2 and all(t["status"] == "pass" for t in resize),
                  "hang: the groups after the timeout still ran and passed")


def case_legal(args):
    for behaviour, beyond_hosts in LEGAL:
        plugin = os.path.join(args.plugins, "legal_" + behaviour + ".so")
        done, report, _ = run(args, [plugin, "--strictness", "1", "--seed", "5", "--max-size", "160x90"], behaviour)
        check(done.returncode == 0, "%s: valid, exit status 0 (got %d)" % (behaviour, done.returncode))
        if not check(report is not None, behaviour + ": a JSON report"):
            continue
        check([g["name"] for g in report["groups"]] == GROUPS, behaviour + ": every group ran")
        flagged = {name: test for name, test in tests_of(report).items() if test["status"] != "pass"}
        expected = {beyond_hosts[0]} if beyond_hosts else set()
        check(set(flagged) == expected, "%s: warnings from %s only (got %s)" % (behaviour, expected or "no test", sorted(flagged)))
        if behaviour in ("mixer", "source"):
            check(report["plugin"]["type"] == behaviour, "%s: the plugin type" % behaviour)
        if behaviour == "mixer":
            # Its minimum in every test, and its maximum beside the minimum in input-counts.
            counts = tests_of(report)["rendering/input-counts"]["message"]
            check("fed 2 and 3 inputs" in counts, "mixer: fed its minimum and its maximum (got '%s')" % counts)
        if not beyond_hosts:
            continue
        meant, words, call = beyond_hosts
        warned = flagged.get(meant, {})
        check(warned.get("status") == "warn" and words in warned.get("message", ""),
              "%s: %s warns, saying '%s' (got %r)" % (behaviour, meant, words, warned.get("message")))
        check(call in warned.get("call", ""), "%s: the warning names the probe '%s' (got %r)" % (behaviour, call, warned.get("call")))
        done, report, _ = run(args, [plugin, "--profile", "strict", "--strictness", "1", "--seed", "5", "--only",
                                     meant.split("/")[0]], behaviour + "_strict")
        check(done.returncode == 1, "%s, strict profile: exit status 1 (got %d)" % (behaviour, done.returncode))
        if check(report is not None, behaviour + ", strict profile: a JSON report"):
            check(report["options"]["profile"] == "strict", behaviour + ": the profile in the report")
            failed = tests_of(report).get(meant, {})
            check(failed.get("status") == "fail" and words in failed.get("message", ""),
                  "%s, strict profile: %s fails, saying '%s' (got %r)" % (behaviour, meant, words, failed.get("message")))
            check(call in failed.get("call", ""),
                  "%s, strict profile: the failure names the probe '%s' (got %r)" % (behaviour, call, failed.get("call")))


def case_bad_input(args):
    os.makedirs(args.work, exist_ok=True)
    text_file = os.path.join(args.work, "not_a_plugin.txt")
    with open(text_file, "w") as file:
        file.write("hello\n")
    elf32 = os.path.join(args.work, "elf32.so")
    with open(elf32, "wb") as file:
        file.write(b"\x7fELF\x01\x01\x01" + bytes(45))
    pe32 = os.path.join(args.work, "pe32.dll")
    with open(pe32, "wb") as file:
        header = bytearray(256)
        header[0:2] = b"MZ"
        header[0x3C:0x40] = (0x80).to_bytes(4, "little")
        header[0x80:0x84] = b"PE\0\0"
        header[0x84:0x86] = (0x14C).to_bytes(2, "little")
        file.write(bytes(header))
    cases = [
        (text_file, "not a plugin library"),
        (os.path.join(args.plugins, "faulty_no_plugmain.so"), "does not export plugMain"),
        (elf32, "32-bit ELF library"),
        (pe32, "32-bit (x86) Windows DLL"),
        (os.path.join(args.work, "missing.so"), "not a file that can be opened"),
    ]
    for path, words in cases:
        done = subprocess.run([args.validator, path], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        lines = [line for line in done.stderr.splitlines() if line.strip()]
        print("%s -> %d: %s" % (path, done.returncode, done.stderr.strip()))
        check(done.returncode == 2, "%s: exit status 2 (got %d)" % (path, done.returncode))
        check(len(lines) == 1 and words in lines[0], "%s: one line saying '%s' (got %r)" % (path, words, lines))
        check(done.stdout == "", "%s: nothing on standard output" % path)
    done = subprocess.run([args.validator, text_file, "--only", "no-such-group"], stderr=subprocess.PIPE, text=True)
    check(done.returncode == 2, "an unknown group is a usage error, exit status 2")


def case_reports(args):
    # A correct plugin passes every group at the highest strictness: no false alarms.
    plugin = os.path.join(args.plugins, "faulty_none.so")
    done, report, junit = run(args, [plugin, "--strictness", "10", "--seed", "3"], "none")
    check(done.returncode == 0, "the correct plugin: exit status 0 (got %d)" % done.returncode)
    if check(report is not None, "the correct plugin: a JSON report"):
        check_shape(report, JSON_SHAPE, "report")
        check([g["name"] for g in report["groups"]] == GROUPS, "every group ran, in order")
        check(report["summary"]["failed"] == 0 and report["summary"]["valid"], "the correct plugin: nothing failed")
        check(report["plugin"]["name"] == "Faulty Copy" and report["plugin"]["id"] == "FLTY", "the plugin's identity")
        check(report["options"]["seed"] == 3 and report["options"]["strictness"] == 10, "the options")
        check_junit(junit, report)
        check_times(done, report)
    # A failure shows as <failure> with its message; every distinct offending call is counted on
    # the console and listed in both reports (gl-state leaves blending on in each of its frames).
    plugin = os.path.join(args.plugins, "faulty_blend_state.so")
    done, report, junit = run(args, [plugin, "--strictness", "1", "--only", "rendering"], "blend_state_junit")
    if check(report is not None, "the faulty plugin: a JSON report"):
        check_shape(report, JSON_SHAPE, "report")
        root = check_junit(junit, report)
        failure = root.find("./testsuite/testcase[@name='gl-state']/failure")
        check(failure is not None and "GL_BLEND enabled" in failure.get("message"), "the JUnit <failure> message")
        test = tests_of(report)["rendering/gl-state"]
        calls = [entry["call"] for entry in test["calls"]]
        check(test["call_count"] >= 4 and len(calls) == test["call_count"] == len(set(calls)),
              "gl-state lists every distinct offending call (got %d: %s)" % (test["call_count"], calls))
        check(calls and calls[0] == test["call"], "the first listed call is the one named")
        check(all("GL_BLEND enabled" in entry["message"] for entry in test["calls"]), "each listed call says what it did")
        check("%d distinct offending calls" % test["call_count"] in done.stdout, "the console line counts them")
        text = failure.text if failure is not None else ""
        check(all(("at: " + call) in text for call in calls), "the JUnit <failure> text lists every offending call")


def case_load(args):
    # Windows DLLs checked from their files on Linux: one importing GCC's runtime, as MinGW links
    # by default, which fails; the same linked with its runtime in, which passes; a copy cut short.
    dlls = {variant: os.path.join(args.plugins, "runtime_%s.dll" % variant) for variant in ("import", "static")}
    if not check(all(os.path.exists(path) for path in dlls.values()),
                 "the test DLLs were built (the MinGW cross-compiler is missing: tools/install-deps.sh installs it)"):
        return
    done, report, _ = run(args, [dlls["import"]], "runtime_import")
    check(done.returncode == 1, "a DLL importing GCC's runtime: exit status 1 (got %d)" % done.returncode)
    check("only the load group's file checks run here" in done.stdout, "the console says only the file is checked")
    if check(report is not None, "runtime_import: a JSON report"):
        check_shape(report, JSON_SHAPE, "report")
        tests = tests_of(report)
        check(sorted(tests) == ["load/dependencies", "load/exports", "load/start-time"], "only the load group ran")
        dependencies = tests["load/dependencies"]
        check(dependencies["status"] == "fail" and
              "imports libgcc_s_seh-1.dll, libstdc++-6.dll: GCC's runtime for Windows" in dependencies["message"],
              "the runtime DLLs are named (got %r)" % dependencies["message"])
        check(tests["load/exports"]["status"] == "pass" and
              tests["load/exports"]["message"] == "exports plugMain and SetLogCallback", "both entry points are found")
    done, report, _ = run(args, [dlls["static"]], "runtime_static")
    check(done.returncode == 0, "the DLL with its runtime linked in: exit status 0 (got %d)" % done.returncode)
    if check(report is not None, "runtime_static: a JSON report"):
        message = tests_of(report)["load/dependencies"]["message"]
        check(message.startswith("imports KERNEL32.dll, msvcrt.dll: part of Windows"), "only Windows DLLs (got %r)" % message)
    # Cut short inside its tables: refused as a file no host can load, without a crash.
    cut = os.path.join(args.work, "runtime_cut.dll")
    with open(dlls["import"], "rb") as source, open(cut, "wb") as target:
        target.write(source.read(2048))
    done, report, _ = run(args, [cut], "runtime_cut")
    check(done.returncode == 1, "a DLL cut short: exit status 1 (got %d)" % done.returncode)
    if check(report is not None, "runtime_cut: a JSON report"):
        exports = tests_of(report)["load/exports"]
        check(exports["status"] == "fail" and "past the end of the file" in exports["message"],
              "the cut tables are named (got %r)" % exports["message"])


def run_replay(command, name):
    """Runs a replay command a result printed, as a user would paste it."""
    print("$ " + command, flush=True)
    done = subprocess.run(shlex.split(command), stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                          errors="replace")
    print(done.stdout + done.stderr, flush=True)
    check(done.returncode == -signal.SIGSEGV, "%s: the replay crashes as the run did (got %d)" % (name, done.returncode))
    return done


def case_replay(args):
    # The plugin of the walkthrough crashes when 'Mode' is set to a value past its list: the
    # failure names the decoded call and the step, and its replay command crashes the same way in
    # one process, the step alone included.
    plugin = os.path.join(args.plugins, "faulty_walkthrough.so")
    done, report, junit = run(args, [plugin, "--only", "parameters", "--seed", "1"], "walkthrough")
    check(done.returncode == 1, "the walkthrough plugin: exit status 1 (got %d)" % done.returncode)
    if not check(report is not None, "the walkthrough plugin: a JSON report"):
        return
    check_shape(report, JSON_SHAPE, "report")
    test = tests_of(report)["parameters/hostile-values"]
    check(test["status"] == "fail" and test["message"].startswith("the test crashed with signal 11"), "the crash fails")
    check(test["call"] == "last call: code 8 (set parameter), parameter 2 'Mode' = NaN, instance #1",
          "the crash names the parameter and the value (got %r)" % test["call"])
    check(test["step"] == 6 and test["step_text"] == "'Mode' set to NaN",
          "the failing step (got %r, %r)" % (test["step"], test["step_text"]))
    check(test["replay"].endswith(" --replay parameters/hostile-values --step 6 --seed 1 --strictness 5"),
          "the replay command (got %r)" % test["replay"])
    check("\n      replay: " + test["replay"] + "\n" in done.stdout, "the console prints the replay command")
    failure = ElementTree.parse(junit).getroot().find("./testsuite/testcase[@name='hostile-values']/failure")
    check(failure is not None and "\nstep 6: 'Mode' set to NaN\nreplay: " + test["replay"] in failure.text,
          "the JUnit failure carries the step and the replay command")
    replayed = run_replay(test["replay"], "the step")
    check("step 6: 'Mode' set to NaN" in replayed.stdout and
          "crashed in code 8 (set parameter), parameter 2 'Mode' = NaN, instance #1" in replayed.stderr,
          "the replay runs the one step and names the call it crashed in")
    run_replay(test["replay"].replace(" --step 6", ""), "the whole test")
    # A step that passes alone says so, and how to replay the whole test.
    passing = subprocess.run(shlex.split(test["replay"].replace("--step 6", "--step 0")), stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, text=True)
    check(passing.returncode == 0 and "step 0 passes on its own" in passing.stdout and
          "--replay parameters/hostile-values --seed 1" in passing.stdout,
          "a passing step says so (got %d: %r)" % (passing.returncode, passing.stdout))


def case_fuzz(args):
    # The walkthrough plugin's second fault needs three calls in a row (set 'Mode' to
    # "Copy_Again", resize, frame): the fuzzer finds it and shrinks what it found to them.
    plugin = os.path.join(args.plugins, "faulty_walkthrough.so")
    findings = os.path.join(args.work, "findings")
    shutil.rmtree(findings, ignore_errors=True)
    done, report, _ = run(args, [plugin, "--fuzz", "30", "--seed", "17", "--fuzz-dir", findings], "fuzz_walkthrough")
    check(done.returncode == 1, "the planted fault: exit status 1 (got %d)" % done.returncode)
    if not check(report is not None, "the planted fault: a JSON report"):
        return
    check_shape(report, JSON_SHAPE, "report")
    test = tests_of(report).get("fuzz/sequences", {})
    check(test.get("status") == "fail" and "shrunk to 4 actions fails at action 4 (frame #1" in test.get("message", ""),
          "the finding, shrunk (got %r)" % test.get("message"))
    files = os.listdir(findings) if os.path.isdir(findings) else []
    if not check(len(files) == 1, "one replay file (got %s)" % files):
        return
    with open(os.path.join(findings, files[0]), encoding="utf-8") as file:
        replay = json.load(file)
    steps = [(a["action"], a.get("instance"), a.get("parameter"), a.get("value")) for a in replay["actions"]]
    check([s[0] for s in steps] == ["instantiate", "set", "resize", "frame"] and {s[1] for s in steps} == {1} and
          steps[1][2:] == (2, 1.0),
          "shrunk to instantiate, set 'Mode' to 1, resize, frame on one instance (got %s)" % steps)
    check(replay["finding"]["kind"] == "crash" and replay["finding"]["call"].startswith(
          "code 17 (process frame), frame 1 of instance #1"), "the finding in the file (got %r)" % replay["finding"])
    check(test.get("replay", "").endswith(" --replay-file " + os.path.join(findings, files[0])),
          "the replay command names the file (got %r)" % test.get("replay"))
    replayed = run_replay(test["replay"], "the shrunk sequence")
    check("   4. frame #1 with 1 input" in replayed.stdout and
          "crashed in code 17 (process frame), frame 1 of instance #1" in replayed.stderr,
          "the replay prints its actions and names the call it crashed in")
    # A correct plugin under the strict profile's hostile values and probes: nothing to find.
    done, report, _ = run(args, [os.path.join(args.plugins, "faulty_none.so"), "--fuzz", "3", "--seed", "3", "--profile",
                                 "strict", "--fuzz-dir", findings], "fuzz_none_strict")
    check(done.returncode == 0, "the correct plugin, strict: nothing found (exit status %d)" % done.returncode)


def case_fuzz_plugins(args):
    # A short fixed time on Korvo and on a converted ISF transition (a mixer): nothing found.
    findings = os.path.join(args.work, "findings")
    for name, plugin in (("korvo", args.korvo), ("isf", args.isf)):
        done, report, _ = run(args, [plugin, "--fuzz", "4", "--strictness", "1", "--size", "160x90", "--seed", "5",
                                     "--fuzz-dir", findings], "fuzz_" + name)
        check(done.returncode == 0, "%s: nothing found (exit status %d)" % (name, done.returncode))
        if check(report is not None, name + ": a JSON report"):
            message = tests_of(report)["fuzz/sequences"]["message"]
            check(" sequences (seeds 5.." in message and message.endswith("actions: nothing found"),
                  "%s: sequences ran (got %r)" % (name, message))


def case_korvo(args, strictness, extra):
    done, report, junit = run(args, [args.korvo, "--strictness", str(strictness), "--seed", "11"] + extra,
                              "korvo_%d" % strictness)
    check(done.returncode == 0, "Zelto_Korvo at strictness %d: exit status 0 (got %d)" % (strictness, done.returncode))
    if check(report is not None, "Zelto_Korvo: a JSON report"):
        check_shape(report, JSON_SHAPE, "report")
        failed = [name for name, test in tests_of(report).items() if test["status"] == "fail"]
        check(not failed, "Zelto_Korvo at strictness %d: no test failed (%s)" % (strictness, ", ".join(failed)))
        check_junit(junit, report)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=["faults", "legal", "bad_input", "reports", "load", "replay", "fuzz",
                                         "fuzz_plugins", "korvo", "korvo_strict"])
    parser.add_argument("--validator", required=True)
    parser.add_argument("--plugins", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--korvo")
    parser.add_argument("--isf")
    args = parser.parse_args()
    args.work = os.path.join(args.work, args.case)
    if args.case == "faults":
        case_faults(args)
    elif args.case == "legal":
        case_legal(args)
    elif args.case == "bad_input":
        case_bad_input(args)
    elif args.case == "reports":
        case_reports(args)
    elif args.case == "load":
        case_load(args)
    elif args.case == "replay":
        case_replay(args)
    elif args.case == "fuzz":
        case_fuzz(args)
    elif args.case == "fuzz_plugins":
        case_fuzz_plugins(args)
    elif args.case == "korvo":
        case_korvo(args, 5, ["--timeout", "900"])
    else:
        # Resize churn alone runs 300 frames here: a generous timeout for a loaded machine.
        case_korvo(args, 10, ["--size", "160x90", "--max-size", "640x360", "--timeout", "900"])
    print("%d check(s) failed" % len(failures) if failures else "all checks passed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
