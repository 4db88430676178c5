"""The suite's one reader of Markdown documents, on markdown-it (CommonMark
with GitHub's tables): a part by its name, the fences of a part, one line
of a part, a table by its header, the links and the headings' anchors.
Python tests import it (sys.path gets tests/lib/bin); shell tests run it,
through tests/lib/sh/markdown.sh:

    markdown.py part FILE PART
    markdown.py line FILE PART REGEX
    markdown.py fence FILE PART LANG [REGEX]
    markdown.py table FILE PART HEADER...
    markdown.py links FILE
    markdown.py anchors FILE

A part is what a test reads of a file, marked by its name on the line just
above it: "<!-- part: NAME -->" in Markdown, '.\\" part: NAME' in a manual
page's source (FILE.1, FILE.1.in), "# part: NAME" in any other file (CMake's,
a script). NAME is lower-case words joined by hyphens, and marks one part
of its file. In Markdown the part is the block under the marker: the
section a heading heads (up to the next heading of its level or above), or
the paragraph, list, table, fence or quote; elsewhere the lines under the
marker up to the first blank line or the next marker. A marker above
nothing, or above another marker (in Markdown, any comment), fails. PART ""
is the whole file. The sources ship without these lines
(cmake/package/install.cmake), and tests/lint/read_parts.py checks that
each part is read by name and each name read is marked.

- part prints the part's lines;
- line prints the one line of the part (its fences' lines included) that
  REGEX (Python's re, searched) matches;
- fence prints the content of the part's first fence whose language (the
  info string's first word) is LANG and, given REGEX, one of whose lines
  REGEX matches;
- table prints the rows of every table of the part whose header cells are
  HEADER..., each row's cells (their Markdown as written, "\\|" read as
  "|") separated by tabs;
- links prints the target of every link and image outside code, as written,
  and of every link reference definition;
- anchors prints the anchor GitHub gives each heading.

Where part, line, fence or table find nothing they fail: "FAIL: why" on
standard error, exit status 1. Python's callers have the same as functions
(part, the_line, fences, the_fence, table, table_dicts, links, anchors),
parts (every marker of a file) and ordered_items, the fences of each item
of a numbered list. A function given a file's text reads it as Markdown
unless WHERE, the name it reports, names a file of another kind.
"""

import collections
import re
import sys

import markdown_it

Fence = collections.namedtuple("Fence", "line lang info content")


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def parser():
    md = markdown_it.MarkdownIt("commonmark").enable("table")
    # Targets as written: markdown-it would percent-encode them for HTML.
    md.normalizeLink = lambda url: url
    return md


def tokens(text, env=None):
    return parser().parse(text, env if env is not None else {})


def read(path):
    with open(path, encoding="utf-8") as opened:
        return opened.read()


def headings(text):
    """(level, text as written, first line, line after it) of each heading."""
    found = []
    parsed = tokens(text)
    for at, token in enumerate(parsed):
        if token.type == "heading_open":
            found.append((int(token.tag[1:]), parsed[at + 1].content.strip(), token.map[0], token.map[1]))
    return found


NAME = r"[a-z0-9]+(?:-[a-z0-9]+)*"
MARKERS = {
    "markdown": re.compile(r"^<!-- part: (" + NAME + r") -->$"),
    "roff": re.compile(r"^\.\\\" part: (" + NAME + r")$"),
    "hash": re.compile(r"^# part: (" + NAME + r")$"),
}
# What a marker looks like, written wrong: it marks nothing, and says so.
LOOSE = re.compile(r"^(?:<!--|\.\\\"|#)\s*part:")


def kind(where):
    """The kind of file WHERE names, which says how its parts are marked."""
    if where.endswith(".md") or where == "the document":
        return "markdown"
    if re.search(r"\.[0-9](\.in)?$", where):
        return "roff"
    return "hash"


