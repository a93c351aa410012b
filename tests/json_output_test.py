#!/usr/bin/env python3
"""The JSON of corvanel-cli against its text: on logs made by samples/make_traffic.py
(raw and text), on random byte soup rich in special bytes and frames with any element
codes, and on the bundled samples, each read as auto, text and binary,
- analyze --json validates against docs/report.schema.json, every figure in it equals
  the one in the text report, and the sequence figures of each address equal those that
  `links --json` gives for the same log;
- every line of timeline --json validates against docs/timeline.schema.json and says what
  the same line of the text timeline says, with the DSN and PSN that its detail shows, and
  none repeats the last detail of its key.

    json_output_test.py CORVANEL_CLI SOURCE_DIR
"""
import datetime
import json
import os
import random
import re
import subprocess
import sys
import tempfile
import time

import jsonschema

cli, source = sys.argv[1], sys.argv[2]
sys.path.insert(0, os.path.join(source, "samples"))
from make_traffic import wire_frame  # noqa: E402

os.environ.update(LC_ALL="C", TZ="Europe/Berlin")
time.tzset()
ENV = dict(os.environ)


def validator(name):
    schema = json.load(open(os.path.join(source, "docs", name)))
    jsonschema.Draft202012Validator.check_schema(schema)
    return jsonschema.Draft202012Validator(schema)


REPORT = validator("report.schema.json")
TIMELINE = validator("timeline.schema.json")
ERRORS = {"1.1": "too_short", "1.2": "too_long", "1.3": "crc", "1.4": "unclosed",
          "1.5": "unopened", "1.6": "stuffing"}


def soup(rng, size):
    """Frames with random element codes among bytes rich in FD, FE and FF."""
    out = bytearray()
    while len(out) < size:
        x = rng.random()
        if x < 0.4:
            message = bytes(rng.choice((1, 2, 0x0A, 0x0D, 0x13, rng.randrange(256)))
                            for _ in range(rng.randint(0, 3)))
            message += bytes(rng.randrange(256) for _ in range(rng.randint(0, 20)))
            out += wire_frame(rng.randrange(65536), rng.randrange(256), message,
                              None if rng.random() < 0.8 else rng.randrange(256))
        elif x < 0.6:
            out += bytes(rng.choice((0xFD, 0xFE, 0xFF, 0, 1, 2)) for _ in range(rng.randint(1, 6)))
        else:
            out += bytes(rng.randrange(256) for _ in range(rng.randint(1, 40)))
    return bytes(out[:size])


def make_logs(folder):
    logs = []
    for seed, (fmt, size) in enumerate([("bin", 1), ("bin", 5000), ("bin", 300000),
                                        ("text", 3), ("text", 20000), ("text", 400000)]):
        path = os.path.join(folder, "traffic-%d.%s" % (seed, fmt))
        subprocess.run([sys.executable, os.path.join(source, "samples", "make_traffic.py"),
                        "--format", fmt, "--size", str(size), "--seed", str(seed), path],
                       check=True, stdout=subprocess.DEVNULL)
        logs.append(path)
    for seed in range(4):
        path = os.path.join(folder, "soup-%d.bin" % seed)
        rng = random.Random(seed)
        open(path, "wb").write(soup(rng, rng.randint(0, 100000)))
        logs.append(path)
    empty = os.path.join(folder, "empty.log")
    open(empty, "wb").close()
    midnight = os.path.join(folder, "midnight.bin")
    open(midnight, "wb").write(soup(random.Random(9), 3000))
    stamp = datetime.datetime(2026, 3, 29, 0, 0, 1).timestamp()  # the report shows only the date
    os.utime(midnight, (stamp, stamp))
    samples = [os.path.join(source, "samples", name)
               for name in sorted(os.listdir(os.path.join(source, "samples")))
               if name.startswith("encoder-traffic")]
    return logs + [empty, midnight] + samples


