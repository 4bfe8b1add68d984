#!/usr/bin/env python3
"""Compares what our ISF host draws with what an independent renderer draws for the same shaders.

Each shader is converted with zelto_isf, rendered for three frames by zelto_render through the
plugin (the framework's controls neutral), and rendered for the same frames by the reference
harness (the public JS ISF renderer in headless Chromium on SwiftShader; one job file, one browser
run for all shaders, once as it is and once with its trigonometry made accurate). The pictures are
compared premultiplied, pixel by pixel. A shader that matches neither way is tried once more with
the undefined cases of built-ins read as the reference reads them.

The reference lives outside this repository and no test depends on this tool."""

import argparse
import fnmatch
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

try:
    import numpy as np
    from PIL import Image
except ImportError:
    # A Python of its own (pyenv, a venv) does not see Debian's packages; the system one does.
    system_python = '/usr/bin/python3'
    if os.path.exists(system_python) and os.path.realpath(sys.executable) != os.path.realpath(system_python):
        os.execv(system_python, [system_python] + sys.argv)
    sys.exit('isf_compare needs NumPy and Pillow: apt-get install python3-numpy python3-pil')

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FPS = 30
FRAMES = 3
TOLERANCE = 3        # per channel, in 8-bit steps, premultiplied
MATCH_SHARE = 0.99   # of the pixels of every frame
NEUTRAL_CONTROLS = {'Scope': 'Full Frame', 'Inertia': '0', 'Motion_Mode': 'No Motion',
                    'Studio_3D': '0', 'Material': 'None', 'Render_Scale': 'Full'}
# The reference's fixed DATE; ours reads the wall clock, so it is frozen there with libfaketime.
REFERENCE_DATE = [2024, 1, 1, 43200]
FAKETIME_LIBRARIES = ['/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1',
                      '/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1',
                      '/usr/lib/faketime/libfaketime.so.1']
KINDS = ('filter', 'transition', 'generator')
KEEP_FOLDER = [None]  # --keep

EPILOG = f"""
conventions:
  frames      {FRAMES} frames at {FPS} fps: TIME 0, 1/30, 2/30; TIMEDELTA 0, 1/30, 1/30; FRAMEINDEX 0, 1, 2.
  pictures    the reference harness's test picture at the chosen size (a transition's endImage:
              the same picture mirrored left-right, red and blue swapped), as a premultiplied
              8-bit host can carry it: straight colour after an 8-bit premultiply and back, so
              colour under low alpha is what the shader really gets from any FFGL host.
              A generator gets no picture; an audioFFT input is all zero bins on both sides.
  inputs      every input the host sees as a parameter is set explicitly on both sides to our
              start value (zelto_render --list-params): an input without DEFAULT (which the
              reference would leave at 0/false) gets ours (float, point2D, colour: mid-range;
              bool: on; long: the middle label); a DEFAULT outside MIN..MAX is clamped by us,
              and the reference gets the clamped value too. Both are noted on the shader's line.
  controls    {', '.join(f'{k}={v}' for k, v in NEUTRAL_CONTROLS.items())}.
  DATE        the reference's is fixed at 2024-01-01 12:00:00; ours is frozen there with
              libfaketime (Debian package faketime) for shaders that use DATE. Without it they
              are "not comparable: uses DATE".
  comparing   ours premultiplied (our PNGs hold straight alpha rounded from the premultiplied
              readback; premultiplying them again gives that readback back exactly) against the
              reference's straight alpha premultiplied (not rounded). A pixel matches when every
              channel, alpha included, is within {TOLERANCE}/255; a shader matches when at least
              {MATCH_SHARE:.0%} of the pixels of every frame match. The figures are the worst
              frame's share and the largest difference over all frames.
  verdicts    match: ours matches the reference as it is. reference trigonometry: it matches only
              with the reference's --accurate-trig (SwiftShader's sin, cos and tan are off by up
              to about 2e-4). depends on undefined built-ins: it matches only once converted with
              --undefined-builtins reference (pow and log of negative numbers as the reference
              reads them); both figures are shown, it is never counted as a match. differs:
              none of these match.
  more images an image input beyond what zelto_render feeds (a filter's second image is its
              second input, a transition's endImage its second input, a generator's first image
              its input) is fed to neither side: the reference gets a transparent picture for it,
              as our plugin reads an input the host does not feed.
  hash noise  a shader whose text (comments left out) has fract(...) of sin(...) or cos(...)
              times a constant of 1000 or more (a literal, or a variable set from one) in one
              statement, the fract(sin(x) * 43758.5453) kind, is "not comparable": such noise
              differs between any two GL implementations. It is still rendered and its figures
              are shown.
"""


