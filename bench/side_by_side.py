#!/usr/bin/env python3
"""Whole runs of drav measured side by side with their floors.

Every figure comes from complete drav processes against the bundled test
server: wall time, CPU time and peak memory are those of the child as wait4()
reports them. The figures of how a flood of output ends drive drav's window
with xdotool, as a user would, and time the run from the click or key. Each figure is printed as one line, "figure: value (goal)",
followed by the raw numbers it was computed from.

scripts/bench.sh builds the programs, makes the work directory, starts the
server and runs this.
"""

import argparse
import filecmp
import os
import platform
import resource
import shutil
import statistics
import subprocess
import sys
import threading
import time
from dataclasses import dataclass, field, replace
from itertools import chain, repeat
from pathlib import Path
from typing import Callable, Optional

BENCH_DIR = Path(__file__).resolve().parent

LOCKSTEP_COMMANDS = 50_000
FLOOD_LINES = 1_000_000
# "<text> <i>\n" with this text is 80 bytes for the six-digit numbers that
# make up most of the reply.
FLOOD_TEXT = "x" * 72
LONG_LINE = 10_000_000
INTERACTIVE_LINES = 20_000
MANY_VARIABLES = 10_000
FEW_VARIABLES = 10
LONG_BLOCK = 100_000
SHORT_BLOCK = 10
# The loop counts in six significant digits, so no count goes beyond this.
MOST_PASSES = 999_999

# Below this much CPU time the noise of a whole run swamps the work measured.
CALIBRATION_TARGET = 0.3
# Rounds of runs stop being repeated once they have taken this long.
REPEAT_BUDGET = 8.0
# How far from 1x an "about 1x" figure may lie and still count as met.
ABOUT_ONE = 1.3
# A run that takes longer than this is taken for a hang.
RUN_LIMIT = 300
# How long the server floods the window before the run is ended: a long
# flood, and a short one as the floor of its peak memory.
LONG_FLOOD = 10
SHORT_FLOOD = 2
FLOOD_END_RUNS = 3
# How long a window may take to appear, or a flood to start, before the run
# is taken for a failure; and how long after the click or key drav may take
# to end before it is taken for a hang.
FLOOD_STEP_LIMIT = 20
FLOOD_END_LIMIT = 30
# What a typed !exit ends the run with.
TYPED_EXIT_STATUS = 5


@dataclass
class Run:
    wall: float  # seconds
    cpu: float  # user + system seconds
    peak: int  # peak resident memory, bytes


@dataclass
class FloodEnd:
    seconds: float  # from the click or key that ends the run to drav's exit
    held: int  # drav's peak resident memory just before that click or key, bytes
    peak: int  # its peak over the whole run, as wait4 reports it, bytes
    lines: int  # the flood's lines in the -o file


class WrongRun(Exception):
    """A run that did not do what it should, so that its figure means nothing."""


@dataclass
class FloodSeries:
    """Runs of drav -i on a flood, each ended by end(window) after the flood
    has run that many seconds, or what went wrong in the first that failed."""
    seconds: int
    end: Callable[[str], None]
    status: int  # the exit status that the end should give
    runs: list = field(default_factory=list)
    fault: Optional[str] = None

    def median(self, measure):
        return statistics.median(measure(run) for run in self.runs)


@dataclass
class Command:
    argv: list
    env: dict
    cpus: Optional[set] = None  # the CPUs to run on; None: any


@dataclass
class Goal:
    text: str
    met: Optional[Callable[[float], bool]]  # None: a figure without a goal


def at_least(limit, unit="x"):
    return Goal(f">= {limit:,}{unit}", lambda value: value >= limit)


def at_most(limit, unit="x"):
    return Goal(f"<= {limit:,}{unit}", lambda value: value <= limit)


ABOUT_1X = Goal("about 1x", lambda value: 1 / ABOUT_ONE <= value <= ABOUT_ONE)
REFERENCE = Goal("for reference", None)


