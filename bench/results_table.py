"""The tables of the benchmark scripts' runs, from bench/paired_runs.py's
JSON, with the targets beside the figures.

    results_table.py RESULTS.json [--markdown FILE] [--chart-data FILE]
    results_table.py --readme [--update README.md] RESULTS.json...

The first prints one script's runs, group by group: each run's median
seconds, user and system seconds and peak memory, and each contender's ratio
to its group's yardstick taken round by round (the median, and the middle
half of the rounds), then the targets that its runs answer. The second prints
the targets of every results file given, the README's table; with --update it
replaces the table between README.md's markers."""
import argparse
import dataclasses
import json
import statistics
import sys

README_BEGIN = "<!-- speed table: bench/results_table.py --readme -->"
README_END = "<!-- end of the speed table -->"


@dataclasses.dataclass
class Target:
    """A ratio of two runs of one group (the time of `of` over the time of
    `beside`) at most or at least a bound, or a peak memory at most a bound."""
    text: str
    of: str
    beside: str = ""
    # Which of the two is quorvane's, whose run the build before has too:
    # "of", "beside" or "both".
    ours: str = "of"
    at_most: float = None
    at_least: float = None
    aim: float = None
    peak_mib_at_most: float = None
    # Peak bytes for every record that the directory of `of` holds beyond
    # that of `beside`, whose counts the runs' contexts give as
    # directory_records.
    bytes_a_record_at_most: float = None


TARGETS = [
    Target("conversion `--quiet` ≤ 1.5 × the copy (aim 1.2)", "convert-quiet", "copy", at_most=1.5, aim=1.2),
    Target("conversion `--quiet` ≥ 10 × as fast as the classic converter", "classic", "convert-quiet",
           ours="beside", at_least=10),
    Target("with the log to /dev/null ≤ 1.8 × the copy", "convert-log", "copy", at_most=1.8),
    Target("site import, 1 M into 1 M, ≤ 2.5 × a plain run", "site-million", "plain-next", at_most=2.5),
    Target("site import, 1 M into 1 M, ≤ 64 MiB", "site-million", peak_mib_at_most=64),
    Target("site import, 10 k into 1 M, ≤ 1.5 × reading links.db once", "site-cron", "read-directory",
           at_most=1.5),
    Target("site import, 10 k into 1 M and into 10 M: memory not grown by doubling (≤ 36 bytes a further "
           "record)", "site-cron-large", "site-cron", ours="both",
           bytes_a_record_at_most=36),
    Target("export of 1 M dated records ≤ 3 × a copy of links.db", "export", "copy-links-db", at_most=3),
]


def median(values):
    return statistics.median(values)


def middle_half(values):
    if len(values) < 2:
        return values[0], values[0]
    quartiles = statistics.quantiles(values, n=4, method="inclusive")
    return quartiles[0], quartiles[2]


def ratios(run, yardstick):
    return [own / floor for own, floor in zip(run["seconds"], yardstick["seconds"])]


def mebibytes(run):
    return max(run["peak_kib"]) / 1024


def load(path):
    with open(path, encoding="utf-8") as results_file:
        results = json.load(results_file)
    results["path"] = path
    return results


def find_run(results, identifier):
    """The run of that id and its group, or (None, None)."""
    for group in results["groups"]:
        for run in group["commands"]:
            if run["id"] == identifier:
                return run, group
    return None, None


def heading(results):
    context = results["context"]
    machine = results["machine"]
    parts = []
    one_size = context.get("script") != "scaling"
    if "links" in context and one_size:
        parts.append(f"{int(context['links']):,} links")
    if "input_bytes" in context and one_size:
        parts.append(f"{int(context['input_bytes']) / 1e6:.1f} MB of list")
    parts.append(f"median of {results['runs']} rounds after {results['warmup']} not counted")
    parts.append(f"commit {context.get('commit', 'unknown')}")
    if "before_commit" in context:
        parts.append(f"the build before: commit {context['before_commit']}")
    parts.append(f"{machine['cores_usable']} of {machine['cores']} cores usable ({machine['processor']}), "
                 f"{machine['system']}")
    if "load_average" in machine:
        parts.append(f"load {machine['load_average']:.1f} at the start")
    if "byte_search" in context:
        parts.append(f"byte search {context['byte_search']}")
    parts.append(f"files on {context.get('file_system', 'unknown')}")
    parts.append(f"workers: {context.get('jobs', 'unknown')}")
    parts.append(f"started {results['started']}")
    return "; ".join(parts)


