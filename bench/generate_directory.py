"""Makes a LINKS directory's data folder for the benchmarks of the export and
the import from a links.db that quorvane-convert wrote: every record keeps
its values but takes a date and a category as a directory that has grown over
years holds them. The dates run from 1-Jan-1999 a day for every 100 records
(a million records span 27 years, 10,000 distinct dates), the categories go
round a list of 24, some of them nested; categories.db lists them,
linksid.txt holds the last id and validate.db is empty.

    generate_directory.py LINKS_DB DIRECTORY

The same links.db always gives the same bytes."""
import datetime
import os
import sys

CATEGORIES = [
    "Arts", "Arts/Music", "Arts/Movies", "Business", "Business/Jobs", "Computers", "Computers/Internet",
    "Computers/Linux", "Computers/Programming", "Education", "Games", "Health", "Home", "Kids", "News",
    "Recreation", "Recreation/Travel", "Reference", "Regional", "Science", "Shopping", "Society", "Sports",
    "Sports/Baseball",
]
MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
FIRST_DAY = datetime.date(1999, 1, 1)
RECORDS_A_DAY = 100


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__.split("\n\n")[1])
    source, directory = sys.argv[1:]
    os.makedirs(directory, exist_ok=True)
    categories = [name.encode() for name in CATEGORIES]
    last_id = 0
    day_text = b""
    with open(source, "rb") as records, open(os.path.join(directory, "links.db"), "wb") as output:
        for number, record in enumerate(records):
            if number % RECORDS_A_DAY == 0:
                day = FIRST_DAY + datetime.timedelta(days=number // RECORDS_A_DAY)
                day_text = f"{day.day}-{MONTHS[day.month - 1]}-{day.year}".encode()
            # Id, title, address, date, category, the rest: escaped values hold no '|'.
            fields = record.split(b"|", 5)
            fields[3] = day_text
            fields[4] = categories[(number * 7) % len(categories)]
            last_id = int(fields[0])
            output.write(b"|".join(fields))
    with open(os.path.join(directory, "categories.db"), "w", encoding="ascii", newline="\n") as output:
        for number, name in enumerate(CATEGORIES, 1):
            output.write(f"{number}|{name}|\n")
    with open(os.path.join(directory, "linksid.txt"), "w", encoding="ascii") as output:
        output.write(str(last_id))
    open(os.path.join(directory, "validate.db"), "wb").close()


main()
