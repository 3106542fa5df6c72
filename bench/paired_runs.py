"""Times groups of commands interleaved, round by round, for the benchmark
scripts: each group's first command is its yardstick (a copy of the same
bytes, a plain run), and every round runs each command of the group once, in
turn, forwards in even rounds and backwards in odd ones, so that a drift of
the machine's speed falls on all of them alike and a ratio can be taken round
by round. Around every timed run a prepare and a cleanup command run untimed:
the cleanup removes what the run wrote at once, so that every run writes a
fresh file into pages the system freed a moment before. On a virtual machine
pages freed for longer than about a second may have gone back to the host,
and writing into them costs up to three times as much: a benchmark that
rewrites one output file, or leaves a pause before a run, sees two speeds.
Here a copy right after a copy always ran at full speed, but right after
another program's run it was at times three to six times as slow: with
--warm-file, before every run (after its prepare) N MiB of zeros are written
to that file in 1 MiB pieces and removed again, untimed, so that every run
starts just after the same large write, whatever ran before it.

A run is timed by timed-run (bench/timed-run.c) from just before the process
is started to just after it is reaped; its user and system seconds and its
peak resident set are the system's own accounting of it (wait4). A command
of one program with redirections of its standard streams and variables
before it is started directly, any other through /bin/sh.

    paired_runs.py --timer TIMED-RUN --spec FILE --runs R [--warmup W] --output FILE.json
                   [--append] [--warm-file FILE --warm-mib N]
                   [--context KEY=VALUE ...]

The spec holds one command a line, its fields separated by tabs: group,
identifier, name, prepare, command, cleanup (prepare and cleanup may be
empty). Lines of one group follow each other, the yardstick first. A command
that fails, or whose prepare or cleanup fails, stops the benchmark. What a
command writes to its standard output, unless redirected, goes to /dev/null;
its standard error to a file, shown when it fails.

It measures and never judges: the tables and the targets are
results_table.py's."""
import argparse
import json
import os
import platform
import shlex
import statistics
import subprocess
import sys
import tempfile
import time

SHELL_SYNTAX = set("|;&$`(){}*?[]~\n\\")


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--timer", required=True, help="the timed-run program")
    parser.add_argument("--spec", required=True)
    parser.add_argument("--runs", type=int, required=True)
    parser.add_argument("--warmup", type=int, default=1)
    parser.add_argument("--output", required=True)
    parser.add_argument("--append", action="store_true", help="add the groups to those the output holds")
    parser.add_argument("--warm-file", help="the file written and removed again before every timed run")
    parser.add_argument("--warm-mib", type=int, default=0, help="how many MiB of it (default 0: none)")
    parser.add_argument("--context", action="append", default=[], metavar="KEY=VALUE")
    arguments = parser.parse_args()
    if arguments.runs < 1 or arguments.warmup < 0:
        parser.error("--runs must be at least 1 and --warmup not negative")
    return arguments


def read_spec(path):
    groups = []
    with open(path, encoding="utf-8") as spec:
        for number, line in enumerate(spec, 1):
            line = line.rstrip("\n")
            if not line:
                continue
            fields = line.split("\t")
            if len(fields) != 6:
                sys.exit(f"{path}:{number}: {len(fields)} fields, not 6")
            group, identifier, name, prepare, command, cleanup = fields
            if not groups or groups[-1]["name"] != group:
                if any(known["name"] == group for known in groups):
                    sys.exit(f"{path}:{number}: the lines of group '{group}' are not together")
                groups.append({"name": group, "commands": []})
            groups[-1]["commands"].append({
                "id": identifier, "name": name, "prepare": prepare, "command": command, "cleanup": cleanup,
                "launch": launch_of(command),
            })
    return groups


def launch_of(command):
    """The program, its arguments, its variables and its redirections, or
    None where the command needs a shell."""
    if any(character in SHELL_SYNTAX for character in command):
        return None
    try:
        words = shlex.split(command)
    except ValueError:
        return None
    environment = {}
    while words and "=" in words[0] and words[0].split("=", 1)[0].isidentifier():
        name, _, value = words.pop(0).partition("=")
        environment[name] = value
    redirections = []  # (descriptor, path, flags)
    argv = []
    forms = (("2>>", 2, os.O_APPEND), ("2>", 2, os.O_TRUNC), (">>", 1, os.O_APPEND), (">", 1, os.O_TRUNC),
             ("<", 0, None))
    index = 0
    while index < len(words):
        word = words[index]
        form = next((form for form in forms if word.startswith(form[0])), None)
        if form is None:
            if "<" in word or ">" in word:
                return None
            argv.append(word)
            index += 1
            continue
        operator, descriptor, mode = form
        target = word[len(operator):]
        if not target:
            index += 1
            if index == len(words):
                return None
            target = words[index]
        if target.startswith("&") or "<" in target or ">" in target:
            return None
        flags = os.O_RDONLY if mode is None else os.O_WRONLY | os.O_CREAT | mode
        redirections.append((descriptor, target, flags))
        index += 1
    if not argv:
        return None
    return {"argv": argv, "environment": environment, "redirections": redirections}