def report(figure, value, goal, details, shown="{:.2f}x"):
    verdict = "" if goal.met is None else (", met" if goal.met(value) else ", MISSED")
    print(f"{figure}: {shown.format(value)} (goal {goal.text}{verdict})  [{details}]", flush=True)


def report_wrong(figure, goal, fault):
    """A figure whose runs went wrong: what went wrong, in place of a value."""
    print(f"{figure}: WRONG (goal {goal.text}, MISSED)  [{fault}]", flush=True)


def report_time_to_exit(figure, series, remark=""):
    goal = at_most(1, " s")
    if series.fault:
        report_wrong(figure, goal, series.fault)
        return
    seconds = ", ".join(f"{run.seconds:.2f}" for run in series.runs)
    report(figure, series.median(lambda run: run.seconds), goal,
           f"runs {seconds} s, {series.median(lambda run: run.lines):,.0f} lines written{remark}", shown="{:.2f} s")


def report_flood_memory(long, short):
    figure = f"peak memory after {long.seconds} s of flood against {short.seconds} s"
    goal = at_most(1.2)
    if long.fault or short.fault:
        report_wrong(figure, goal, long.fault or short.fault)
        return

    def both(measure):
        return long.median(measure), short.median(measure)

    long_held, short_held = both(lambda run: run.held)
    long_peak, short_peak = both(lambda run: run.peak)
    long_lines, short_lines = both(lambda run: run.lines)
    report(figure, long_held / short_held, goal,
           f"{megabytes(long_held)} against {megabytes(short_held)} just before the click, for {long_lines:,.0f} "
           f"lines against {short_lines:,.0f}; {megabytes(long_peak)} against {megabytes(short_peak)} up to the exit")


def note(text):
    print(f"note: {text}", flush=True)


def run_once(command, stdout=subprocess.DEVNULL):
    """One whole run of a child; fails loudly when the child does."""
    pin = None if command.cpus is None else (lambda: os.sched_setaffinity(0, command.cpus))
    start = time.perf_counter()
    child = subprocess.Popen(command.argv, env=command.env, stdin=subprocess.DEVNULL, stdout=stdout,
                             stderr=subprocess.PIPE, preexec_fn=pin)
    hang = threading.Timer(RUN_LIMIT, child.kill)
    hang.start()
    # Read standard error while the child runs, so that it can never block
    # on a full pipe; wait4 then reaps it with its resource usage.
    errors = child.stderr.read()
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    hang.cancel()
    child.returncode = os.waitstatus_to_exitcode(status)
    child.stderr.close()
    if child.returncode != 0:
        why = f"took longer than {RUN_LIMIT} s" if wall >= RUN_LIMIT else f"ended with status {child.returncode}"
        shown = command.argv if len(command.argv) <= 8 else [*command.argv[:6], "...", command.argv[-1]]
        sys.exit(f"bench: {' '.join(shown)} {why}\n{errors.decode(errors='replace')}")
    return Run(wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024)


def run_side_by_side(commands, runs=3):
    """The median of each measure of each command over several runs.

    The commands take turns, so that a passing load on the machine weighs on
    all of them alike; long runs get fewer rounds.
    """
    results = [[] for _ in commands]
    started = time.perf_counter()
    while len(results[0]) < runs and (not results[0] or time.perf_counter() - started < REPEAT_BUDGET):
        for command, runs_so_far in zip(commands, results):
            runs_so_far.append(run_once(command))
    return [Run(statistics.median(r.wall for r in rs), statistics.median(r.cpu for r in rs),
                statistics.median(r.peak for r in rs)) for rs in results]


def run_median(command, runs=3):
    return run_side_by_side([command], runs)[0]


def child_peak(run):
    """The child's peak memory, when it can be told apart from this process's.

    A child's peak includes the memory of the process that started it, as it
    was when the child was started, so only peaks above this process's own
    tell something about the child.
    """
    own = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
    if run.peak <= own:
        sys.exit(f"bench: a peak of {megabytes(run.peak)} cannot be told apart from the runner's own {megabytes(own)}")
    return run.peak