def parts(text, where="the document"):
    """[(name, marker's line, first line, end line)] of each part, 0-based,
    end excluded, in order; fails on a marker written wrong, above nothing
    or above another marker, and on a name marked twice."""
    lines = text.splitlines()
    found = []
    if kind(where) == "markdown":
        parsed = tokens(text)
        blocks = [(at, token) for at, token in enumerate(parsed) if token.map and token.nesting >= 0]
        for index, (at, token) in enumerate(blocks):
            if token.type != "html_block":
                continue
            first = lines[token.map[0]].strip()
            if not LOOSE.match(first):
                continue
            marked = MARKERS["markdown"].match(first)
            if not marked or token.map[1] != token.map[0] + 1:
                fail("{} line {}: a part's marker is one line, \"<!-- part: NAME -->\", NAME "
                     "lower-case words joined by hyphens".format(where, token.map[0] + 1))
            later = [entry for entry in blocks[index + 1:] if entry[1].level == token.level]
            if not later or later[0][1].map[0] != token.map[1]:
                fail("{} line {}: the part {} marks nothing: its block starts on the line below".format(
                    where, token.map[0] + 1, marked.group(1)))
            below = later[0][1]
            if below.type == "html_block" and lines[below.map[0]].lstrip().startswith("<!--"):
                fail("{} line {}: the part {} marks another marker, or a comment".format(
                    where, token.map[0] + 1, marked.group(1)))
            start, end = below.map
            if below.type == "heading_open":
                level = int(below.tag[1:])
                end = next((entry[2] for entry in headings(text) if entry[2] > start and entry[0] <= level),
                           len(lines))
            while end > start + 1 and not lines[end - 1].strip():
                end -= 1
            found.append((marked.group(1), token.map[0], start, end))
    else:
        marker = MARKERS[kind(where)]
        for number, line in enumerate(lines):
            if not LOOSE.match(line):
                continue
            marked = marker.match(line)
            if not marked:
                fail("{} line {}: a part's marker is one line, \"{}\"".format(
                    where, number + 1, marker.pattern.strip("^$").replace("(" + NAME + r")", "NAME")))
            end = number + 1
            while end < len(lines) and lines[end].strip() and not LOOSE.match(lines[end]):
                end += 1
            if end == number + 1:
                fail("{} line {}: the part {} marks {}".format(
                    where, number + 1, marked.group(1),
                    "another marker" if end < len(lines) and LOOSE.match(lines[end]) else "nothing"))
            found.append((marked.group(1), number, number + 1, end))
    names = collections.Counter(entry[0] for entry in found)
    for name, count in names.items():
        if count > 1:
            fail("{} marks the part {} {} times: a name marks one part".format(where, name, count))
    return found


def part_span(text, name, where="the document"):
    """(first line, end line) of the part NAME, 0-based, end excluded; the
    whole of TEXT where NAME is "" or None."""
    if not name:
        return 0, len(text.splitlines())
    for found, _, start, end in parts(text, where):
        if found == name:
            return start, end
    fail("{} marks no part {}".format(where, name))


def part(text, name, where="the document"):
    """The lines of the part NAME."""
    start, end = part_span(text, name, where)
    return text.splitlines()[start:end]


def fence_of(token):
    words = token.info.split()
    return Fence(token.map[0] + 1, words[0] if words else "", token.info.strip(), token.content)


def fences(text, name=None, lang=None, where="the document"):
    """Fence(line, lang, info, content) of each fence of the part NAME (line
    1-based, lang the info string's first word), in order; of LANG's alone
    when LANG is given."""
    start, end = part_span(text, name, where)
    found = []
    for token in tokens(text):
        if token.type != "fence" or not start <= token.map[0] < end:
            continue
        fence = fence_of(token)
        if lang is None or fence.lang == lang:
            found.append(fence)
    return found


def ordered_items(text):
    """The fences of each item of the document's outermost numbered lists,
    [[Fence, ...] an item, ...], in order."""
    items = []
    depth = 0
    for token in tokens(text):
        if token.type == "ordered_list_open":
            depth += 1
        elif token.type == "ordered_list_close":
            depth -= 1
        elif token.type == "list_item_open" and depth == 1 and token.level == 1:
            items.append([])
        elif token.type == "fence" and items and depth == 1:
            items[-1].append(fence_of(token))
    return items


def tables(text):
    """(first line, header cells, rows of cells) of each table."""
    found = []
    parsed = tokens(text)
    for at, token in enumerate(parsed):
        if token.type == "table_open":
            header, rows, row = None, [], None
            for inner in parsed[at + 1:]:
                if inner.type == "table_close":
                    break
                if inner.type == "tr_open":
                    row = []
                elif inner.type == "inline" and row is not None:
                    row.append(inner.content.strip())
                elif inner.type == "tr_close":
                    if header is None:
                        header = row
                    else:
                        rows.append(row)
                    row = None
            found.append((token.map[0] + 1, header, rows))
    return found


