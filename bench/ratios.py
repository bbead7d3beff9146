#!/usr/bin/env python3
"""Prints the comparisons of one run of the benchmarks as ratios, contestant / floor, with the aims they are
judged by. Reads the JSON results (--benchmark_out) that scripts/bench leaves in a folder, and the console
output of the programs that compare for themselves, named after the program."""

import json
import re
import sys
from pathlib import Path

# Parts of a run's name that say how it ran rather than what it measured.
RUN_OPTION = re.compile(r"^(iterations|repeats|min_time|min_warmup_time|threads):|^(manual_time|real_time)$")


def ratio_at_most(limit):
    return (f"ratio <= {limit}", lambda contestant, ratio: ratio <= limit)


def contestant_under(limit, unit):
    return (f"< {limit} {unit}", lambda contestant, ratio: contestant < limit)


# (what, program, contestant run, floor run, figure, unit, aim); the figure is a counter or a run's time. The
# two runs of a comparison took turns in one session of their program (or are each the median of processes
# of their own), so that they met the same load.
COMPARISONS = [
    ("key to paint 1 MB: window / QTextEdit", "EditorBenchmark", "typeIntoEditorWindow/MB:1",
     "typeIntoBareTextEdit/MB:1", "medianMs", "ms", contestant_under(4, "ms")),
    ("key to paint 1 MB: window / QPlainTextEdit", "EditorBenchmark", "typeIntoEditorWindow/MB:1",
     "typeIntoBarePlainTextEdit/MB:1", "medianMs", "ms", None),
    ("main-thread CPU key to paint 1 MB: window / QTextEdit", "EditorBenchmark", "typeIntoEditorWindow/MB:1",
     "typeIntoBareTextEdit/MB:1", "keyCpuMs", "ms", contestant_under(4, "ms")),
    ("main-thread CPU key to paint 1 MB: window / QPlainTextEdit", "EditorBenchmark", "typeIntoEditorWindow/MB:1",
     "typeIntoBarePlainTextEdit/MB:1", "keyCpuMs", "ms", None),
    ("key to paint 10 MB: window / QTextEdit", "EditorBenchmark", "typeIntoEditorWindow/MB:10",
     "typeIntoBareTextEdit/MB:10", "medianMs", "ms", None),
    ("key to paint 10 MB: window / QPlainTextEdit", "EditorBenchmark", "typeIntoEditorWindow/MB:10",
     "typeIntoBarePlainTextEdit/MB:10", "medianMs", "ms", None),
    ("key to paint, window: 10 MB / 1 MB", "EditorBenchmark", "typeIntoEditorWindow/MB:10",
     "typeIntoEditorWindow/MB:1", "medianMs", "ms", ratio_at_most(1.5)),
    ("idle CPU per key 1 MB: window / QTextEdit", "EditorBenchmark", "typeIntoEditorWindow/MB:1",
     "typeIntoBareTextEdit/MB:1", "idleCpuMs", "ms", None),
    ("idle CPU per key 10 MB: window / QTextEdit", "EditorBenchmark", "typeIntoEditorWindow/MB:10",
     "typeIntoBareTextEdit/MB:10", "idleCpuMs", "ms", None),
    ("open 1 MB to first paint: window / setPlainText", "EditorBenchmark", "openInEditorWindow/MB:1",
     "openInBareTextEdit/MB:1", "medianMs", "ms", ratio_at_most(1.5)),
    ("open 1 MB to index applied: window / setPlainText", "EditorBenchmark", "openInEditorWindow/MB:1",
     "openInBareTextEdit/MB:1", ("indexedMs", "medianMs"), "ms", None),
    ("index after a one-line edit 1 MB: worker's update / line split", "ScriptIndexBenchmark",
     "updateIndexFromTexts/MB:1", "splitLines/MB:1/crlf:0", "medianMs", "ms", None),
    ("index after a one-line edit 10 MB: worker's update / line split", "ScriptIndexBenchmark",
     "updateIndexFromTexts/MB:10", "splitLines/MB:10/crlf:0", "medianMs", "ms", contestant_under(10, "ms")),
    ("index after a one-line edit 10 MB: edit given / line split", "ScriptIndexBenchmark",
     "updateIndex/MB:10", "splitLines/MB:10/crlf:0", "medianMs", "ms", None),
    ("first update after a build 10 MB (fresh process): worker's update / line split", "ScriptIndexBenchmark",
     "firstUpdateAfterBuild/MB:10", "splitLines/MB:10/crlf:0", "medianMs", "ms", None),
    ("index 10 MB: full build / line split", "ScriptIndexBenchmark", "buildIndex/MB:10/crlf:0",
     "splitLines/MB:10/crlf:0", "medianMs", "ms", None),
    ("pause to index applied 1 MB: window / worker's update", "ScriptIndexBenchmark",
     "indexInEditorWindow/MB:1", "updateIndexFromTexts/MB:1", "medianMs", "ms", None),
    ("pause to index applied 10 MB: window / worker's update", "ScriptIndexBenchmark",
     "indexInEditorWindow/MB:10", "updateIndexFromTexts/MB:10", "medianMs", "ms", None),
    ("pause to index applied 10 MB: first key after opening / later keys", "ScriptIndexBenchmark",
     "firstKeyInEditorWindow/MB:10", "indexInEditorWindow/MB:10", "medianMs", "ms", None),
    ("key to index applied 10 MB, the pause included: window / worker's update", "ScriptIndexBenchmark",
     "indexInEditorWindow/MB:10", "updateIndexFromTexts/MB:10", ("keyToAppliedMs", "medianMs"), "ms", None),
    ("RSS 1 MB open: program / QTextEdit program", "MemoryBenchmark", "residentMemory/editorProgram",
     "residentMemory/bareTextEdit", "rssMB", "MB", ratio_at_most(1.3)),
    ("RSS 1 MB open: program / QPlainTextEdit program", "MemoryBenchmark", "residentMemory/editorProgram",
     "residentMemory/barePlainTextEdit", "rssMB", "MB", None),
    ("peak RSS 1 MB open: program / QTextEdit program", "MemoryBenchmark", "residentMemory/editorProgram",
     "residentMemory/bareTextEdit", "peakMB", "MB", None),
    ("open 50 MB, then laid out: script view / QTextEdit", "ScriptLayoutBenchmark",
     "openFiftyMegabytes/contestant:2/MB:1", "openFiftyMegabytes/contestant:0/MB:1", "real_time", "ms", None),
]