def measure(target, results_list, build=""):
    """The figure the target asks for of this build (build "") or of the
    build before ("-before"): (the figure at length, in short, whether the
    target is met), or None when none of the results holds its runs."""
    of = target.of + (build if target.ours in ("of", "both") else "")
    beside_id = target.beside + (build if target.ours in ("beside", "both") else "")
    for results in results_list:
        run, group = find_run(results, of)
        if run is None:
            continue
        if target.peak_mib_at_most is not None:
            peak = mebibytes(run)
            return f"{peak:.1f} MiB", f"{peak:.1f} MiB", peak <= target.peak_mib_at_most
        if target.bytes_a_record_at_most is not None:
            smaller, smaller_group = find_run(results, beside_id)
            if smaller is None:
                continue
            records = int(group["context"]["directory_records"])
            fewer = int(smaller_group["context"]["directory_records"])
            growth = (max(run["peak_kib"]) - max(smaller["peak_kib"])) * 1024 / (records - fewer)
            text = (f"{growth:.0f} bytes a record ({mebibytes(smaller):.1f} MiB for {fewer:,} records, "
                    f"{mebibytes(run):.1f} MiB for {records:,})")
            return text, text, growth <= target.bytes_a_record_at_most
        beside = next((other for other in group["commands"] if other["id"] == beside_id), None)
        if beside is None:
            continue
        ratio = median(ratios(run, beside))
        low, high = middle_half(ratios(run, beside))
        own, floor = median(run["seconds"]), median(beside["seconds"])
        text = (f"{ratio:.2f} × (middle half {low:.2f}–{high:.2f}): {run['name']} {own:.3f} s, "
                f"{beside['name']} {floor:.3f} s")
        short = f"{ratio:.2f} × ({own:.3f} s against {floor:.3f} s)"
        if target.at_most is not None:
            met = ratio <= target.at_most
            if met and target.aim is not None and ratio > target.aim:
                text += f", above the aim of {target.aim}"
            return text, short, met
        return text, short, ratio >= target.at_least
    return None


def targets_table(results_list, short=False):
    """A row for each target that the results answer, this build's figure
    and, where the results hold its runs, the build before's."""
    rows = []
    for target in TARGETS:
        measured = measure(target, results_list)
        if measured is None:
            continue
        before = measure(target, results_list, "-before")
        rows.append((target, measured, before))
    if not rows:
        return []
    with_before = any(before for _, _, before in rows)
    lines = ["| target | this build | met |" + (" the build before | met |" if with_before else ""),
             "|---|---|---|" + ("---|---|" if with_before else "")]
    for target, measured, before in rows:
        figure = measured[1] if short else measured[0]
        line = f"| {target.text} | {figure} | {'yes' if measured[2] else 'no'} |"
        if with_before:
            line += (f" {before[1] if short else before[0]} | {'yes' if before[2] else 'no'} |" if before
                     else " | |")
        lines.append(line)
    return lines


def runs_table(results):
    lines = [
        "| run | median s (middle half) | user s | sys s | peak MiB | beside | × it, round by round (middle half) |",
        "|---|---:|---:|---:|---:|---|---:|",
    ]
    for group in results["groups"]:
        yardstick = group["commands"][0]
        for run in group["commands"]:
            low, high = middle_half(run["seconds"])
            figures = (f"| {run['name']} | {median(run['seconds']):.3f} ({low:.3f}–{high:.3f}) | "
                       f"{median(run['user']):.3f} | "
                       f"{median(run['system']):.3f} | {mebibytes(run):.1f} |")
            if run is yardstick:
                lines.append(f"{figures} | |")
            else:
                low, high = middle_half(ratios(run, yardstick))
                lines.append(f"{figures} {yardstick['name']} | {median(ratios(run, yardstick)):.2f} "
                             f"({low:.2f}–{high:.2f}) |")
    return lines