def report_figures(text):
    """The figures of a text report, under the keys of the JSON object."""
    lines = text.split("\n")
    figures = {"errors": {}, "elements": [], "addresses": [], "frames": {}}
    figures["log"] = re.fullmatch(r"\*\*\* Results for file (.*) \*\*\*", lines[1]).group(1)
    kind, size, when = re.fullmatch(
        r"Opening as (binary|text) file\. File size: (\d+) bytes\. Created at (.*)", lines[2]).groups()
    figures.update(type=kind, size=int(size), modified=when)
    figures["frames"]["total"] = int(lines[3].split(": ")[1])
    section = None
    for line in lines[4:]:
        m = re.fullmatch(r"(\d\.\d)  (.*): (.*)", line)
        if m:
            number, value = m.group(1), m.group(3)
            if number in ERRORS:
                figures["errors"][ERRORS[number]] = int(value)
            elif number == "1.7":
                corrupted, share = re.fullmatch(r"(\d+) \((\d+\.\d{3}) %\)", value).groups()
                figures["frames"].update(corrupted=int(corrupted), corrupted_share=float(share))
            else:
                key = {"2.1": None, "2.3": "longest_frame", "2.4": "max_elements_per_frame",
                       "2.5": "average_elements_per_frame", "2.6": "invalid_field_length",
                       "2.7": "invalid_element_length", "2.8": "outside_bytes"}[number]
                if key is None:
                    figures["frames"]["good"] = int(value)
                else:
                    figures[key] = float(value) if number == "2.5" else int(value)
            continue
        if line.startswith("2.2  "):
            section = "elements"
        elif line.startswith("3.1  "):
            section = "addresses"
        elif line == "" or line.startswith("-="):
            section = None
        elif section == "elements":
            code, name, count = re.fullmatch(r"([0-9A-F]{2})(?: - (.*))?: (\d+) element\(s\)",
                                             line).groups()
            figures["elements"].append({"code": code, "name": name or "", "count": int(count)})
        elif section == "addresses":
            word, site, encoder, count = re.fullmatch(
                r"([0-9A-F]{4}) - Site address (\d+), Encoder address (\d+): (\d+) frame\(s\)",
                line).groups()
            figures["addresses"].append({"word": word, "site": int(site), "encoder": int(encoder),
                                         "frames": int(count)})
    return figures


SEQUENCE = ("uncounted", "in_sequence", "repeats", "gaps", "missing", "back", "restarts")


def as_report_shows(obj):
    """The JSON object with its time written as the report writes it (C locale), and its
    addresses without what `links` gives. Its rounded numbers are compared as they are: the
    report's text read as a number."""
    shown = dict(obj)
    when = datetime.datetime.fromisoformat(obj["modified"])
    shown["modified"] = when.strftime("%m/%d/%y" if when.time() == datetime.time() else
                                      "%m/%d/%y %H:%M:%S")
    del shown["failure"]
    shown["addresses"] = [{key: entry[key] for key in ("word", "site", "encoder", "frames")}
                          for entry in obj["addresses"]]
    return shown


def check_timeline(log, kind):
    """The number of changes; raises AssertionError or ValidationError on the first wrong one."""
    text = subprocess.run([cli, "timeline", "--type", kind, log], env=ENV, capture_output=True)
    data = subprocess.run([cli, "timeline", "--json", "--type", kind, log], env=ENV,
                          capture_output=True)
    assert text.returncode == data.returncode == 0, (text.returncode, data.returncode)
    text_lines = text.stdout.split(b"\n")[:-1]
    json_lines = data.stdout.decode("utf-8").split("\n")[:-1]
    assert len(text_lines) == len(json_lines), (len(text_lines), len(json_lines))
    last = {}
    for shown, line in zip(text_lines, json_lines):
        change = json.loads(line)
        TIMELINE.validate(change)
        if "line" in change:
            place = "%s:%d:%d" % (log, change["line"], change["column"])
        else:
            place = "%s: offset %d (0x%X)" % (log, change["offset"], change["offset"])
        key = [change["address"], change["code"]] + [
            "-" if change[n] is None else str(change[n]) for n in ("dsn", "psn")]
        head = ("%s: %s:" % (place, " ".join(key))).encode()
        # Bytes of the detail that are not UTF-8 are U+FFFD in JSON: compare up to there.
        detail = change["detail"].split("\ufffd")[0].encode()
        assert shown.startswith(head + detail), (shown, line)
        assert ("\ufffd" in change["detail"]) or shown == head + detail, (shown, line)
        for label in ("dsn", "psn"):
            labelled = re.match(r" MEC [0-9A-F]{2}(?: - [^:]*)?: .*?%s \((\d+)\); " % label.upper(),
                                change["detail"]) if change["code"] != "0D" else None
            assert change[label] == (int(labelled.group(1)) if labelled else None), (label, line)
        key = tuple(key)
        assert last.get(key) != change["detail"], ("repeats its key's last detail", line)
        last[key] = change["detail"]
    return len(json_lines)


