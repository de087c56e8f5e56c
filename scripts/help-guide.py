#!/usr/bin/env python3
"""Writes docs/ja/windows.md from the help page's guide to the windows (its sections "解析のしかた"
and "各画面の説明"), so the installed help and the repository's Japanese guide say the same.
--check compares instead of writing (a test runs it so).

    help-guide.py [--check] [SOURCE_DIR]
"""
import html
import os
import re
import sys

HEAD = """# 画面の使いかた

[Veltro（日本語）](../../README.ja.md) · [English](../windows.md)

このページは、プログラムといっしょにインストールされるヘルプ（`help/index.html`、メニュー「ヘルプ」）の
「解析のしかた」と「各画面の説明」と同じ内容です（`scripts/help-guide.py` がヘルプから作ります）。
解析項目の一覧や点数の計算は、ヘルプの[解析項目の一覧](../../frontend/app/help/index.html#items)と
[点数とレーダーチャート](../../frontend/app/help/index.html#score)を見てください。

"""
HELP = "frontend/app/help/index.html"


def inline(text):
    text = re.sub(r"\s*\n\s*", "", text.strip())
    text = re.sub(r"<b>(.*?)</b>", r"**\1**", text)
    text = re.sub(r"<code>(.*?)</code>", r"`\1`", text)
    text = re.sub(r'<a href="#([^"]+)">(.*?)</a>', r"[\2](../../%s#\1)" % HELP, text)
    return html.unescape(re.sub(r"<[^>]+>", "", text))


def guide(page):
    start = page.index('<h2 id="run">')
    body = page[start:page.index('<h2 id="score">')]
    parts = []
    for m in re.finditer(r"<(h2|h3|p|ol|ul|table)\b[^>]*>(.*?)</\1>", body, re.S):
        tag, inner = m.group(1), m.group(2)
        if tag in ("h2", "h3"):
            parts.append("#" * int(tag[1]) + " " + inline(inner))
        elif tag == "p":
            parts.append(inline(inner))
        elif tag in ("ol", "ul"):
            mark = "1. " if tag == "ol" else "- "
            parts.append("\n".join(mark + inline(i) for i in re.findall(r"<li>(.*?)</li>", inner, re.S)))
        else:
            lines = []
            for k, row in enumerate(re.findall(r"<tr>(.*?)</tr>", inner, re.S)):
                cells = [inline(c) for c in re.findall(r"<t[hd]>(.*?)</t[hd]>", row, re.S)]
                lines.append("| " + " | ".join(cells) + " |")
                if k == 0:
                    lines.append("|" + "---|" * len(cells))
            parts.append("\n".join(lines))
    return HEAD + "\n\n".join(parts) + "\n"


def main():
    args = [a for a in sys.argv[1:] if a != "--check"]
    source = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    with open(os.path.join(source, HELP), encoding="utf-8") as f:
        text = guide(f.read())
    target = os.path.join(source, "docs", "ja", "windows.md")
    if "--check" in sys.argv:
        with open(target, encoding="utf-8") as f:
            if f.read() != text:
                print("FAILED: docs/ja/windows.md is not the help page's guide; run scripts/help-guide.py")
                return 1
        return 0
    with open(target, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