def run_untimed(command, what):
    if not command:
        return
    finished = subprocess.run(["/bin/sh", "-c", command], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE)
    if finished.returncode != 0:
        sys.exit(f"paired_runs: the {what} failed ({finished.returncode}): {command}\n"
                 f"{finished.stderr.decode(errors='replace')[:2000]}")


def warm(path, mebibytes):
    """Writes MEBIBYTES of zeros to PATH in 1 MiB pieces and removes it, so
    that the pages the next run writes into were in use a moment before."""
    if not path or mebibytes <= 0:
        return
    piece = bytes(1 << 20)
    descriptor = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
    try:
        for _ in range(mebibytes):
            os.write(descriptor, piece)
    finally:
        os.close(descriptor)
        os.unlink(path)


def run_timed(timer, command, stderr_path):
    launch = command["launch"] or {"argv": ["/bin/sh", "-c", command["command"]], "environment": {},
                                   "redirections": []}
    options = ["--err", stderr_path]
    for name, value in launch["environment"].items():
        options += ["--env", f"{name}={value}"]
    for descriptor, path, flags in launch["redirections"]:
        stream = {0: "in", 1: "out", 2: "err"}[descriptor]
        options += [f"--append-{stream}" if flags & os.O_APPEND else f"--{stream}", path]
    finished = subprocess.run([timer, *options, "--", *launch["argv"]], stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if finished.returncode != 0:
        sys.exit(f"paired_runs: {timer} could not run {command['name']}: {finished.stderr.decode(errors='replace')}")
    nanoseconds, user, system, peak, code = (int(field) for field in finished.stdout.split())
    if code != 0:
        with open(stderr_path, errors="replace") as stderr:
            sys.exit(f"paired_runs: {command['name']} exited with {code}: {command['command']}\n{stderr.read(2000)}")
    return nanoseconds / 1e9, user / 1e6, system / 1e6, peak


def run_group(timer, group, runs, warmup, stderr_path, warming):
    commands = group["commands"]
    for command in commands:
        command.update(seconds=[], user=[], system=[], peak_kib=[])
    for round_number in range(warmup + runs):
        order = commands if round_number % 2 == 0 else commands[::-1]
        for command in order:
            run_untimed(command["prepare"], f"prepare of {command['name']}")
            warm(*warming)
            seconds, user, system, peak = run_timed(timer, command, stderr_path)
            run_untimed(command["cleanup"], f"cleanup of {command['name']}")
            if round_number >= warmup:
                command["seconds"].append(seconds)
                command["user"].append(user)
                command["system"].append(system)
                command["peak_kib"].append(peak)
    yardstick = commands[0]
    for command in commands:
        del command["launch"]
        line = (f"  {command['name']}: {statistics.median(command['seconds']):.3f} s "
                f"(user {statistics.median(command['user']):.3f}, sys {statistics.median(command['system']):.3f}), "
                f"{max(command['peak_kib']) / 1024:.1f} MiB")
        if command is not yardstick:
            ratios = [own / floor for own, floor in zip(command["seconds"], yardstick["seconds"])]
            line += f", {statistics.median(ratios):.2f} x {yardstick['name']}"
        print(line, file=sys.stderr)


def machine():
    model = ""
    try:
        with open("/proc/cpuinfo") as cpuinfo:
            model = next((line.split(":", 1)[1].strip() for line in cpuinfo if line.startswith("model name")), "")
    except OSError:
        pass
    # Other work on the machine shows in the load when the runs begin.
    return {"cores": os.cpu_count(), "cores_usable": len(os.sched_getaffinity(0)), "processor": model,
            "system": f"{platform.system()} {platform.release()}", "load_average": os.getloadavg()[0]}


def main():
    arguments = parse_arguments()
    groups = read_spec(arguments.spec)
    context = dict(item.partition("=")[::2] for item in arguments.context)
    started = time.strftime("%Y-%m-%d %H:%M:%S %Z")
    for group in groups:
        group["context"] = context
    with tempfile.NamedTemporaryFile(prefix="paired-runs-stderr.") as stderr_file:
        for group in groups:
            names = ", ".join(command["name"] for command in group["commands"])
            print(f"paired_runs: {group['name']}: {names}; {arguments.runs} rounds after {arguments.warmup}",
                  file=sys.stderr)
            run_group(arguments.timer, group, arguments.runs, arguments.warmup, stderr_file.name,
                      (arguments.warm_file, arguments.warm_mib))
    result = {"started": started, "runs": arguments.runs, "warmup": arguments.warmup,
              "warm_mib": arguments.warm_mib, "machine": machine(),
              "context": context, "groups": groups}
    if arguments.append and os.path.exists(arguments.output):
        with open(arguments.output, encoding="utf-8") as earlier:
            result = json.load(earlier)
        result["groups"] += groups
    with open(arguments.output, "w", encoding="utf-8") as output:
        json.dump(result, output, indent=1, ensure_ascii=False)
        output.write("\n")


main()