def links_show(rows, addresses):
    """The sequence figures and CRC failures of each address, as `links --json` gives them."""
    by_word = {row["word"]: row for row in rows}
    return [{"word": entry["word"],
             "sequence": {key: by_word[entry["word"]][key] for key in SEQUENCE},
             "crc_failures_as_read": by_word[entry["word"]]["crc_failures"]}
            for entry in addresses]


def main():
    failures = 0
    checked = 0
    changes = 0
    with tempfile.TemporaryDirectory() as folder:
        for log in make_logs(folder):
            for kind in ("auto", "text", "binary"):
                text = subprocess.run([cli, "analyze", "--type", kind, log], env=ENV,
                                      capture_output=True)
                data = subprocess.run([cli, "analyze", "--json", "--type", kind, log], env=ENV,
                                      capture_output=True)
                links = subprocess.run([cli, "links", "--json", "--type", kind, log], env=ENV,
                                       capture_output=True)
                where = "%s (--type %s)" % (log, kind)
                try:
                    assert text.returncode == data.returncode == 0, (text.returncode,
                                                                     data.returncode, data.stderr)
                    obj = json.loads(data.stdout.decode("utf-8"))
                    REPORT.validate(obj)
                    assert obj["failure"] is None
                    expected = report_figures(text.stdout.decode("latin-1"))
                    shown = as_report_shows(obj)
                    for key in sorted(set(expected) | set(shown)):
                        assert shown.get(key) == expected.get(key), (
                            "%s: JSON %r, report %r" % (key, shown.get(key), expected.get(key)))
                    assert links.returncode == 0, (links.returncode, links.stderr)
                    rows = json.loads(links.stdout)
                    in_json = [{key: entry[key] for key in ("word", "sequence",
                                                            "crc_failures_as_read")}
                               for entry in obj["addresses"]]
                    assert in_json == links_show(rows, obj["addresses"]), (
                        "sequence: JSON %r, links %r" % (in_json, rows))
                    # links gathers no report figures: its own counts of the good frames
                    # and their length problems are the report's.
                    by_word = {row["word"]: row["frames"] for row in rows if row["frames"]}
                    assert by_word == {entry["word"]: entry["frames"]
                                       for entry in obj["addresses"]}, ("frames", by_word)
                    lengths = [sum(row[key] for row in rows)
                               for key in ("field_length", "element_length")]
                    assert lengths == [obj["invalid_field_length"],
                                       obj["invalid_element_length"]], ("lengths", lengths)
                except (AssertionError, jsonschema.ValidationError, ValueError) as error:
                    print("FAIL: %s: %s" % (where, error), file=sys.stderr)
                    failures += 1
                checked += 1
                try:
                    changes += check_timeline(log, kind)
                except (AssertionError, jsonschema.ValidationError, ValueError) as error:
                    print("FAIL: timeline of %s: %s" % (where, error), file=sys.stderr)
                    failures += 1
                checked += 1
        # A run that cannot finish: its figures as far as it got, and why.
        failed = subprocess.run([cli, "analyze", "--json", "/proc/self/mem"], env=ENV,
                                capture_output=True)
        obj = json.loads(failed.stdout)
        REPORT.validate(obj)
        if failed.returncode != 1 or obj["failure"] != "Input/output error":
            print("FAIL: a failed run gives %d and %r" % (failed.returncode, obj["failure"]),
                  file=sys.stderr)
            failures += 1
    if changes < 1000:
        print("FAIL: only %d timeline changes over all logs" % changes, file=sys.stderr)
        failures += 1
    print("%d passed, %d failed" % (checked + 1 - failures, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