def table(text, header, name=None, where="the document"):
    """The rows of every table of the part NAME whose header cells are
    HEADER, in order, each a list of its cells as written; fails if there is
    none."""
    start, end = part_span(text, name, where)
    rows = []
    found = 0
    for line, cells, body in tables(text):
        if cells == list(header) and start < line <= end:
            rows.extend(body)
            found += 1
    if not found:
        fail("{}'s part {} has no table headed \"| {} |\"".format(
            where, name or "(the whole document)", " | ".join(header)))
    return rows


def table_dicts(text, header, name=None, where="the document"):
    """table(), each row a dict from header cell to cell."""
    return [dict(zip(header, row)) for row in table(text, header, name, where)]


def links(text):
    """The target of every link and image outside code, and of every link
    reference definition, as written, in the order met (definitions last)."""
    env = {}
    found = []
    for token in tokens(text, env):
        for child in token.children or []:
            if child.type == "link_open":
                found.append(child.attrGet("href"))
            elif child.type == "image":
                found.append(child.attrGet("src"))
    found.extend(reference["href"] for reference in env.get("references", {}).values())
    return found


def plain(children):
    """The text of a heading's inline tokens, as GitHub reads it for its
    anchor: text and code spans' content, no markup."""
    return "".join(child.content for child in children if child.type in ("text", "code_inline", "html_inline"))


def anchors(text):
    """The anchor of each heading, as GitHub makes them: its text in lower
    case, every character but letters, digits, spaces, hyphens and
    underscores dropped, spaces made hyphens; a text met before gets -1,
    then -2, and so on."""
    found = []
    seen = collections.Counter()
    parsed = tokens(text)
    for at, token in enumerate(parsed):
        if token.type != "heading_open":
            continue
        words = re.sub(r"[^\w\- ]", "", plain(parsed[at + 1].children).strip().lower()).replace(" ", "-")
        found.append(words + ("-{}".format(seen[words]) if seen[words] else ""))
        seen[words] += 1
    return found


def the_line(text, name, pattern, where="the document"):
    """The one line of the part NAME that PATTERN matches."""
    matched = [line for line in part(text, name, where) if re.search(pattern, line)]
    if len(matched) != 1:
        fail("{}: no single line of the part {} matches {}: {}".format(
            where, name or "(the whole document)", pattern, "\n".join(matched)))
    return matched[0]


def the_fence(text, name, lang, pattern=None, where="the document"):
    """The first fence of LANG in the part NAME, one of whose lines PATTERN
    matches, if given."""
    for fence in fences(text, name, lang, where):
        if pattern is None or any(re.search(pattern, line) for line in fence.content.splitlines()):
            return fence
    fail("{}'s part {} has no {} fence{}".format(
        where, name or "(the whole document)", lang, " with a line like " + pattern if pattern else ""))


def main(argv):
    verbs = {"part": (2, 2), "line": (3, 3), "fence": (3, 4), "table": (3, None), "links": (1, 1),
             "anchors": (1, 1)}
    if not argv or argv[0] not in verbs:
        fail("usage: markdown.py part|line|fence|table|links|anchors FILE ... (see its header)")
    verb, name, args = argv[0], argv[1] if len(argv) > 1 else None, argv[2:]
    least, most = verbs[verb]
    if not least <= len(argv) - 1 <= (most if most is not None else len(argv)):
        fail("markdown.py {}: wrong number of arguments: {}".format(verb, " ".join(argv[1:])))
    text = read(name)
    if verb == "part":
        out = part(text, args[0], name)
    elif verb == "line":
        out = [the_line(text, args[0], args[1], name)]
    elif verb == "fence":
        out = [the_fence(text, args[0], args[1], args[2] if len(args) > 2 else None, name).content.rstrip("\n")]
    elif verb == "table":
        out = ["\t".join(row) for row in table(text, args[1:], args[0], name)]
    elif verb == "links":
        out = links(text)
    else:
        out = anchors(text)
    for line in out:
        print(line)


if __name__ == "__main__":
    main(sys.argv[1:])
