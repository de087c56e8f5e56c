#!/usr/bin/env python3
"""Checks the links between the documents: every relative link of README.md, README.ja.md,
CONTRIBUTING.md, docs/ and the help page names a file of the tree and, with #fragment, a heading
or id in it; both front pages link to each other and to every page of docs/.

    check_links.py SOURCE_DIR
"""
import html.parser
import os
import re
import sys
import urllib.parse


LINK = re.compile(r"(?<!\!)\[[^\]]*\]\(([^)\s]+)\)|!\[[^\]]*\]\(([^)\s]+)\)")
FENCE = re.compile(r"^```.*?^```", re.M | re.S)


def slug(heading):
    """The anchor GitHub gives a Markdown heading."""
    text = re.sub(r"[`*_]|<[^>]*>", "", heading).strip().lower()
    text = re.sub(r"[^\w\- ]", "", text)
    return text.replace(" ", "-")


class Html(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.ids, self.links = set(), []

    def handle_starttag(self, tag, attrs):
        for name, value in attrs:
            if name in ("id", "name") and value:
                self.ids.add(value)
            if name in ("href", "src") and value:
                self.links.append(value)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


def anchors_and_links(path):
    text = read(path)
    if path.endswith(".html"):
        page = Html()
        page.feed(text)
        return page.ids, page.links
    prose = FENCE.sub("", text)
    anchors, seen = set(), {}
    for heading in re.findall(r"^#{1,6} +(.+?) *$", prose, re.M):
        base = slug(heading)
        count = seen.get(base, 0)
        seen[base] = count + 1
        anchors.add(base if count == 0 else "%s-%d" % (base, count))
    anchors |= set(re.findall(r'<a (?:id|name)="([^"]+)"', prose))
    links = [a or b for a, b in LINK.findall(prose)]
    return anchors, links


def main():
    source = sys.argv[1]
    pages = ["README.md", "README.ja.md", "CONTRIBUTING.md", "frontend/app/help/index.html"]
    for folder, _, files in os.walk(os.path.join(source, "docs")):
        pages += [os.path.relpath(os.path.join(folder, f), source) for f in sorted(files) if f.endswith(".md")]
    failures, cache, targets = [], {}, {}

    def parsed(page):
        if page not in cache:
            cache[page] = anchors_and_links(os.path.join(source, page))
        return cache[page]

    for page in pages:
        if not os.path.isfile(os.path.join(source, page)):
            failures.append("%s is missing" % page)
            continue
        targets[page] = set()
        for link in parsed(page)[1]:
            parts = urllib.parse.urlsplit(link)
            if parts.scheme or link.startswith("//"):
                continue
            target = page if not parts.path else os.path.normpath(
                os.path.join(os.path.dirname(page), urllib.parse.unquote(parts.path)))
            targets[page].add(target)
            if target.startswith("..") or not os.path.exists(os.path.join(source, target)):
                failures.append("%s: %s names no file of the tree" % (page, link))
            elif parts.fragment and target.endswith((".md", ".html")):
                if urllib.parse.unquote(parts.fragment) not in parsed(target)[0]:
                    failures.append("%s: %s names no heading of %s" % (page, link, target))

    english = sorted({p for p in pages if re.fullmatch(r"docs/[^/]+\.md", p)})
    for front, other in (("README.md", "README.ja.md"), ("README.ja.md", "README.md")):
        for wanted in [other] + english:
            if wanted not in targets.get(front, ()):
                failures.append("%s does not link to %s" % (front, wanted))
    for failure in failures:
        print("FAILED: " + failure)
    print("%d pages, %d links checked" % (len(targets), sum(len(cache[p][1]) for p in targets)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
