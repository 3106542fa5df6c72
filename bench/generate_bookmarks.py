#!/usr/bin/env python3
"""Writes a seeded bookmark file as Chrome exports one, for the benchmarks:
    generate_bookmarks.py --megabytes M [--seed S] OUTPUT
Folders three deep in the bookmarks bar and other bookmarks, every link with
ADD_DATE and an ICON data: address of 1 to 10 kB, titles of ASCII words and
Hangul in UTF-8, CR LF line ends. The same size and seed give the same bytes."""
import argparse
import base64
import random

WORDS = ["home", "shop", "study", "guide", "linux", "kernel", "news", "music", "travel", "open"]
HANGUL = ["한국", "사이트", "북마크", "자료", "음악", "여행", "공부", "소식"]


def title(rng):
    return " ".join(rng.choice(WORDS + HANGUL) for _ in range(rng.randint(2, 8)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--megabytes", type=int, required=True)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("output")
    args = parser.parse_args()
    rng = random.Random(args.seed)
    icons = [base64.b64encode(rng.randbytes(rng.randint(750, 7500))).decode() for _ in range(64)]
    limit = args.megabytes * 1000 * 1000
    with open(args.output, "wb") as out:
        written = 0

        def put(text):
            nonlocal written
            data = (text + "\r\n").encode()
            out.write(data)
            written += len(data)

        put("<!DOCTYPE NETSCAPE-Bookmark-file-1>")
        put("<!-- This is an automatically generated file.")
        put("     It will be read and overwritten.")
        put("     DO NOT EDIT! -->")
        put('<META HTTP-EQUIV="Content-Type" CONTENT="text/html; charset=UTF-8">')
        put("<TITLE>Bookmarks</TITLE>")
        put("<H1>Bookmarks</H1>")
        put("<DL><p>")
        link = 0
        for root in ("Bookmarks bar", "Other bookmarks"):
            put(f'    <DT><H3 ADD_DATE="1600000000" LAST_MODIFIED="1600000000" PERSONAL_TOOLBAR_FOLDER="true">{root}</H3>')
            put("    <DL><p>")
            while written < limit * (1 if root == "Other bookmarks" else 0.5):
                put(f"        <DT><H3>{rng.choice(WORDS)}</H3>")
                put("        <DL><p>")
                for _ in range(rng.randint(5, 50)):
                    link += 1
                    put(f'            <DT><A HREF="https://site{link}.example/{rng.choice(WORDS)}?a=1&amp;b={link}" '
                        f'ADD_DATE="{1500000000 + link}" ICON="data:image/png;base64,{rng.choice(icons)}">'
                        f"{title(rng)}</A>")
                put("        </DL><p>")
            put("    </DL><p>")
        put("</DL><p>")


if __name__ == "__main__":
    main()
