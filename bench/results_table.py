"""Turns hyperfine's JSON export of bench/compare.sh into the table that it
prints (Markdown, for the README) and the data of its chart."""
import argparse
import json
import statistics


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("results")
    parser.add_argument("--input-bytes", type=int, required=True)
    parser.add_argument("--links", type=int, required=True)
    parser.add_argument("--runs", type=int, required=True)
    parser.add_argument("--machine", required=True)
    parser.add_argument("--floors", help="a file of lines: contender TAB the contender that is its floor")
    parser.add_argument("--table", required=True)
    parser.add_argument("--chart-data", required=True)
    arguments = parser.parse_args()

    with open(arguments.results) as results_file:
        results = json.load(results_file)["results"]
    medians = {result["command"]: statistics.median(result["times"]) for result in results}
    floor = next(median for name, median in medians.items() if "copy floor" in name)
    cat = next(median for name, median in medians.items() if name == "cat")
    megabytes = arguments.input_bytes / 1e6
    floors = {}
    if arguments.floors:
        with open(arguments.floors) as floors_file:
            for line in floors_file:
                name, _, own = line.rstrip("\n").partition("\t")
                if own:
                    floors[name] = own

    lines = [
        f"{arguments.links} links, {megabytes:.1f} MB of input; median of {arguments.runs} runs after one warm-up; "
        f"{arguments.machine}",
        "",
        "| contender | median s | MB/s of the list | × copy | × cat | × its floor |",
        "|---|---:|---:|---:|---:|---:|",
    ]
    chart = []
    for name, median in medians.items():
        own = f"{median / medians[floors[name]]:.1f}" if name in floors and floors[name] in medians else ""
        lines.append(
            f"| {name} | {median:.3f} | {megabytes / median:.0f} | {median / floor:.1f} | {median / cat:.1f} | {own} |")
        colour = 0x2B6CB0 if name.startswith("quorvane") else 0x9AA5B1
        chart.append(f'"{name}"\t{median:.6f}\t{median / floor:.2f}\t{colour}')
    table = "\n".join(lines) + "\n"
    print(table, end="")
    with open(arguments.table, "w") as table_file:
        table_file.write(table)
    with open(arguments.chart_data, "w") as chart_file:
        chart_file.write("\n".join(chart) + "\n")


main()
