#!/usr/bin/env python3
"""Runs the shell commands of one ready-made CI example of ci/ in a scratch git repository, with
the environment variables that CI system sets, and checks that the reports its configuration
hands on (uploaded SARIF, GitLab report artifacts, the Jenkins recordIssues pattern) exist and
parse. Exits 77 (skipped) when something the example needs is missing on this machine.

    ci_examples.py github|gitlab|jenkins SOURCE_DIR APP_DIR SCRATCH_DIR
"""
import glob
import json
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

SKIP = 77

# A small tree with findings, clean files, a name with a space and a Shift_JIS name.
BAD = b"/* bad */\nint main(void)\n{\n    char b[8]; gets(b);\n    switch (b[0]) {\n    case 1:\n        break;\n    }\n    return 0;\n}\n/* end */\n"
CLEAN = b"/* ok.c */\nint main(void)\n{\n    /* nothing */\n    return 0;\n}\n/* end */\n"
TREE = {
    "src/bad.c": BAD,
    "src/ok.c": CLEAN,
    "src/util/more bad.c": BAD,
    "src/\x83\x5c\x83\x58.c".encode("latin-1"): CLEAN,
    "lib/a.c": BAD,
    "lib/b.c": CLEAN,
    "README.txt": b"gets\n",
}


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def git(repo, *args):
    subprocess.run(["git", "-c", "user.name=t", "-c", "user.email=t@t", "-c", "commit.gpgsign=false", *args],
                   cwd=repo, check=True, stdout=subprocess.DEVNULL)


def make_repository(path):
    os.makedirs(path)
    for name, data in TREE.items():
        target = os.path.join(os.fsencode(path), name if isinstance(name, bytes) else name.encode())
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as f:
            f.write(data)
    git(path, "init", "-q")
    git(path, "add", ".")
    git(path, "commit", "-q", "-m", "tree")


def checkout(repo, path):
    """A fresh checkout of the scratch repository, as each CI job starts with."""
    subprocess.run(["git", "clone", "-q", repo, path], check=True)
    return path


def environment(app_dir, scratch, extra):
    env = dict(os.environ)
    for name in list(env):
        if name.startswith(("CI_", "GITHUB_", "GITLAB_", "JENKINS_")):
            del env[name]
    env["PATH"] = app_dir + os.pathsep + env["PATH"]
    # The runner's temporary folders and cache are the test's own.
    env["TMPDIR"] = os.path.join(scratch, "tmp")
    env["XDG_CACHE_HOME"] = os.path.join(scratch, "cache")
    os.makedirs(env["TMPDIR"], exist_ok=True)
    env["CI"] = "true"
    env.update(extra)
    return env