def idlest_cpu():
    """Of the CPUs this process may use, the one idle longest over a moment."""
    def idle_times():
        times = {}
        for line in Path("/proc/stat").read_text().splitlines():
            name, *fields = line.split()
            if name.startswith("cpu") and name[3:].isdigit():
                times[int(name[3:])] = int(fields[3])
        return times

    before = idle_times()
    time.sleep(0.5)
    after = idle_times()
    return max(os.sched_getaffinity(0), key=lambda cpu: after.get(cpu, 0) - before.get(cpu, 0))


def xdotool(*arguments):
    try:
        return subprocess.run(["xdotool", *arguments], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=FLOOD_STEP_LIMIT, check=True).stdout
    except subprocess.TimeoutExpired:
        raise WrongRun(f"xdotool {' '.join(arguments)} took longer than {FLOOD_STEP_LIMIT} s") from None
    except subprocess.CalledProcessError as failure:
        raise WrongRun(f"xdotool {' '.join(arguments)} failed: {failure.stderr.strip()}") from None


def memory_high_water(pid):
    """The peak resident memory of a running process so far (VmHWM), in bytes."""
    try:
        for line in Path(f"/proc/{pid}/status").read_text().splitlines():
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    except OSError:
        pass
    # A process that has ended, and is not yet reaped, has no memory left.
    raise WrongRun("drav ended during the flood")


def await_flood(output):
    """Waits until the first lines of a flood are in the -o file."""
    start = time.perf_counter()
    while not output.exists() or output.stat().st_size == 0:
        if time.perf_counter() - start > FLOOD_STEP_LIMIT:
            raise WrongRun(f"no flood came within {FLOOD_STEP_LIMIT} s")
        time.sleep(0.02)


def count_flood_lines(path):
    """The lines of a flood's output, which must run "flood 1", "flood 2", ...
    with none lost or garbled up to the last."""
    count = 0
    with path.open("rb") as output:
        for count, line in enumerate(output, 1):
            if line != b"flood %d\n" % count:
                raise WrongRun(f"line {count:,} of the -o file is {line[:40]!r}, not 'flood {count}'")
    if count == 0:
        raise WrongRun("the -o file is empty")
    return count


def megabytes(size):
    return f"{size / 1e6:.1f} MB"


def machine():
    model = "unknown CPU"
    try:
        for line in Path("/proc/cpuinfo").read_text().splitlines():
            if line.startswith("model name"):
                model = line.split(":", 1)[1].strip()
                break
    except OSError:
        pass
    return f"{model}, {os.cpu_count()} CPUs, {platform.system()} {platform.release()}"


