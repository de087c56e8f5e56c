#!/usr/bin/env python3
"""How long veltro-lsp takes to answer the editor: the time from the last didChange (or the
didOpen, or the didSave) to the publishDiagnostics of that version, for generated C files.

    python3 bench/lsp_latency.py build/app/veltro-lsp [--lines 2000 20000] [--rounds 9] [--kinds ordinary dense]
                                 [-- server options]

Each round types a burst of edits (a character at a time, --gap ms apart, like a typist) and
times the diagnostics of the last one; the median and the spread of the rounds are printed, for
the ordinary file and the dense one, with the server's memory (resident now and at its peak)
once the rounds are done. The edits are ranges when the server takes them (--full sends the
whole text each time).
"""
import argparse
import json
import os
import queue
import statistics
import subprocess
import sys
import tempfile
import threading
import time


def dense_source(lines):
    """A C file of about `lines` lines with a finding in one line of five: the worst case."""
    out = ["#include <stdio.h>", "#include <string.h>", ""]
    n = 0
    while len(out) < lines - 12:
        out += [
            f"static int f{n}(int a, char *s)",
            "{",
            "    char b[8];",
            "    int i = a;",
            "    switch (a) {",
            "    case 1:",
            "        strcpy(b, s);",
            "        break;",
            "    }",
            "    if (i = 2)",
            "        return b[0];",
            "    return i * 3;",
            "}",
            "",
        ]
        n += 1
    out += ["int main(void)", "{", "    return f0(1, \"x\");", "}"]
    return "\n".join(out) + "\n"


def generated_source(lines):
    """A C file of about `lines` lines, about one finding in twenty lines as in real code."""
    out = ["#include <stdio.h>", "#include <string.h>", ""]
    n = 0
    while len(out) < lines - 12:
        out += [
            f"/* Sums the table {n} up to its limit, skipping what is marked. */",
            f"static int sum{n}(const int *table, int count, int limit)",
            "{",
            "    int total = 0;",
            "    int i;",
            "",
            "    for (i = 0; i < count; i++) {",
            "        if (table[i] < 0)",
            "            continue;",
            "        total += table[i];",
            "        if (total > limit) {",
            "            total = limit;",
            "            break;",
            "        }",
            "    }",
            "    switch (total % 3) {" if n % 2 else "    if (total % 3 == 1)",
            "    case 1: total++; break;" if n % 2 else "        total++;",
            "    }" if n % 2 else "",
            "    return total;",
            "}",
            "",
        ]
        n += 1
    out += ["int main(void)", "{", "    return sum0(0, 0, 1);", "}"]
    return "\n".join(out) + "\n"


