/*
 * The converter as it is classically written in C, for comparison: a line
 * buffer of 255 bytes filled by fgets, strstr and strchr to cut the values
 * out, and one fprintf per record. For a well-formed list it writes the same
 * bytes as quorvane-convert: CR dropped from the input, "|" written as "~~"
 * and LF as "``" in every value, CR LF after every record, and the same
 * default values.
 *
 *   classic-convert START INPUT LINKS_DB
 *
 * The first record gets START plus one. Lines longer than 253 bytes, and
 * every other fault of the list, are not this program's concern.
 */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define LINE_SIZE 255
/* Every value byte may become two. */
#define VALUE_SIZE (2 * LINE_SIZE)

static const char* const EntryDate = "2001년-02월-01일";
static const char* const Category = "WebSource";
static const char* const ContactName = "Site Editor";
static const char* const ContactEmail = "site@example.com";

/* What reading in text mode does on the program's first platform. */
static void drop_carriage_returns(char* line)
{
    char* out = line;
    for (const char* in = line; *in; ++in) {
        if (*in != '\r')
            *out++ = *in;
    }
    *out = '\0';
}

/* Copies `length` bytes of `value` (or up to its end) with the escapes of links.db. */
static void escape(char* out, const char* value, size_t length)
{
    for (size_t i = 0; i < length && value[i]; ++i) {
        if (value[i] == '|') {
            *out++ = '~';
            *out++ = '~';
        } else if (value[i] == '\n') {
            *out++ = '`';
            *out++ = '`';
        } else if (value[i] != '\r') {
            *out++ = value[i];
        }
    }
    *out = '\0';
}

static size_t length_up_to(const char* text, char stop)
{
    const char* end = strchr(text, stop);
    if (!end)
        end = strchr(text, '\n');
    return end ? (size_t)(end - text) : strlen(text);
}

int main(int argc, char** argv)
{
    if (argc != 4) {
        fputs("usage: classic-convert START INPUT LINKS_DB\n", stderr);
        return 2;
    }
    FILE* in = fopen(argv[2], "rb");
    FILE* out = fopen(argv[3], "ab");
    if (!in || !out) {
        perror(!in ? argv[2] : argv[3]);
        return 1;
    }

    char anchor[LINE_SIZE];
    char description[LINE_SIZE];
    char url[VALUE_SIZE], title[VALUE_SIZE], text[VALUE_SIZE];
    int number = atoi(argv[1]);
    while (fgets(anchor, LINE_SIZE, in)) {
        if (!fgets(description, LINE_SIZE, in))
            description[0] = '\0';
        drop_carriage_returns(anchor);
        drop_carriage_returns(description);

        const char* address = strstr(anchor, "http://");
        const char* bold = strstr(anchor, "<b>");
        if (!address || !bold) {
            fprintf(stderr, "classic-convert: malformed anchor line: %s", anchor);
            return 1;
        }
        escape(url, address, length_up_to(address, '>'));
        escape(title, bold + 3, length_up_to(bold + 3, '<'));
        escape(text, description, length_up_to(description, '<'));

        ++number;
        fprintf(out, "%i|%s|%s|%s|%s||%s||%s|%s|0|No|No|0|0|Yes||No\r\n", number, title, url, EntryDate, Category,
            text, ContactName, ContactEmail);
    }
    fclose(in);
    return fclose(out) == 0 ? 0 : 1;
}