def run_shell(shell, command, cwd, env):
    print("$ " + command, flush=True)
    done = subprocess.run(shell + [command], cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    sys.stdout.write(done.stdout.decode("utf-8", "replace"))
    check(done.returncode == 0, "the command failed with exit code %d: %s" % (done.returncode, command))


def formats_used(commands):
    return sorted({m for c in commands for m in re.findall(r"--format[= ]([a-z]+)", c)})


def missing_formats(commands):
    """The formats an example asks for that this veltro-check does not write."""
    missing = []
    for name in formats_used(commands):
        probe = subprocess.run(["veltro-check", "--format", name, "--version"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, env=os.environ)
        if probe.returncode != 0:
            missing.append(name)
    return missing


def load_yaml(path):
    try:
        import yaml
    except ImportError:
        print("SKIP: python3-yaml is not installed")
        sys.exit(SKIP)
    with open(path, encoding="utf-8") as f:
        return yaml.safe_load(f)


def single_run(app_dir, repo, scratch):
    """The reference: one run over the whole checkout, as JSON."""
    env = environment(app_dir, scratch, {})
    done = subprocess.run(["veltro-check", "--format", "json", "."], cwd=repo, env=env, stdout=subprocess.PIPE)
    check(done.returncode in (0, 1), "the reference run failed")
    return json.loads(done.stdout)


def expect_sarif(path, reference):
    check(os.path.isfile(path), "no SARIF file at " + path)
    with open(path, encoding="utf-8") as f:
        sarif = json.load(f)
    check(sarif.get("version") == "2.1.0", "SARIF version is not 2.1.0")
    results = [r for run in sarif["runs"] for r in run["results"] if not r.get("suppressions")]
    check(len(results) == reference["summary"]["reported"],
          "SARIF has %d results, a single run reports %d" % (len(results), reference["summary"]["reported"]))
    for r in results:
        uri = r["locations"][0]["physicalLocation"]["artifactLocation"]["uri"]
        check(not uri.startswith("/") and not uri.startswith("file:"), "SARIF URI is not relative to the checkout: " + uri)


def github(source, app_dir, scratch, repo):
    workflow = load_yaml(os.path.join(source, "ci/github/veltro.yml"))
    check(workflow["permissions"].get("security-events") == "write", "upload-sarif needs security-events: write")
    steps = [s for job in workflow["jobs"].values() for s in job["steps"]]
    commands = [s["run"] for s in steps if "run" in s]
    missing = missing_formats(commands)
    if missing:
        print("SKIP: this veltro-check does not write the format(s) %s" % ", ".join(missing))
        return SKIP
    workspace = checkout(repo, os.path.join(scratch, "github-workspace"))
    env = environment(app_dir, scratch, {"GITHUB_ACTIONS": "true", "GITHUB_WORKSPACE": workspace,
                                         "GITHUB_REPOSITORY": "team/project", "GITHUB_SHA": "0" * 40,
                                         "RUNNER_OS": "Linux", "RUNNER_TEMP": os.path.join(scratch, "tmp")})
    uploads = []
    for step in steps:
        uses = step.get("uses", "")
        if uses.startswith("github/codeql-action/upload-sarif@"):
            uploads.append(step["with"]["sarif_file"])
        elif "run" in step:
            check("${{" not in step["run"], "a run step the test cannot evaluate: " + step["run"])
            run_shell(["bash", "--noprofile", "--norc", "-eo", "pipefail", "-c"], step["run"], workspace,
                      dict(env, **{k: str(v) for k, v in step.get("env", {}).items()}))
        else:
            check(uses.startswith("actions/checkout@"), "a step the test does not know: " + uses)
    check(uploads, "no upload-sarif step")
    reference = single_run(app_dir, workspace, scratch)
    for sarif in uploads:
        expect_sarif(os.path.join(workspace, sarif), reference)
    return 0


def gitlab(source, app_dir, scratch, repo):
    config = load_yaml(os.path.join(source, "ci/gitlab/veltro.gitlab-ci.yml"))

    def job(name):
        own = dict(config[name])
        base = config.get(own.get("extends", ""), {})
        return {**base, **own}

    def lines(j):
        return list(j.get("before_script", [])) + list(j["script"])

    shards, report = job("veltro"), job("veltro-report")
    missing = missing_formats(lines(shards) + lines(report))
    if missing:
        print("SKIP: this veltro-check does not write the format(s) %s" % ", ".join(missing))
        return SKIP
    check(report.get("needs") == ["veltro"], "the report job does not wait for the shards")
    total = shards["parallel"]
    check(isinstance(total, int) and total >= 2, "the shards job has no parallel: N")
    base = {"GITLAB_CI": "true", "CI_JOB_STAGE": "test", "CI_PROJECT_NAME": "project"}
    # Each parallel job in its own checkout; its artifacts:paths are what reach the report job.
    artifacts = []
    for index in range(1, total + 1):
        directory = checkout(repo, os.path.join(scratch, "gitlab-shard-%d" % index))
        env = environment(app_dir, scratch, dict(base, CI_PROJECT_DIR=directory, CI_NODE_INDEX=str(index),
                                                 CI_NODE_TOTAL=str(total), CI_JOB_NAME="veltro %d/%d" % (index, total)))
        for line in lines(shards):
            run_shell(["bash", "-eo", "pipefail", "-c"], line, directory, env)
        found = [p for pattern in shards["artifacts"]["paths"] for p in glob.glob(os.path.join(directory, pattern))]
        check(found, "shard %d left no artifact matching %s" % (index, shards["artifacts"]["paths"]))
        artifacts += found
    directory = checkout(repo, os.path.join(scratch, "gitlab-report"))
    for path in artifacts:
        shutil.copy(path, directory)
    env = environment(app_dir, scratch, dict(base, CI_PROJECT_DIR=directory, CI_NODE_TOTAL="1",
                                             CI_JOB_NAME="veltro-report"))
    for line in lines(report):
        run_shell(["bash", "-eo", "pipefail", "-c"], line, directory, env)

    reference = single_run(app_dir, directory, scratch)
    reports = report["artifacts"]["reports"]
    quality = os.path.join(directory, reports["codequality"])
    check(os.path.isfile(quality), "no Code Quality report at " + quality)
    with open(quality, encoding="utf-8") as f:
        issues = json.load(f)
    check(isinstance(issues, list), "the Code Quality report is not a JSON array")
    check(len(issues) == reference["summary"]["reported"],
          "Code Quality has %d issues, a single run reports %d" % (len(issues), reference["summary"]["reported"]))
    fingerprints = [i["fingerprint"] for i in issues]
    check(len(set(fingerprints)) == len(fingerprints), "Code Quality fingerprints are not unique")
    for issue in issues:
        for key in ("description", "check_name", "severity"):
            check(isinstance(issue.get(key), str), "a Code Quality issue without " + key)
        check(isinstance(issue["location"]["lines"]["begin"], int), "a Code Quality issue without its line")
    junit = os.path.join(directory, reports["junit"])
    check(os.path.isfile(junit), "no JUnit report at " + junit)
    suites = ElementTree.parse(junit).getroot().iter("testsuite")
    check(len(list(suites)) == len(reference["files"]), "the JUnit report has not one test suite per file")
    return 0


def jenkins(source, app_dir, scratch, repo):
    with open(os.path.join(source, "ci/jenkins/Jenkinsfile"), encoding="utf-8") as f:
        pipeline = f.read()
    commands = re.findall(r"^\s*sh '([^']*)'", pipeline, re.M)
    patterns = re.findall(r"checkStyle\(pattern: '([^']*)'", pipeline)
    check(commands and patterns, "the Jenkinsfile has no sh step or no checkStyle pattern")
    check("recordIssues" in pipeline, "the Jenkinsfile records no issues")
    missing = missing_formats(commands)
    if missing:
        print("SKIP: this veltro-check does not write the format(s) %s" % ", ".join(missing))
        return SKIP
    workspace = checkout(repo, os.path.join(scratch, "jenkins-workspace"))
    env = environment(app_dir, scratch, {"WORKSPACE": workspace, "JENKINS_URL": "http://jenkins.invalid/",
                                         "BUILD_NUMBER": "7", "JOB_NAME": "project", "BUILD_ID": "7"})
    for command in commands:
        run_shell(["sh", "-xe", "-c"], command, workspace, env)  # as the sh step runs it
    reference = single_run(app_dir, workspace, scratch)
    for pattern in patterns:
        found = glob.glob(os.path.join(workspace, pattern))
        check(found, "nothing matches the checkStyle pattern " + pattern)
        for path in found:
            root = ElementTree.parse(path).getroot()
            check(root.tag == "checkstyle", "the report's root is not <checkstyle>")
            errors = list(root.iter("error"))
            check(len(errors) == reference["summary"]["reported"],
                  "checkstyle has %d errors, a single run reports %d" % (len(errors), reference["summary"]["reported"]))
            for error in errors:
                check(error.get("line", "").isdigit() and error.get("message"), "an error without line or message")
    return 0


EXAMPLE_FILES = {"github": "ci/github/veltro.yml", "gitlab": "ci/gitlab/veltro.gitlab-ci.yml",
                 "jenkins": "ci/jenkins/Jenkinsfile"}
PAGES = {"github": ["docs/ci.md", "docs/ja/ci.md", "README.ja.md"], "gitlab": ["docs/ci.md", "docs/ja/ci.md"],
         "jenkins": ["docs/ci.md", "docs/ja/ci.md"]}


def main():
    example, source, app_dir, scratch = sys.argv[1:5]
    # The pages that show an example show it whole, as it stands in ci/.
    with open(os.path.join(source, EXAMPLE_FILES[example]), encoding="utf-8") as f:
        text = f.read()
    for page in PAGES[example]:
        with open(os.path.join(source, page), encoding="utf-8") as f:
            if "```\n" + text + "```" not in f.read().replace("```yaml\n", "```\n").replace("```groovy\n", "```\n"):
                print("FAILED: %s does not show %s as it stands" % (page, EXAMPLE_FILES[example]))
                return 1
    if shutil.which("git") is None:
        print("SKIP: git is not installed")
        return SKIP
    shutil.rmtree(scratch, ignore_errors=True)
    os.makedirs(scratch)
    os.environ["PATH"] = app_dir + os.pathsep + os.environ["PATH"]
    repo = os.path.join(scratch, "repository")
    make_repository(repo)
    try:
        outcome = {"github": github, "gitlab": gitlab, "jenkins": jenkins}[example](source, app_dir, scratch, repo)
    except Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    if outcome == 0:
        shutil.rmtree(scratch, ignore_errors=True)
    return outcome


if __name__ == "__main__":
    sys.exit(main())