class Client:
    """Reads the server on a thread of its own, as an editor does: a server that publishes
    while the client sends must never wait on it. Each message is stamped on arrival."""

    def __init__(self, server, args):
        self.proc = subprocess.Popen([server] + args, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.messages = queue.Queue()
        threading.Thread(target=self._read_all, daemon=True).start()

    def _read_all(self):
        buffer = b""
        out = self.proc.stdout.fileno()
        while True:
            while b"\r\n\r\n" not in buffer:
                chunk = os.read(out, 1 << 20)
                if not chunk:
                    return
                buffer += chunk
            head, rest = buffer.split(b"\r\n\r\n", 1)
            length = int([h for h in head.split(b"\r\n") if h.lower().startswith(b"content-length")][0].split(b":")[1])
            while len(rest) < length:
                chunk = os.read(out, 1 << 20)
                if not chunk:
                    return
                rest += chunk
            buffer = rest[length:]
            self.messages.put((time.monotonic(), json.loads(rest[:length])))

    def send(self, message):
        body = json.dumps(message).encode()
        self.proc.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        self.proc.stdin.flush()

    def notify(self, method, params):
        self.send({"jsonrpc": "2.0", "method": method, "params": params})

    def read(self):
        return self.messages.get(timeout=120)

    def diagnostics(self, uri, version):
        """When the diagnostics of `version` arrived, and how many there are."""
        while True:
            at, m = self.read()
            if m.get("method") == "textDocument/publishDiagnostics":
                p = m["params"]
                if p["uri"] == uri and p.get("version") == version:
                    return at, len(p["diagnostics"])

    def memory(self):
        """The server's resident memory now and at its peak, in MB (its workers apart)."""
        figures = {}
        with open("/proc/%d/status" % self.proc.pid) as status:
            for line in status:
                key, _, value = line.partition(":")
                if key in ("VmRSS", "VmHWM"):
                    figures[key] = int(value.split()[0]) / 1024
        return figures.get("VmRSS", 0), figures.get("VmHWM", 0)

    def finish(self):
        self.send({"jsonrpc": "2.0", "id": 99, "method": "shutdown"})
        while self.read()[1].get("id") != 99:
            pass
        self.notify("exit", {})
        self.proc.wait(60)


def change(uri, version, text):
    return {"textDocument": {"uri": uri, "version": version}, "contentChanges": [{"text": text}]}


def edit(uri, version, line, start, end_line, end, text):
    """An incremental change: `text` in place of the range (ASCII here, so columns are units)."""
    return {"textDocument": {"uri": uri, "version": version},
            "contentChanges": [{"range": {"start": {"line": line, "character": start},
                                          "end": {"line": end_line, "character": end}}, "text": text}]}


def measure(server, server_args, lines, rounds, burst, gap_ms, dense, full):
    client = Client(server, server_args)
    client.send({"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {"capabilities": {}}})
    while True:
        answer = client.read()[1]
        if answer.get("id") == 1:
            break
    # Ranges where the server takes them, as editors do; else the whole text each time.
    sync = answer["result"]["capabilities"]["textDocumentSync"]
    incremental = not full and (sync.get("change") if isinstance(sync, dict) else sync) == 2
    client.notify("initialized", {})
    uri = "file:///bench/gen%d.c" % lines
    text = dense_source(lines) if dense else generated_source(lines)
    start = time.monotonic()
    client.notify("textDocument/didOpen",
                  {"textDocument": {"uri": uri, "languageId": "c", "version": 1, "text": text}})
    at, count = client.diagnostics(uri, 1)
    opened = (at - start) * 1000
    version = 1
    typed, saved = [], []
    for r in range(rounds):
        time.sleep(0.5)  # the user reads the findings
        # A word typed into a comment near the middle, a character at a time.
        at = text.index("\n", len(text) // 2) + 1
        line = text.count("\n", 0, at)
        base = text
        for c in range(burst):
            text = base[:at] + "// " + "x" * (c + 1) + "\n" + base[at:]
            version += 1
            if not incremental:
                client.notify("textDocument/didChange", change(uri, version, text))
            elif c == 0:
                client.notify("textDocument/didChange", edit(uri, version, line, 0, line, 0, "// x\n"))
            else:
                client.notify("textDocument/didChange", edit(uri, version, line, 3 + c, line, 3 + c, "x"))
            last = time.monotonic()
            if c + 1 < burst:
                time.sleep(gap_ms / 1000)
        typed.append((client.diagnostics(uri, version)[0] - last) * 1000)
        time.sleep(0.3)
        start = time.monotonic()
        client.notify("textDocument/didSave", {"textDocument": {"uri": uri}})
        saved.append((client.diagnostics(uri, version)[0] - start) * 1000)
        text = text[:at] + text[text.index("\n", at) + 1:]  # the comment goes again
        version += 1
        if incremental:
            client.notify("textDocument/didChange", edit(uri, version, line, 0, line + 1, 0, ""))
        else:
            client.notify("textDocument/didChange", change(uri, version, text))
        client.diagnostics(uri, version)
    memory = client.memory()
    client.finish()
    return count, opened, typed, saved, memory


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("server")
    parser.add_argument("--lines", type=int, nargs="+", default=[2000, 20000])
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--burst", type=int, default=6, help="edits typed in each round")
    parser.add_argument("--kinds", nargs="+", choices=["ordinary", "dense"], default=["ordinary", "dense"],
                        help="ordinary: a finding in about one line of twenty; dense: in one line of five")
    parser.add_argument("--dense", action="store_true", help="the dense file alone (--kinds dense)")
    parser.add_argument("--gap", type=float, default=120, help="ms between typed edits")
    parser.add_argument("--full", action="store_true", help="whole-text changes even where ranges are taken")
    argv = sys.argv[1:]
    server_args = argv[argv.index("--") + 1:] if "--" in argv else []
    args = parser.parse_args(argv[:len(argv) - len(server_args) - (1 if server_args else 0)])
    with tempfile.TemporaryDirectory() as tmp:
        os.environ["TMPDIR"] = tmp  # whatever the server leaves shows here
        kinds = ["dense"] if args.dense else args.kinds
        for kind in kinds:
            for lines in args.lines:
                count, opened, typed, saved, (rss, peak) = measure(args.server, server_args, lines, args.rounds,
                                                                   args.burst, args.gap, kind == "dense", args.full)
                print("%-8s %6d lines, %4d findings: open %4.0f ms; last edit to diagnostics median %4.0f ms "
                      "(min %.0f, max %.0f); save median %4.0f ms; server %.0f MB (peak %.0f MB)" %
                      (kind, lines, count, opened, statistics.median(typed), min(typed), max(typed),
                       statistics.median(saved), rss, peak))
        left = os.listdir(tmp)
        if left:
            print("left behind:", left, file=sys.stderr)
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
