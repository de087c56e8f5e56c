#!/usr/bin/env python3
"""Runs the quick start's commands as the pages show them: every `sh` block that works in
~/veltro-try (in a scratch home, with build/app naming the build's program folder), comparing a
runner's output with the `text` block after it. The editor blocks, where the editor is
installed: the Emacs one must register veltro-lsp with eglot, and with the Neovim one a C file
opened in Neovim must get its findings from veltro-lsp (on PATH, as the package puts it). The program's own window and the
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


# After the page's init.lua, a C file with findings is opened; the snippet's client must attach
# and publish them.
NEOVIM_PROBE = r"""
vim.cmd('edit ' .. vim.fn.fnameescape(FILE))
local ok = vim.wait(60000, function() return #vim.diagnostic.get(0) > 0 end, 100)
io.stdout:write(ok and 'published\n' or ('nothing published; clients: ' .. #vim.lsp.get_active_clients() .. '\n'))
vim.cmd(ok and 'qall!' or 'cquit 1')
"""


def neovim(body, scratch, env):
    folder = os.path.join(scratch, "neovim")
    os.makedirs(folder, exist_ok=True)
    sample = os.path.join(folder, "hello.c")
    with open(sample, "wb") as f:
        f.write(b"int main(void)\n{\n    char b[8];\n    gets(b);\n    return 0;\n}\n")
    init = os.path.join(folder, "init.lua")
    with open(init, "w", encoding="utf-8") as f:
        f.write(body)
    probe = os.path.join(folder, "probe.lua")
    with open(probe, "w", encoding="utf-8") as f:
        f.write("FILE = [[%s]]\n%s" % (sample, NEOVIM_PROBE))
    done = subprocess.run(["nvim", "--headless", "-u", init, "-i", "NONE", "-n", "-c", "luafile " + probe],
                          cwd=folder, env=dict(env, XDG_STATE_HOME=os.path.join(folder, "state")),
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    out = done.stdout.decode("utf-8", "replace")
    return None if done.returncode == 0 and "published" in out else out[-600:] or "exit %d" % done.returncode


def main():
    source, app_dir, scratch = (os.path.abspath(a) for a in sys.argv[1:4])
    shutil.rmtree(scratch, ignore_errors=True)
    home = os.path.join(scratch, "home")
    os.makedirs(os.path.join(scratch, "build"))
    os.makedirs(home)
    os.symlink(app_dir, os.path.join(scratch, "build", "app"))
    env = dict(os.environ, HOME=home, PATH=app_dir + os.pathsep + os.environ["PATH"], XDG_CACHE_HOME=os.path.join(scratch, "cache"),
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
                done = subprocess.run(["emacs", "--batch", "-q", "--eval", probe], env=env,
                                      stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                ran += 1
                if done.returncode != 0 or b'"veltro-lsp"' not in done.stdout:
                    failures.append("%s: the Emacs block does not register veltro-lsp: %s %s" % (
                        page, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")[-400:]))
            elif kind == "lua" and "vim.lsp" in body:
                if shutil.which("nvim") is None:
                    continue
                ran += 1
                problem = neovim(body, scratch, env)
                if problem:
                    failures.append("%s: the Neovim block: %s" % (page, problem))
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
