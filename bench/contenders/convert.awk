# The conversion as an awk program, for comparison; the same bytes as
# quorvane-convert for a well-formed list. Run with LC_ALL=C, so that awk
# counts bytes, not characters:
#   LC_ALL=C awk -v start=START -v db=LINKS_DB -f convert.awk INPUT

function escape(value) {
    gsub(/\|/, "~~", value)
    return value
}

# The text of `s` before the first `stop`, or all of it.
function up_to(s, stop,    at) {
    at = index(s, stop)
    return at ? substr(s, 1, at - 1) : s
}

BEGIN {
    number = start
    date = "2001년-02월-01일"
    category = "WebSource"
    name = "Site Editor"
    email = "site@example.com"
}

{ gsub(/\r/, "") }

NR % 2 == 1 {
    url = up_to(substr($0, index($0, "http://")), ">")
    title = up_to(substr($0, index($0, "<b>") + 3), "<")
    next
}

{
    number++
    printf "%d|%s|%s|%s|%s||%s||%s|%s|0|No|No|0|0|Yes||No\r\n", number, escape(title), escape(url), date, category,
        escape(up_to($0, "<")), name, email > db
}