class Bench:
    def __init__(self, build, work, port, server):
        self.drav_program = str(build / "drav")
        self.rawclient_program = str(build / "bench" / "rawclient")
        self.work = work
        self.port = str(port)
        self.env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        self.on_display = {name: value for name, value in self.env.items() if name != "QT_QPA_PLATFORM"}
        self.empty = None
        self.server = server

    def script(self, name, lines):
        """Writes the lines, any iterable of them, one at a time: a script of
        a million lines held whole would swell this process, and with it the
        peak memory that the kernel reports for its children."""
        path = self.work / name
        with path.open("w") as script:
            for line in lines:
                script.write(line + "\n")
        return path

    def drav(self, script, *options, words=(), env=None, cpus=None):
        return Command([self.drav_program, "-p", self.port, *options, *words, str(script)], env or self.env, cpus)

    def rawclient(self, *arguments, cpus=None):
        return Command([self.rawclient_program, self.port, *arguments], self.env, cpus)

    def drav_output(self, script):
        """The lines of drav's standard output for a run, one at a time, for
        checking that it did the work."""
        path = self.work / "stdout.txt"
        with path.open("wb") as stdout:
            run_once(self.drav(script), stdout)
        with path.open() as output:
            yield from output

    def measure_empty_run(self):
        # Start-up, connection and greeting: what every drav run pays before
        # the work that a figure is about.
        self.empty = run_median(self.drav(self.script("empty.cmd", [])), runs=7)
        print(f"empty drav run (subtracted where noted): {self.empty.wall * 1000:.0f} ms wall, "
              f"{self.empty.cpu * 1000:.0f} ms CPU, {megabytes(self.empty.peak)} peak", flush=True)

    def calibrated_count(self, command_for, start, cap):
        """The count of units, command_for(count) doing count units, at which
        the work stands well above the noise of a whole run."""
        base = run_median(command_for(0), runs=5).cpu
        count = start
        while True:
            delta = run_once(command_for(count)).cpu - base
            if delta >= CALIBRATION_TARGET or count >= cap:
                return count
            factor = 8 if delta <= CALIBRATION_TARGET / 8 else 1.2 * CALIBRATION_TARGET / delta
            count = min(cap, int(count * factor))

    def cpu_per_unit(self, command_for, start, cap):
        """CPU seconds per unit of work: the run with no units is subtracted
        from the run with the calibrated count."""
        count = self.calibrated_count(command_for, start, cap)
        none, some = run_side_by_side([command_for(0), command_for(count)], runs=5)
        return (some.cpu - none.cpu) / count, count

    def cpu_per_unit_compared(self, commands_for, start, cap):
        """CPU seconds per unit of each kind of work, for a figure that sets
        one against another. All runs take turns on one CPU, so that what
        the machine does meanwhile, and which CPU a run lands on, weighs on
        both sides alike."""
        cpus = {idlest_cpu()}
        counts = [self.calibrated_count(command_for, start, cap) for command_for in commands_for]
        commands = [replace(command_for(count), cpus=cpus)
                    for command_for, each in zip(commands_for, counts) for count in (0, each)]
        runs = run_side_by_side(commands, runs=7)
        return [((some.cpu - none.cpu) / count, count) for none, some, count in zip(runs[::2], runs[1::2], counts)]

    def lockstep(self):
        # The clients share one CPU with the server: each exchange then costs
        # two switches between processes, where on separate CPUs it would
        # wait for idle CPUs to wake, which on a virtual machine takes a time
        # that varies threefold from one run to the next.
        shared_cpu = {idlest_cpu()}
        if self.server:
            os.sched_setaffinity(self.server, shared_cpu)
        # The last command answers with a line, the proof that drav got through.
        lines = chain((f"ping {i}" for i in range(1, LOCKSTEP_COMMANDS)), ["echo done"])
        script = self.script("lockstep.cmd", lines)
        if list(self.drav_output(script)) != ["done\n"]:
            sys.exit("bench: drav did not finish the lock-step exchange")
        drav, raw = run_side_by_side([self.drav(script, cpus=shared_cpu),
                                      self.rawclient("lockstep", str(LOCKSTEP_COMMANDS), cpus=shared_cpu)])
        drav = drav.wall - self.empty.wall
        report(f"lock-step exchange, {LOCKSTEP_COMMANDS:,} commands, drav's commands/s against the raw client's",
               raw.wall / drav, at_least(0.8),
               f"drav {LOCKSTEP_COMMANDS / drav:,.0f}/s less its empty run, raw client {LOCKSTEP_COMMANDS / raw.wall:,.0f}/s")
        self.expect_lockstep(drav, shared_cpu)

    def expect_lockstep(self, drav, shared_cpu):
        expect = shutil.which("expect")
        if not expect:
            note("the comparison with Tcl Expect skipped: expect is not installed")
            return
        command = Command([expect, str(BENCH_DIR / "lockstep.exp"), self.port, str(LOCKSTEP_COMMANDS)], self.env,
                          shared_cpu)
        tcl = run_median(command).wall
        report("Tcl Expect, the same lock-step loop, its time against drav's", tcl / drav,
               Goal("> 1x, drav far ahead", lambda value: value > 1), f"Expect {tcl:.2f} s, drav {drav:.2f} s")

    def flood(self):
        command = f"lines {FLOOD_LINES} {FLOOD_TEXT}"
        drav_file = self.work / "drav-flood.txt"
        raw_file = self.work / "raw-flood.txt"
        drav, writing, reading = run_side_by_side([
            self.drav(self.script("flood.cmd", [command]), "-o", str(drav_file)),
            self.rawclient("read", command, str(raw_file)),
            self.rawclient("read", command)])
        if not filecmp.cmp(drav_file, raw_file, shallow=False):
            sys.exit("bench: drav's output file differs from the raw client's")
        size = drav_file.stat().st_size
        drav_file.unlink()
        raw_file.unlink()
        drav = drav.wall - self.empty.wall
        figure = f"{FLOOD_LINES:,} {size / FLOOD_LINES:.0f}-byte lines to -o, drav's time against a client that"
        report(f"{figure} writes each line", drav / writing.wall, at_most(1.5),
               f"drav {drav:.2f} s less its empty run, writing client {writing.wall:.2f} s")
        report(f"{figure} only reads", drav / reading.wall, REFERENCE,
               f"drav {drav:.2f} s, reading client {reading.wall:.2f} s")

    def set_with_variables(self):
        def commands_for(variables):
            # The variables come as name=value words, which drav sets before
            # it opens the script, without a !set line for each.
            words = [f"v{i}=value" for i in range(1, variables + 1)]

            def command_for(count):
                script = self.script(f"set-{variables}-{count}.cmd", repeat("!set x=line {v1}", count))
                return self.drav(script, words=words)
            return command_for

        (many, many_lines), (few, few_lines) = self.cpu_per_unit_compared(
            [commands_for(MANY_VARIABLES), commands_for(FEW_VARIABLES)], 1000, 2_000_000)
        report(f"!set with {MANY_VARIABLES:,} variables defined, cost per line against with {FEW_VARIABLES}",
               many / few, at_most(2),
               f"{many * 1e6:.2f} us over {many_lines:,} lines against {few * 1e6:.2f} us over {few_lines:,} lines, CPU")

    def interpreter(self):
        def command_for(passes):
            return self.drav(self.script(f"for-{passes}.cmd", [f"!for i 1 {passes}", "!set x={i}"]))
        # Each pass interprets two lines: the body and the loop's own line.
        per_pass, passes = self.cpu_per_unit(command_for, 10_000, MOST_PASSES)
        report("interpreter, !for with a !set body, interpreted lines per CPU second", 2 / per_pass,
               at_least(1_000_000, ""), f"{passes:,} passes, less a loop of none", shown="{:,.0f}")

    def long_block(self):
        def commands_for(pending):
            # The loop runs inside a command block that the !if puts back
            # whole, so that the lines after the loop wait behind it.
            def command_for(passes):
                lines = chain(["!if 1", "!begin", f"!for i 1 {passes}", "!set x={i}"],
                              repeat("# pending", pending), ["!end"])
                return self.drav(self.script(f"block-{pending}-{passes}.cmd", lines))
            return command_for

        (long_cost, long_passes), (short_cost, short_passes) = self.cpu_per_unit_compared(
            [commands_for(LONG_BLOCK), commands_for(SHORT_BLOCK)], 1000, MOST_PASSES)
        report(f"a loop body inside a block with {LONG_BLOCK:,} pending lines, per-pass cost against with {SHORT_BLOCK}",
               long_cost / short_cost, at_most(1.2),
               f"{long_cost * 1e6:.2f} us over {long_passes:,} passes against {short_cost * 1e6:.2f} us over "
               f"{short_passes:,} passes, CPU")

    def long_line(self):
        def peak(length):
            output = self.work / "long.txt"
            run = run_median(self.drav(self.script(f"long-{length}.cmd", [f"long {length}"]), "-o", str(output)))
            if output.stat().st_size != length + 1:
                sys.exit(f"bench: drav wrote {output.stat().st_size} bytes for a line of {length}")
            output.unlink()
            return child_peak(run)

        growth = peak(LONG_LINE) - peak(10)
        report(f"one {LONG_LINE / 1e6:.0f} MB server line, peak memory growth against the line's size",
               growth / LONG_LINE, at_most(4), f"{megabytes(growth)} more than for a line of 10 characters")

    def interactive(self):
        if not shutil.which("xvfb-run"):
            note("interactive mode and the ends during a flood skipped: xvfb-run is not installed")
            return
        # The display must outlive the runs, so the measuring happens in a
        # second process of this script that xvfb-run starts on its display.
        # Without -noreset the X server resets when a run's window goes, and
        # refuses the next run while it does.
        subprocess.run(["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24 -noreset", sys.executable, __file__,
                        "--interactive", "--build", str(Path(self.drav_program).parent),
                        "--work", str(self.work), "--port", self.port], check=True)

    def interactive_on_display(self):
        script = self.script("interactive.cmd", [f"lines {INTERACTIVE_LINES}"])
        output = str(self.work / "interactive.txt")
        # Apart rather than in turns: a slow window would leave the short
        # batch run, the divisor, with a single sample.
        batch = run_median(self.drav(script, "-o", output), runs=5)
        window = run_median(self.drav(script, "-i", "-q", "-o", output, env=self.on_display))
        report(f"interactive mode, a {INTERACTIVE_LINES:,}-line reply, time against batch mode", window.wall / batch.wall,
               at_most(5), f"drav -i -q {window.wall:.2f} s, batch {batch.wall:.2f} s, whole runs")

    def flood_ends(self):
        """drav -i ended by the user while the server floods its window."""
        if not shutil.which("xdotool"):
            note("the ends during a flood skipped: xdotool is not installed")
            return
        close = FloodSeries(LONG_FLOOD, self.click_close, 0)
        typed_exit = FloodSeries(LONG_FLOOD, self.type_exit, TYPED_EXIT_STATUS)
        short = FloodSeries(SHORT_FLOOD, self.click_close, 0)
        # In turns, so that a passing load on the machine weighs on the long
        # and the short flood alike.
        for _ in range(FLOOD_END_RUNS):
            for series in (close, typed_exit, short):
                self.add_flood_run(series)
        report_time_to_exit(f"Close after {LONG_FLOOD} s of flood, time from the click to drav's exit", close)
        report_time_to_exit(f"typed !exit {TYPED_EXIT_STATUS} after {LONG_FLOOD} s of flood, time from Return to "
                            f"drav's exit", typed_exit, "; a typed line goes on 100 ms after Return")
        report_flood_memory(close, short)

    def add_flood_run(self, series):
        if series.fault:
            return
        try:
            series.runs.append(self.flood_then_end(series.seconds, series.end, series.status))
        except WrongRun as fault:
            series.fault = str(fault)

    def flood_then_end(self, seconds, end, status):
        """One run of drav -i -o on a flood, ended by end(window) once the
        flood has run that many seconds; raises WrongRun when the run goes
        wrong."""
        output = self.work / "flood-end.txt"
        errors = self.work / "flood-end-errors.txt"
        command = self.drav(self.script("flood-end.cmd", ["flood"]), "-i", "-o", str(output), env=self.on_display)
        with errors.open("wb") as error_file:
            child = subprocess.Popen(command.argv, env=command.env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=error_file)

        def with_messages(fault):
            messages = errors.read_text(errors="replace").strip()
            return f"{fault}: {messages}" if messages else fault

        try:
            try:
                window = xdotool("search", "--sync", "--onlyvisible", "--pid", str(child.pid)).split()[0]
            except WrongRun:
                raise WrongRun(with_messages(f"drav showed no window within {FLOOD_STEP_LIMIT} s")) from None
            await_flood(output)
            time.sleep(seconds)
            held = memory_high_water(child.pid)
            end(window)
            # The clock starts when the tool that clicked or pressed the key
            # ends: the event left it a few ms earlier, where its start, a
            # dozen round trips to the X server, would add tens of ms.
            asked = time.perf_counter()
            hang = threading.Timer(FLOOD_END_LIMIT, child.kill)
            hang.start()
            _, wait_status, usage = os.wait4(child.pid, 0)
            seconds_to_exit = time.perf_counter() - asked
            hang.cancel()
            child.returncode = os.waitstatus_to_exitcode(wait_status)
            if seconds_to_exit >= FLOOD_END_LIMIT:
                raise WrongRun(f"drav had not ended {FLOOD_END_LIMIT} s later")
            if child.returncode != status:
                raise WrongRun(with_messages(f"drav ended with status {child.returncode}, not {status}"))
            return FloodEnd(seconds_to_exit, held, usage.ru_maxrss * 1024, count_flood_lines(output))
        finally:
            if child.returncode is None:
                child.kill()
                child.wait()
            output.unlink(missing_ok=True)

    @staticmethod
    def click_close(window):
        # "Close" is the menu bar's only entry, at the window's top left
        # corner. With its default delay the tool would wait 100 ms after
        # the click before it ends.
        xdotool("mousemove", "--window", window, "20", "8", "click", "--delay", "0", "1")

    @staticmethod
    def type_exit(window):
        # With no window manager nobody else hands out the keyboard focus.
        xdotool("windowfocus", window)
        # Slow enough for the toolkit to take each key in turn.
        xdotool("type", "--delay", "20", f"!exit {TYPED_EXIT_STATUS}")
        xdotool("key", "--delay", "0", "Return")

    def flat_memory(self):
        def loop(passes):
            # From 0, so that a million passes stay within the loop's count.
            script = self.script(f"loop-{passes}.cmd", [f"!for i 0 {passes - 1}", "!set x={i}", "!print {x}"])
            if list(self.drav_output(script)) != [f"{passes - 1}\n"]:
                sys.exit(f"bench: the loop of {passes} passes did not end where it should")
            return child_peak(run_median(self.drav(script)))

        def recursion(depth):
            # The language has no arithmetic: each call drops one character
            # of s until it is empty. The deepest call lists the block stack,
            # which shows the depth reached.
            script = self.script(f"recursion-{depth}.cmd", [
                "!set s=" + "x" * (depth - 1),
                "!function r", "!begin",
                "!if a{s} == a", "!show stack",
                "!if a{s} != a", "!begin", r"!replace s ^.(.*) \1", "!call r", "!end",
                "!end",
                "!call r"])
            blocks = sum(line.startswith("Block ") for line in self.drav_output(script))
            if blocks != depth + 1:
                sys.exit(f"bench: the recursion of depth {depth} reached {blocks - 1}")
            return child_peak(run_median(self.drav(script)))

        for what, measure, smaller, larger, unit, step in (("loop", loop, 10 ** 5, 10 ** 6, "passes", "pass"),
                                                           ("recursion", recursion, 10 ** 3, 10 ** 4, "deep", "level")):
            small, large = measure(smaller), measure(larger)
            report(f"peak memory of a {what} of {larger:,} {unit} against {smaller:,}", large / small, ABOUT_1X,
                   f"{megabytes(large)} against {megabytes(small)}, "
                   f"{round((large - small) / (larger - smaller))} bytes more for each {step}")

def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", type=Path, required=True, help="the build tree holding drav and bench/rawclient")
    parser.add_argument("--work", type=Path, required=True, help="a private directory for scripts and output")
    parser.add_argument("--port", type=int, required=True, help="the test server's port")
    parser.add_argument("--server", type=int, help="the test server's process id, to place it on a CPU")
    parser.add_argument("--interactive", action="store_true", help=argparse.SUPPRESS)
    options = parser.parse_args()
    bench = Bench(options.build, options.work, options.port, options.server)
    if options.interactive:
        bench.interactive_on_display()
        bench.flood_ends()
        return
    print(f"machine: {machine()}", flush=True)
    bench.measure_empty_run()
    bench.lockstep()
    bench.flood()
    bench.set_with_variables()
    bench.interpreter()
    bench.long_block()
    bench.long_line()
    bench.interactive()
    bench.flat_memory()


if __name__ == "__main__":
    main()