# Programs that print their own ratios: their lines that end in one ("1.69x") join the table as they are.
SELF_COMPARING = ["StartupBenchmark"]
SELF_COMPARED_ROW = re.compile(r"\d\.\d+x$")


def run_key(name):
    return "/".join(part for part in name.split("/") if not RUN_OPTION.match(part))


def load_runs(folder):
    """The runs of every result file by program and run name, and why runs or programs gave no figures (a
    run's error, such as "did not finish in 60 s"; a program that scripts/bench stopped, by the file it left
    beside its results)."""
    runs = {}
    failures = {}
    for path in sorted(folder.glob("*.stopped")):
        failures[path.stem] = path.read_text().strip()
    for path in sorted(folder.glob("*.json")):
        try:
            results = json.loads(path.read_text())
        except json.JSONDecodeError:
            failures.setdefault(path.stem, "unfinished results")
            continue
        program = Path(results.get("context", {}).get("executable", path.stem)).name
        for run in results.get("benchmarks", []):
            if run.get("run_type", "iteration") != "iteration":
                continue
            if run.get("error_occurred"):
                failures[(program, run_key(run["name"]))] = run.get("error_message", "failed")
            else:
                runs[(program, run_key(run["name"]))] = run
    return runs, failures


def figure(run, name):
    if run is None:
        return None
    value = run.get(name)
    return float(value) if isinstance(value, (int, float)) else None


def main():
    folder = Path(sys.argv[1] if len(sys.argv) > 1 else "build/release/bench-results")
    runs, failures = load_runs(folder)
    programs = {program for program, _ in runs} | {key for key in failures if isinstance(key, str)}
    rows = []
    for what, program, contestant_name, floor_name, figures, unit, aim in COMPARISONS:
        if program not in programs:
            continue
        contestant_figure, floor_figure = figures if isinstance(figures, tuple) else (figures, figures)
        contestant = figure(runs.get((program, contestant_name)), contestant_figure)
        floor = figure(runs.get((program, floor_name)), floor_figure)
        if contestant is None or floor is None:
            def shown(value, name):
                if value is not None:
                    return f"{value:.1f} {unit}"
                return failures.get((program, name), failures.get(program, "not measured"))
            rows.append((what, shown(contestant, contestant_name), shown(floor, floor_name), "-", ""))
            continue
        ratio = contestant / floor if floor else float("inf")
        judged = ""
        if aim:
            judged = f"{aim[0]}: {'met' if aim[1](contestant, ratio) else 'NOT MET'}"
        rows.append((what, f"{contestant:.1f} {unit}", f"{floor:.1f} {unit}", f"{ratio:.2f}", judged))

    width = max([len(row[0]) for row in rows] + [10])
    figure_width = max([len(row[1]) for row in rows] + [len(row[2]) for row in rows] + [11])
    if rows:
        print(f"\n{'comparison':<{width}}  {'contestant':>{figure_width}}  {'floor':>{figure_width}}  {'ratio':>6}  aim")
        for what, contestant, floor, ratio, judged in rows:
            print(f"{what:<{width}}  {contestant:>{figure_width}}  {floor:>{figure_width}}  {ratio:>6}  {judged}")
    for program in SELF_COMPARING:
        output = folder / f"{program}.txt"
        if output.exists():
            lines = [line.strip() for line in output.read_text().splitlines() if SELF_COMPARED_ROW.search(line)]
            for line in lines:
                print(f"{program}: {line}")


if __name__ == "__main__":
    main()