def scaling_table(results):
    lines = [
        "| links | MB | median s | user s | sys s | MB/s | s per million links | × the copy (middle half) "
        "| peak MiB |",
        "|---:|---:|---:|---:|---:|---:|---:|---:|---:|",
    ]
    for group in results["groups"]:
        copy, run = group["commands"][0], group["commands"][1]
        links = int(group["context"]["links"])
        megabytes = int(group["context"]["input_bytes"]) / 1e6
        seconds = median(run["seconds"])
        low, high = middle_half(ratios(run, copy))
        lines.append(f"| {links:,} | {megabytes:.1f} | {seconds:.3f} | {median(run['user']):.3f} | "
                     f"{median(run['system']):.3f} | {megabytes / seconds:.0f} | {seconds * 1e6 / links:.3f} | "
                     f"{median(ratios(run, copy)):.2f} ({low:.2f}–{high:.2f}) | {mebibytes(run):.1f} |")
    return lines


def chart_rows(results):
    """The conversion's contenders beside the copy: name, median seconds, ratio, colour."""
    rows = []
    copy_shown = False
    for group in results["groups"]:
        yardstick = group["commands"][0]
        if yardstick["id"] != "copy":
            continue
        for run in group["commands"]:
            if run is yardstick and copy_shown:
                continue
            copy_shown = True
            ratio = median(ratios(run, yardstick))
            colour = 0x9AA5B1  # grey for the others, blue for this build, light blue for the build before
            if run["id"].startswith("convert"):
                colour = 0x90B4E0 if run["id"].endswith("-before") else 0x2B6CB0
            rows.append(f'"{run["name"]}"\t{median(run["seconds"]):.6f}\t{ratio:.2f}\t{colour}')
    return rows


def script_tables(arguments):
    results = load(arguments.results[0])
    if results["context"].get("script") == "scaling":
        body = scaling_table(results)
    else:
        body = runs_table(results)
    lines = [heading(results), "", *body]
    targets = targets_table([results])
    if targets:
        lines += ["", "Targets:", "", *targets]
    text = "\n".join(lines) + "\n"
    print(text, end="")
    if arguments.markdown:
        with open(arguments.markdown, "w", encoding="utf-8") as table_file:
            table_file.write(text)
    if arguments.chart_data:
        with open(arguments.chart_data, "w", encoding="utf-8") as chart_file:
            chart_file.write("\n".join(chart_rows(results)) + "\n")


def readme_table(arguments):
    results_list = [load(path) for path in arguments.results]
    def source(result):
        context = result["context"]
        before = f", the build before {context['before_commit']}" if "before_commit" in context else ""
        return (f"`{result['path'].split('/')[-1]}`: commit {context.get('commit', 'unknown')}{before}, "
                f"{result['started']}, median of {result['runs']} rounds")
    sources = "; ".join(source(result) for result in results_list)
    lines = [README_BEGIN, *targets_table(results_list, short=True), "",
             f"From the last run of the scripts ({sources}; `bench/results/`), made by "
             "`bench/results_table.py --readme`.", README_END]
    text = "\n".join(lines) + "\n"
    print(text, end="")
    if arguments.update:
        with open(arguments.update, encoding="utf-8") as readme_file:
            readme = readme_file.read()
        begin, end = readme.find(README_BEGIN), readme.find(README_END)
        if begin < 0 or end < begin:
            sys.exit(f"results_table: {arguments.update} has no speed table between its markers")
        readme = readme[:begin] + text + readme[end + len(README_END) + 1:]
        with open(arguments.update, "w", encoding="utf-8") as readme_file:
            readme_file.write(readme)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("results", nargs="+")
    parser.add_argument("--markdown", help="write the tables there too")
    parser.add_argument("--chart-data", help="write the conversion's chart data there")
    parser.add_argument("--readme", action="store_true", help="the targets of all results given")
    parser.add_argument("--update", help="with --readme: replace the table in that README")
    arguments = parser.parse_args()
    if arguments.readme:
        readme_table(arguments)
    elif len(arguments.results) != 1:
        parser.error("give one results file, or --readme")
    else:
        script_tables(arguments)


main()