def main():
    parser = argparse.ArgumentParser(
        description='Renders ISF shaders with zelto_render and with the reference harness and compares the frames.',
        epilog=EPILOG, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('shaders', help='a folder of ISF shaders or one .fs file')
    parser.add_argument('--size', default='160x90', help='WIDTHxHEIGHT (default 160x90)')
    parser.add_argument('--build', default=os.path.join(REPO, 'build'),
                        help='folder with zelto_isf, zelto_render and Zelto_ISF_Host.so (default: build)')
    parser.add_argument('--harness', default=os.path.join(REPO, '..', 'shared', 'isfref'),
                        help='the reference harness (default: ../shared/isfref beside the repository); '
                             'without node_modules it is copied to a cache folder and set up there with npm ci')
    parser.add_argument('--only', action='append', metavar='NAME',
                        help='only shaders whose file name (with or without .fs) matches NAME, a glob; repeatable')
    parser.add_argument('--markdown', metavar='FILE', help='write a Markdown table of every shader to FILE')
    parser.add_argument('--keep', metavar='DIR',
                        help='keep every frame in DIR: NAME_fN_ours.png, NAME_fN_ref.png, NAME_fN_diff.png '
                             '(premultiplied difference x16)')
    args = parser.parse_args()

    size = re.fullmatch(r'(\d+)x(\d+)', args.size)
    if not size:
        parser.error(f'--size {args.size}: expected WIDTHxHEIGHT')
    width, height = int(size.group(1)), int(size.group(2))
    tools = {name: os.path.join(args.build, name) for name in ('zelto_isf', 'zelto_render')}
    for path in tools.values():
        if not os.access(path, os.X_OK):
            parser.error(f'{path} is missing; build it or name the build folder with --build')
    shaders = select_shaders(args.shaders, args.only)
    if not shaders:
        parser.error('no shader to compare')
    harness = ready_harness(os.path.abspath(args.harness))
    KEEP_FOLDER[0] = args.keep
    faketime = next((path for path in FAKETIME_LIBRARIES if os.path.exists(path)), None)

    with tempfile.TemporaryDirectory(prefix='isf_compare.') as work:
        pictures = make_pictures(harness, work, width, height)
        conversions = convert(tools['zelto_isf'], shaders, work, 'pinned')
        convert(tools['zelto_isf'], shaders, work, 'reference')
        outcomes = {path: conversions.get(os.path.basename(path), ('refused', 'zelto_isf gave no line for it'))
                    for path in shaders}
        plans = {}
        for path, (verdict, kind) in outcomes.items():
            if verdict == 'converted':
                plans[path] = plan_shader(tools['zelto_render'], path, kind, faketime)
                plans[path]['job'] = f'shader{len(plans):03d}'
        references = {}
        for trig in (False, True):
            folder = os.path.join(work, 'reference-trig' if trig else 'reference')
            references[trig] = (folder, render_reference(harness, plans, pictures, width, height, work, folder, trig))
        ordered = []
        for path in shaders:
            if path in plans:
                result = judge(plans[path], tools['zelto_render'], pictures, width, height, work, references,
                               faketime, args.keep)
            else:
                result = Result(os.path.basename(path), '', 'refused', outcomes[path][1])
            print(result.line(), flush=True)
            ordered.append(result)
        summary = summarise(ordered)
        print(flush=True)
        for line in summary:
            print(line)
        if args.markdown:
            write_markdown(args.markdown, ordered, summary, width, height)


COMPARED = ('match', 'reference trigonometry', 'depends on undefined built-ins', 'differs')


class Result:
    def __init__(self, name, kind, verdict, detail, figures=None, notes=(), other=None):
        self.name, self.kind, self.verdict, self.detail = name, kind, verdict, detail
        self.figures = figures  # (worst frame's share, worst difference) as converted, against the reference as it is
        self.other = other      # (what, figures) of the try that matched, for the verdicts that need a second try
        self.notes = list(notes)

    def figures_text(self):
        text = figures_text(self.figures)
        if self.other:
            text += f'; {self.other[0]}: {figures_text(self.other[1])}'
        return text

    def line(self):
        parts = [self.figures_text() if self.verdict in COMPARED else self.detail]
        if self.verdict == 'differs' and self.detail:
            parts.append(self.detail)
        if self.verdict == 'not comparable' and self.figures:
            parts.append('figures: ' + self.figures_text())
        parts += self.notes
        return f'{self.verdict:<17} {self.name}: ' + '; '.join(p for p in parts if p)


def figures_text(figures):
    if not figures:
        return ''
    share, worst = figures
    return f'{share * 100:.2f}% within {TOLERANCE}/255, worst {worst}/255'


def select_shaders(source, only):
    if os.path.isdir(source):
        names = sorted(f for f in os.listdir(source) if f.endswith('.fs'))
        paths = [os.path.join(source, f) for f in names]
    else:
        paths = [source]
    if only:
        paths = [p for p in paths if any(fnmatch.fnmatch(os.path.basename(p), pattern) or
                                         fnmatch.fnmatch(os.path.basename(p)[:-3], pattern) for pattern in only)]
    return [os.path.abspath(p) for p in paths]


def ready_harness(harness):
    """The harness folder itself when it is set up, else a copy in the user's cache set up with npm ci."""
    script = os.path.join(harness, 'isfref.js')
    if not os.path.exists(script):
        sys.exit(f'isf_compare: no reference harness at {harness} (see --harness)')
    if os.path.isdir(os.path.join(harness, 'node_modules')):
        return harness
    cache = os.path.join(os.environ.get('XDG_CACHE_HOME') or os.path.expanduser('~/.cache'), 'zelto', 'isfref')
    lock = os.path.join(harness, 'package-lock.json')
    cached_lock = os.path.join(cache, 'package-lock.json')
    same_lock = os.path.exists(cached_lock) and open(lock, 'rb').read() == open(cached_lock, 'rb').read()
    # Contents only: the shared copy may be read-only, the cache must stay writable for npm.
    for folder, subfolders, files in os.walk(harness):
        subfolders[:] = [d for d in subfolders if d != 'node_modules']
        target = os.path.join(cache, os.path.relpath(folder, harness))
        os.makedirs(target, exist_ok=True)
        for name in files:
            shutil.copyfile(os.path.join(folder, name), os.path.join(target, name))
    if not same_lock or not os.path.isdir(os.path.join(cache, 'node_modules')):
        print(f'isf_compare: setting up the reference harness in {cache} (npm ci)', file=sys.stderr)
        subprocess.run(['npm', 'ci', '--no-audit', '--no-fund'], cwd=cache, check=True,
                       stdout=sys.stderr)
    return cache


def make_pictures(harness, work, width, height):
    """The harness's test picture, and the transition's endImage made from it, both carried
    through 8-bit premultiplication and back as our host carries them."""
    original = os.path.join(work, 'test-picture.png')
    subprocess.run(['node', os.path.join(harness, 'tools', 'make-test-image.js'), original, str(width), str(height)],
                   check=True, stdout=subprocess.DEVNULL)
    straight = np.asarray(Image.open(original).convert('RGBA')).astype(np.int64)
    end = straight[:, ::-1][..., [2, 1, 0, 3]]
    pictures = {}
    for key, picture in (('start', straight), ('end', end)):
        path = os.path.join(work, f'{key}.png')
        Image.fromarray(through_premultiplied(picture).astype(np.uint8), 'RGBA').save(path)
        pictures[key] = path
    return pictures


def premultiply_8bit(straight):
    """Rounded as the host rounds (host/image_io.cpp)."""
    out = straight.copy()
    alpha = straight[..., 3:4]
    out[..., :3] = (straight[..., :3] * alpha + 127) // 255
    return out


def through_premultiplied(straight):
    """Straight colour as it comes back from 8-bit premultiplied (rounded as host/image_io.cpp does)."""
    pm = premultiply_8bit(straight)
    alpha = pm[..., 3:4]
    out = pm.copy()
    out[..., :3] = np.where(alpha > 0, np.minimum((pm[..., :3] * 255 + alpha // 2) // np.maximum(alpha, 1), 255), 0)
    return out


CONVERTED = re.compile(r'^converted\s+(.+?\.fs) -> .+? \((\w+) ')
REFUSED = re.compile(r'^refused\s+(.+?\.fs)(:\d+)?: (.*)$')


def convert(zelto_isf, shaders, work, reading):
    """{file name: ('converted', kind) or ('refused', reason)}; one run for a whole folder. The
    plugins go to work/plugins-READING/NAME.so."""
    folder = os.path.join(work, f'plugins-{reading}')
    os.makedirs(folder, exist_ok=True)
    folders = {os.path.dirname(p) for p in shaders}
    sources = list(folders) if len(folders) == 1 and len(shaders) > 1 else shaders
    outcomes = {}
    for source in sources:
        output = folder if os.path.isdir(source) else plugin_path(work, source, reading)
        option = ['--undefined-builtins', reading] if reading != 'pinned' else []
        run = subprocess.run([zelto_isf, source, '-o', output] + option, capture_output=True, text=True)
        for line in (run.stdout + run.stderr).splitlines():
            converted = CONVERTED.match(line)
            refused = REFUSED.match(line)
            if converted:
                outcomes[converted.group(1)] = ('converted', converted.group(2))
            elif refused:
                where = f'line {refused.group(2)[1:]}: ' if refused.group(2) else ''
                outcomes[refused.group(1)] = ('refused', where + refused.group(3))
    return outcomes


def plugin_path(work, shader, reading):
    return os.path.join(work, f'plugins-{reading}', os.path.basename(shader)[:-3] + '.so')


def blank_comments(text):
    """Comments (the JSON header too) as spaces, keeping the lines where they are."""
    return re.sub(r'/\*.*?\*/|//[^\n]*', lambda m: re.sub(r'[^\n]', ' ', m.group(0)), text, flags=re.S)


def header_and_code(path):
    text = open(path, encoding='utf-8', errors='replace').read()
    start, end = text.find('/*'), text.find('*/')
    try:
        header = json.loads(text[start + 2:end]) if 0 <= start < end else {}
    except ValueError:
        header = {}
    return header, blank_comments(text)


def hash_noise(code):
    """Where the shader hashes with fract(sin(x) * K), K >= 1000 (see the help), or None."""
    number = r'(?<![\w.])([0-9]+\.?[0-9]*(?:[eE][+-]?[0-9]+)?)'
    big_names = {m.group(1) for m in re.finditer(r'\b([A-Za-z_]\w*)\s*=\s*' + number, code) if float(m.group(2)) >= 1000}
    offset = 0
    for statement in code.split(';'):
        call = re.search(r'\bfract\s*\(', statement)
        if call and re.search(r'\b(sin|cos)\s*\(', statement[call.end():]) and '*' in statement:
            literals = [float(n) for n in re.findall(number, statement)]
            names = set(re.findall(r'\b[A-Za-z_]\w*\b', statement))
            if any(n >= 1000 for n in literals) or names & big_names:
                line = code.count('\n', 0, offset + call.start()) + 1
                expression = ' '.join(statement[call.start():].split())
                return f'line {line}: {expression[:60]}'
        offset += len(statement) + 1
    return None


def our_parameters(zelto_render, path):
    """{parameter name: start value as text} as the plugin shows them."""
    run = subprocess.run([zelto_render, '--isf', path, '--list-params'], capture_output=True, text=True)
    return {m.group(1): m.group(2) for m in re.finditer(r'^\s*\d+\s+(\S+)\s+\S+\s+default (\S+)', run.stdout, re.M)}


def plan_shader(zelto_render, path, kind, faketime):
    """What both sides are given: explicit inputs, pictures, and whether it can be compared."""
    header, code = header_and_code(path)
    ours = our_parameters(zelto_render, path)
    plan = {'path': path, 'name': os.path.basename(path), 'kind': kind, 'inputs': {}, 'params': [],
            'audio': {}, 'uses_date': bool(re.search(r'\bDATE\b', code)), 'notes': [], 'not_comparable': None,
            'further_images': 0, 'unfed_images': []}
    own_images = {'filter': {'inputImage'}, 'transition': {'startImage', 'endImage'}}.get(kind, set())
    # zelto_render feeds two inputs: a filter's first further image, a generator's first image.
    fed_further = {'filter': 1, 'generator': 1}.get(kind, 0)
    for item in header.get('INPUTS', []):
        if isinstance(item, dict) and item.get('TYPE') == 'image' and item.get('NAME') not in own_images:
            # One more video input of the plugin, after the kind's own.
            plan['further_images'] += 1
            if plan['further_images'] > fed_further:
                plan['unfed_images'].append(item.get('NAME'))
        if not isinstance(item, dict) or 'NAME' not in item:
            continue
        name, kind_of = item['NAME'], item.get('TYPE')
        suffixes = {'float': [''], 'bool': [''], 'long': [''], 'point2D': ['_x', '_y'],
                    'color': ['_r', '_g', '_b', '_a']}.get(kind_of)
        if kind_of == 'audioFFT':
            plan['audio'][name] = fft_bins(item)
        if not suffixes or any(name + s not in ours for s in suffixes):
            continue
        texts = [ours[name + s] for s in suffixes]
        plan['params'] += [f'{name + s}={t}' for s, t in zip(suffixes, texts)]
        values = [float(t) for t in texts]
        if kind_of == 'bool':
            value = values[0] != 0
        elif kind_of == 'long':
            choices = item.get('VALUES') or list(range(len(item.get('LABELS') or [])))
            index = int(values[0])
            value = choices[index] if index < len(choices) else index
            labels = item.get('LABELS') or []
            shown = f'{value} ({labels[index]})' if index < len(labels) else str(value)
        else:
            value = values if len(values) > 1 else values[0]
        if kind_of != 'long':
            shown = fmt(value)
        plan['inputs'][name] = value
        default = item.get('DEFAULT')
        if default is None:
            plan['notes'].append(f'{name} has no DEFAULT, both at {shown}')
        elif kind_of in ('float', 'point2D') and not same_value(default, value):
            plan['notes'].append(f'{name}: DEFAULT {fmt(default)} outside MIN..MAX, both at {shown}')
    noise = hash_noise(code)
    if noise:
        plan['not_comparable'] = f'hash noise ({noise})'
    elif plan['uses_date'] and not faketime:
        plan['not_comparable'] = 'uses DATE (install faketime to pin ours)'
    return plan


def fft_bins(item):
    maximum = item.get('MAX')
    if isinstance(maximum, (int, float)) and maximum >= 0.5:
        return int(round(min(maximum, 4096)))
    return 256


def same_value(a, b):
    a = a if isinstance(a, list) else [a]
    b = b if isinstance(b, list) else [b]
    return len(a) == len(b) and all(isinstance(x, (int, float)) and abs(x - y) <= 1e-5 * max(1.0, abs(x))
                                    for x, y in zip(a, b))


def fmt(value):
    if isinstance(value, list):
        return '(' + ', '.join(fmt(v) for v in value) + ')'
    if isinstance(value, bool):
        return 'true' if value else 'false'
    return f'{value:g}' if isinstance(value, float) else str(value)


def frame_times():
    # The same doubles our host sends (k / fps), so both sides round them to the same floats.
    return [{'time': k / FPS, 'timedelta': (k / FPS - (k - 1) / FPS) if k else 0.0, 'frameindex': k}
            for k in range(FRAMES)]


def render_reference(harness, plans, pictures, width, height, work, out, accurate_trig):
    """One browser run for every shader; {shader path: its entry in the harness's summary}."""
    jobs = []
    for plan in plans.values():
        images = {'*': pictures['start']}
        if plan['kind'] == 'transition':
            images['endImage'] = pictures['end']
        for name in plan['unfed_images']:
            images[name] = transparent_picture(work, width, height)
        for name, bins in plan['audio'].items():
            images[name] = silent_fft(work, bins)
        jobs.append({'name': plan['job'], 'shader': plan['path'], 'width': width, 'height': height,
                     'images': images, 'inputs': plan['inputs'], 'frames': frame_times(),
                     'date': REFERENCE_DATE})
    if not jobs:
        return {}
    jobs_file = os.path.join(work, 'jobs.json')
    with open(jobs_file, 'w') as f:
        json.dump(jobs, f, indent=1)
    trig = ' with accurate trigonometry' if accurate_trig else ''
    print(f'isf_compare: the reference renders {len(jobs)} shaders{trig}', file=sys.stderr, flush=True)
    command = ['node', os.path.join(harness, 'isfref.js'), '--jobs', jobs_file, '--out', out, '--quiet']
    run = subprocess.run(command + (['--accurate-trig'] if accurate_trig else []), capture_output=True, text=True)
    summary_path = os.path.join(out, 'summary.json')
    if run.returncode != 0 or not os.path.exists(summary_path):
        error = (run.stderr.strip().splitlines() or ['exit status %d' % run.returncode])[-1]
        return {path: {'ok': False, 'reason': error} for path in plans}
    entries = {job['name']: job for job in json.load(open(summary_path))['jobs']}
    return {path: entries.get(plan['job']) for path, plan in plans.items()}


def transparent_picture(work, width, height):
    path = os.path.join(work, 'transparent.png')
    if not os.path.exists(path):
        Image.fromarray(np.zeros((height, width, 4), np.uint8), 'RGBA').save(path)
    return path


def silent_fft(work, bins):
    path = os.path.join(work, f'fft-{bins}.png')
    if not os.path.exists(path):
        picture = np.zeros((1, bins, 4), np.uint8)
        picture[..., 3] = 255
        Image.fromarray(picture, 'RGBA').save(path)
    return path


def render_ours(zelto_render, plugin, plan, pictures, width, height, out, faketime):
    command = [zelto_render, '--plugin', plugin, '--size', f'{width}x{height}', '--frames', str(FRAMES),
               '--fps', str(FPS), '--out', out, '--quiet']
    # A filter's first further image is its second input; the reference reads the same picture
    # for every image but a transition's endImage. zelto_render feeds at most two.
    if plan['kind'] != 'generator' or plan['further_images'] > 0:
        command += ['--input', pictures['start']]
    if plan['kind'] == 'transition':
        command += ['--input2', pictures['end']]
    elif plan['kind'] == 'filter' and plan['further_images'] > 0:
        command += ['--input2', pictures['start']]
    for assignment in plan['params'] + [f'{k}={v}' for k, v in NEUTRAL_CONTROLS.items()]:
        command += ['--param', assignment]
    env = dict(os.environ)
    if plan['uses_date'] and faketime:
        # Frozen wall clock at the reference's DATE; the steady clock stays real.
        env.update(LD_PRELOAD=faketime, FAKETIME='2024-01-01 12:00:00', FAKETIME_DONT_FAKE_MONOTONIC='1', TZ='UTC')
    os.makedirs(out, exist_ok=True)
    try:
        run = subprocess.run(command, capture_output=True, text=True, env=env, timeout=600)
    except subprocess.TimeoutExpired:
        return 'zelto_render took more than 600 s'
    if run.returncode != 0:
        lines = [l for l in run.stderr.splitlines() if l.strip() and not l.startswith('GL state')]
        return (lines or [f'exit status {run.returncode}'])[-1]
    return None


def judge(plan, zelto_render, pictures, width, height, work, references, faketime, keep):
    """Ours as converted against the reference as it is, then with accurate trigonometry; a shader
    that matches neither is rendered again with the undefined built-ins read as the reference reads
    them (see the help's verdicts)."""
    name, kind = plan['name'], plan['kind']
    notes = plan['notes']
    reference = references[False][1].get(plan['path'])
    if not reference or not reference.get('ok'):
        why = (reference or {}).get('reason') or (reference or {}).get('error') or 'no result'
        category = (reference or {}).get('category')
        return Result(name, kind, 'reference failed', f'[{category}] {why}' if category else why, notes=notes)
    tries = {}  # (reading, accurate trigonometry) -> comparison
    for reading in ('pinned', 'reference'):
        # Named by job: zelto_render takes "VVMotionBlur 3.0" for a file of an unknown format.
        ours_dir = os.path.join(work, 'ours-' + reading, plan['job'])
        plugin = plugin_path(work, plan['path'], reading)
        if reading == 'reference' and not os.path.exists(plugin):
            break  # a zelto_isf without --undefined-builtins: no second try
        failure = render_ours(zelto_render, plugin, plan, pictures, width, height, ours_dir, faketime)
        if failure:
            return Result(name, kind, 'ours failed', failure, notes=notes)
        for trig in (False, True):
            folder, entries = references[trig]
            entry = entries.get(plan['path'])
            if entry and entry.get('ok'):
                tries[reading, trig] = compare(ours_dir, folder, entry, keep and (name, reading, trig))
        if any(c.matches for (r, _), c in tries.items() if r == reading) or plan['not_comparable']:
            break
    plain = tries[('pinned', False)]
    if plain.error:
        return Result(name, kind, 'differs', plain.error, notes=notes)
    if plan['not_comparable']:
        return Result(name, kind, 'not comparable', plan['not_comparable'], plain.figures, notes)
    if plain.matches:
        return Result(name, kind, 'match', '', plain.figures, notes)
    trig = tries.get(('pinned', True))
    if trig and trig.matches:
        return Result(name, kind, 'reference trigonometry', '', plain.figures, notes,
                      ('with accurate trigonometry', trig.figures))
    for key, what in ((('reference', False), 'read as the reference'),
                      (('reference', True), 'read as the reference, accurate trigonometry')):
        other = tries.get(key)
        if other and other.matches:
            return Result(name, kind, 'depends on undefined built-ins', '', plain.figures, notes, (what, other.figures))
    return Result(name, kind, 'differs', plain.description, plain.figures, notes)


class Comparison:
    def __init__(self, figures=None, matches=False, description='', error=None):
        self.figures, self.matches, self.description, self.error = figures, matches, description, error


def compare(ours_dir, reference_dir, reference, keep):
    shares, worst, where = [], 0, None
    for k, frame in enumerate(reference['frames']):
        ours_straight = load(os.path.join(ours_dir, f'frame_{k:04d}.png'))
        ref_straight = load(os.path.join(reference_dir, frame['file']))
        if ours_straight.shape != ref_straight.shape:
            return Comparison(error=f'frame {k}: ours {ours_straight.shape[1]}x{ours_straight.shape[0]}, '
                              f'reference {ref_straight.shape[1]}x{ref_straight.shape[0]}')
        ours = premultiply_8bit(ours_straight).astype(np.float64)
        ref = ref_straight.astype(np.float64)
        ref[..., :3] *= ref[..., 3:4] / 255.0
        difference = np.abs(ours - ref)
        largest = difference.max(axis=2)
        bad = largest > TOLERANCE + 1e-6
        shares.append(1.0 - bad.mean())
        frame_worst = int(math.ceil(largest.max() - 1e-6))
        if frame_worst > worst:
            y, x = np.unravel_index(np.argmax(largest), largest.shape)
            worst, where = frame_worst, (k, x, y, ours[y, x], ref[y, x], bad)
        if keep:
            name, reading, trig = keep
            suffix = ('' if reading == 'pinned' else '_asref') + ('_trig' if trig else '')
            keep_frame(KEEP_FOLDER[0], name[:-3] + suffix, k, ours_straight, ref_straight, difference)
    share = min(shares)
    matches = share >= MATCH_SHARE
    return Comparison((share, worst), matches, '' if matches else describe(shares, where))


def describe(shares, where):
    """Where it differs most: the frames' shares, the worst pixel's values and the region that differs."""
    k, x, y, ours, ref, bad = where
    rows, columns = np.nonzero(bad)
    region = f'x {columns.min()}-{columns.max()}, y {rows.min()}-{rows.max()}' if len(rows) else 'none'
    return (f'frames {" ".join(f"{s * 100:.1f}%" for s in shares)}; worst at ({x},{y}) frame {k} '
            f'(top-left origin, premultiplied): ours {pixel(ours)} reference {pixel(ref)}; '
            f'frame {k} differs in {region}')


def pixel(values):
    return '(' + ','.join(str(int(round(v))) for v in values) + ')'


def load(path):
    return np.asarray(Image.open(path).convert('RGBA')).astype(np.int64)


def keep_frame(folder, stem_name, k, ours, ref, difference):
    os.makedirs(folder, exist_ok=True)
    stem = os.path.join(folder, f'{stem_name}_f{k}')
    Image.fromarray(ours.astype(np.uint8), 'RGBA').save(stem + '_ours.png')
    Image.fromarray(ref.astype(np.uint8), 'RGBA').save(stem + '_ref.png')
    # Each colour channel shows its own difference or alpha's, whichever is larger.
    amplified = np.maximum(difference[..., :3], difference[..., 3:4]) * 16
    opaque = np.dstack([np.clip(amplified, 0, 255), np.full(amplified.shape[:2], 255.0)])
    Image.fromarray(opaque.astype(np.uint8), 'RGBA').save(stem + '_diff.png')


def summarise(results):
    lines = []
    for kind in KINDS:
        mine = [r for r in results if r.kind == kind]
        if not mine:
            continue
        comparable = [r for r in mine if r.verdict in COMPARED]
        counts = {v: sum(r.verdict == v for r in mine) for v in COMPARED}
        matched = counts['match'] + counts['reference trigonometry']
        percent = f'{matched / len(comparable):.0%}' if comparable else 'none comparable'
        others = ', '.join(f'{sum(r.verdict == v for r in mine)} {v}'
                           for v in ('not comparable', 'reference failed', 'ours failed')
                           if any(r.verdict == v for r in mine))
        lines.append(f'{kind + "s:":<13}{len(mine):>4}, comparable {len(comparable)}, matched {matched} ({percent}: '
                     f'{counts["match"]} match, {counts["reference trigonometry"]} reference trigonometry), '
                     f'{counts["depends on undefined built-ins"]} depend on undefined built-ins, '
                     f'{counts["differs"]} differ' + (f'; {others}' if others else ''))
    refused = sum(r.verdict == 'refused' for r in results)
    if refused:
        lines.append(f'{"refused:":<13}{refused:>4}')
    return lines


def write_markdown(path, results, summary, width, height):
    with open(path, 'w') as f:
        f.write(f'{len(results)} shaders at {width}x{height}, {FRAMES} frames; a pixel matches within '
                f'{TOLERANCE}/255 premultiplied, a shader when {MATCH_SHARE:.0%} of every frame does.\n\n')
        for line in summary:
            f.write(f'- {line}\n')
        f.write('\n| Shader | Kind | Result | Within 3/255 | Worst | Reason or notes |\n| --- | --- | --- | --- | --- | --- |\n')
        for r in results:
            share = f'{r.figures[0] * 100:.2f}%' if r.figures else ''
            worst = f'{r.figures[1]}/255' if r.figures else ''
            other = [f'{r.other[0]}: {figures_text(r.other[1])}'] if r.other else []
            why = '; '.join(([r.detail] if r.verdict not in COMPARED else []) + other + r.notes)
            f.write(f'| {r.name} | {r.kind} | {r.verdict} | {share} | {worst} | {why.replace("|", "/")} |\n')


if __name__ == '__main__':
    main()
