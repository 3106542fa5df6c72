"""The conversion as a Python script, for comparison; the same bytes as
quorvane-convert for a well-formed list.

    python3 convert.py START INPUT LINKS_DB
"""
import sys

DATE = "2001년-02월-01일".encode()
CATEGORY = b"WebSource"
NAME = b"Site Editor"
EMAIL = b"site@example.com"


def up_to(text, stop):
    end = text.find(stop)
    return text if end < 0 else text[:end]


def escape(value):
    return value.replace(b"|", b"~~")


def main():
    number, input_path, db_path = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    with open(input_path, "rb") as source, open(db_path, "ab") as db:
        for anchor in source:
            description = next(source, b"")
            anchor = anchor.replace(b"\r", b"").rstrip(b"\n")
            description = description.replace(b"\r", b"").rstrip(b"\n")
            number += 1
            url = up_to(anchor[anchor.find(b"http://"):], b">")
            title = up_to(anchor[anchor.find(b"<b>") + 3:], b"<")
            db.write(b"%d|%s|%s|%s|%s||%s||%s|%s|0|No|No|0|0|Yes||No\r\n" % (
                number, escape(title), escape(url), DATE, CATEGORY, escape(up_to(description, b"<")), NAME, EMAIL))


main()
