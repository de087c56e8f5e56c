#!/usr/bin/env python3
"""Runs the quick start's commands as the pages show them: every `sh` block that works in
~/veltro-try (in a scratch home, with build/app naming the build's program folder), comparing a
runner's output with the `text` block after it; and the Emacs set-up blocks, evaluated in Emacs
when it is installed, must register veltro-lsp with eglot. The program's own window and the
package build are not run here.

    check_quickstart.py SOURCE_DIR APP_DIR SCRATCH_DIR
"""
import os
import re
import shutil
import subprocess
import sys

PAGES = ["README.ja.md", "docs/ja/quickstart.md", "README.md", "docs/editors.md"]
BLOCK = re.compile(r"^```(\w*)\n(.*?)^```\n", re.M | re.S)


def blocks(text):
    return [(m.group(1), m.group(2)) for m in BLOCK.finditer(text)]


def main():
    source, app_dir, scratch = sys.argv[1:4]
    shutil.rmtree(scratch, ignore_errors=True)
    home = os.path.join(scratch, "home")
    os.makedirs(os.path.join(scratch, "build"))
    os.makedirs(home)
    os.symlink(app_dir, os.path.join(scratch, "build", "app"))
    env = dict(os.environ, HOME=home, XDG_CACHE_HOME=os.path.join(scratch, "cache"),
               XDG_CONFIG_HOME=os.path.join(scratch, "config"), LANG="C.UTF-8")
    failures, ran = [], 0
    for page in PAGES:
        path = os.path.join(source, page)
        if not os.path.isfile(path):
            continue
        with open(path, encoding="utf-8") as f:
            found = blocks(f.read())
        for index, (kind, body) in enumerate(found):
            if kind == "sh" and "veltro-try" in body:
                if re.search(r"^build/app/veltro\s", body, re.M):
                    continue  # the program's window
                done = subprocess.run(["bash", "-e", "-c", body], cwd=scratch, env=env,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                ran += 1
                out = done.stdout.decode("utf-8", "replace")
                if done.returncode not in (0, 1):
                    failures.append("%s: exit %d from\n%s%s" % (page, done.returncode, body,
                                                                done.stderr.decode("utf-8", "replace")))
                following = found[index + 1] if index + 1 < len(found) else None
                if following and following[0] == "text" and out != following[1]:
                    failures.append("%s: the command\n%sprints\n%sbut the page shows\n%s" % (page, body, out, following[1]))
            elif kind == "elisp" and "eglot-server-programs" in body:
                if shutil.which("emacs") is None:
                    continue
                probe = ("(progn (require 'package) (package-initialize) (require 'eglot) %s"
                         " (princ (prin1-to-string (cdr (assoc '(c-mode c-ts-mode) eglot-server-programs)))))" % body)
                done = subprocess.run(["emacs", "--batch", "-Q", "--eval", probe], env=env,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                ran += 1
                if done.returncode != 0 or b'"veltro-lsp"' not in done.stdout:
                    failures.append("%s: the Emacs block does not register veltro-lsp: %s %s" % (
                        page, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")[-400:]))
    if ran == 0:
        failures.append("no quick-start command found")
    for failure in failures:
        print("FAILED: " + failure)
    print("%d blocks run" % ran)
    if not failures:
        shutil.rmtree(scratch, ignore_errors=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
