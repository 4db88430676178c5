"""The suite's one reader of Markdown documents, on markdown-it (CommonMark
with GitHub's tables): a section by its heading, the fences of a section,
one line of a section, a table by its header, the links and the headings'
anchors. Python tests import it (sys.path gets tests/lib/bin); shell tests
run it, through tests/lib/sh/markdown.sh:

    markdown.py section FILE HEADING
    markdown.py line FILE HEADING REGEX
    markdown.py fence FILE HEADING LANG [REGEX]
    markdown.py table FILE HEADING HEADER...
    markdown.py links FILE
    markdown.py anchors FILE

A section is its heading's line and every line up to the next heading of
its level or above; HEADING is the heading's text as written (without the
#s), and must head exactly one section of FILE; "" is the whole document.

- section prints the section's lines;
- line prints the one line of the section (its fences' lines included)
  that REGEX (Python's re, searched) matches;
- fence prints the content of the section's first fence whose language (the
  info string's first word) is LANG and, given REGEX, one of whose lines
  REGEX matches;
- table prints the rows of every table of the section whose header cells
  are HEADER..., each row's cells (their Markdown as written, "\\|" read as
  "|") separated by tabs;
- links prints the target of every link and image outside code, as written,
  and of every link reference definition;
- anchors prints the anchor GitHub gives each heading.

Where section, line, fence or table find nothing they fail: "FAIL: why" on
standard error, exit status 1. Python's callers have the same as functions
(section, the_line, fences, the_fence, table, table_dicts, links, anchors)
and ordered_items, the fences of each item of a numbered list.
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


def section_span(text, heading, where="the document"):
    """(first line, end line) of the section HEADING heads, 0-based, end
    excluded; the whole of TEXT where HEADING is "" or None."""
    lines = text.splitlines()
    if not heading:
        return 0, len(lines)
    found = headings(text)
    matching = [entry for entry in found if entry[1] == heading]
    if len(matching) != 1:
        fail("{} has {} headings \"{}\", not one".format(where, len(matching), heading))
    level, _, start, _ = matching[0]
    end = next((entry[2] for entry in found if entry[2] > start and entry[0] <= level), len(lines))
    return start, end


def section(text, heading, where="the document"):
    """The lines of the section HEADING heads, its heading's line first."""
    start, end = section_span(text, heading, where)
    return text.splitlines()[start:end]


def fence_of(token):
    words = token.info.split()
    return Fence(token.map[0] + 1, words[0] if words else "", token.info.strip(), token.content)


def fences(text, heading=None, lang=None, where="the document"):
    """Fence(line, lang, info, content) of each fence of the section (line
    1-based, lang the info string's first word), in order; of LANG's alone
    when LANG is given."""
    start, end = section_span(text, heading, where)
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


def table(text, header, heading=None, where="the document"):
    """The rows of every table of the section whose header cells are HEADER,
    in order, each a list of its cells as written; fails if there is none."""
    start, end = section_span(text, heading, where)
    rows = []
    found = 0
    for line, cells, body in tables(text):
        if cells == list(header) and start < line <= end:
            rows.extend(body)
            found += 1
    if not found:
        fail("{}'s section \"{}\" has no table headed \"| {} |\"".format(
            where, heading or "(the whole document)", " | ".join(header)))
    return rows


def table_dicts(text, header, heading=None, where="the document"):
    """table(), each row a dict from header cell to cell."""
    return [dict(zip(header, row)) for row in table(text, header, heading, where)]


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


def the_line(text, heading, pattern, where="the document"):
    """The one line of the section that PATTERN matches."""
    matched = [line for line in section(text, heading, where) if re.search(pattern, line)]
    if len(matched) != 1:
        fail("{}: no single line under \"{}\" matches {}: {}".format(
            where, heading or "(the whole document)", pattern, "\n".join(matched)))
    return matched[0]


def the_fence(text, heading, lang, pattern=None, where="the document"):
    """The first fence of LANG in the section, one of whose lines PATTERN
    matches, if given."""
    for fence in fences(text, heading, lang, where):
        if pattern is None or any(re.search(pattern, line) for line in fence.content.splitlines()):
            return fence
    fail("{}'s section \"{}\" has no {} fence{}".format(
        where, heading or "(the whole document)", lang, " with a line like " + pattern if pattern else ""))


def main(argv):
    verbs = {"section": (2, 2), "line": (3, 3), "fence": (3, 4), "table": (3, None), "links": (1, 1),
             "anchors": (1, 1)}
    if not argv or argv[0] not in verbs:
        fail("usage: markdown.py section|line|fence|table|links|anchors FILE ... (see its header)")
    verb, name, args = argv[0], argv[1] if len(argv) > 1 else None, argv[2:]
    least, most = verbs[verb]
    if not least <= len(argv) - 1 <= (most if most is not None else len(argv)):
        fail("markdown.py {}: wrong number of arguments: {}".format(verb, " ".join(argv[1:])))
    text = read(name)
    if verb == "section":
        out = section(text, args[0], name)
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
