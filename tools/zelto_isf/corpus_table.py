#!/usr/bin/env python3
"""Turns zelto_isf's folder summary (standard input) into the Markdown table of the
ISF corpus in docs/isf.md: one row per shader, converted (kind, parameters, passes) or refused (the reason).
Times are left out so the table changes only when a result does."""
import re
import sys

CONVERTED = re.compile(r'^converted  (.+?) -> .+? \((\w+) ".*", ID (\S+), (\d+) parameters?, (\d+) pass(?:es)?, \d+ ms\)$')
REFUSED = re.compile(r'^refused    (.+?\.fs)(?::\d+)?: (.*)$')


def main():
    rows = []
    converted = refused = 0
    for line in sys.stdin:
        line = line.rstrip('\r\n')  # zelto_isf.exe's lines end in CR LF
        match = CONVERTED.match(line)
        if match:
            name, kind, plugin_id, parameters, passes = match.groups()
            parameter_word = 'parameter' if parameters == '1' else 'parameters'
            pass_word = 'pass' if passes == '1' else 'passes'
            rows.append(f'| {name} | converted | {kind}, ID {plugin_id}, {parameters} {parameter_word}, {passes} {pass_word} |')
            converted += 1
            continue
        match = REFUSED.match(line)
        if match:
            name, reason = match.groups()
            rows.append(f'| {name} | refused | {reason.replace("|", "/")} |')
            refused += 1
    print(f'{converted} of {converted + refused} shaders convert; {refused} {"is" if refused == 1 else "are"} refused.')
    print()
    print('| Shader | Result | Kind or reason |')
    print('| --- | --- | --- |')
    for row in rows:
        print(row)


if __name__ == '__main__':
    main()
