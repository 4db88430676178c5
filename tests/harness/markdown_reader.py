"""Cases of tests/lib/bin/markdown.py, the suite's reader of Markdown, where
markdown-it reads what a line-by-line reader misreads: a heading or a "#"
line inside a fence, a fence inside a list, a pipe inside a table's code,
links inside code, headings GitHub anchors alike; and parts by their
names, in Markdown and in a CMake file: what each spans, and the markers
it refuses.

    markdown_reader.py LIB_BIN
"""

import contextlib
import io
import sys

sys.path.insert(0, sys.argv[1])
import markdown  # noqa: E402

DOC = """\
# Title

<!-- part: install -->
## Install

1. Fetch it:

   ```sh
   curl -O https://example.org/a.tar.gz
   ```

2. Unpack it:

   ```sh
   # ## Not a heading
   tar -xzf a.tar.gz
   ```

### Install on Windows

```powershell
Expand-Archive a.zip
```

## Files

| file | what |
| --- | --- |
| `a \\| b` | a pipe in code |
| `bin/x` | the [tool](#install) |

| file | why |
| --- | --- |
| `c` | another header |

<!-- part: links -->
## Links

See [the tool](doc/x.md#files), ![a picture](img/p.png), `[not](code.md)`,
[a space](<doc/a b.md>) and [a reference][ref].

```text
[not a link](fence.md)
```

[ref]: doc/ref.md
[unused]: doc/unused.md

## `Install`: *again*, with [a link](y.md)

## Files
"""

PARTS = """\
# Title

<!-- part: install -->
## Install

Fetch it:
<!-- part: fetch -->
```sh
curl -O https://example.org/a.tar.gz
```

<!-- part: steps -->
- one
- two

### Install on Windows

## Files

<!-- part: files -->
| file | what |
| --- | --- |
| `bin/x` | the tool |

```text
<!-- part: in-a-fence -->
```
"""
CMAKE = """\
# part: usage
#   f(NAME name)
#
function(f)
# part: body
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME" "")

endfunction()
"""


def changed(old, new, text=PARTS):
    return text.replace(old, new, 1)


CASES = [
    # A part is the block under its marker: a heading's section (its
    # subsections and the parts in it included), a fence, a list, a table;
    # a marker in a fence marks nothing.
    ("a heading's part", lambda: [markdown.part(PARTS, "install")[i] for i in (0, -1)],
     ["## Install", "### Install on Windows"]),
    ("a fence's part", lambda: markdown.the_fence(PARTS, "fetch", "sh").line, 8),
    ("a list's part", lambda: markdown.part(PARTS, "steps"), ["- one", "- two"]),
    ("a line of a part", lambda: markdown.the_line(PARTS, "install", "^- t"), "- two"),
    ("a table's part", lambda: markdown.table(PARTS, ["file", "what"], "files"), [["`bin/x`", "the tool"]]),
    ("the parts, in order", lambda: [name for name, _, _, _ in markdown.parts(PARTS)],
     ["install", "fetch", "steps", "files"]),
    ("a name not marked", lambda: markdown.part(PARTS, "in-a-fence"), SystemExit),
    ("a name marked twice", lambda: markdown.part(changed("part: steps", "part: fetch"), "install"), SystemExit),
    ("a marker above nothing", lambda: markdown.part(changed("<!-- part: steps -->\n", "<!-- part: steps -->\n\n"),
                                                     "fetch"), SystemExit),
    ("a marker above a marker", lambda: markdown.part(changed("<!-- part: steps -->\n", "<!-- part: steps -->\n"
                                                              "<!-- part: more -->\n"), "fetch"), SystemExit),
    ("a marker written wrong", lambda: markdown.part(changed("part: steps", "part: Steps"), "fetch"), SystemExit),
    # Elsewhere a part is the lines under its marker, to a blank line or
    # the next marker.
    ("a CMake file's part", lambda: markdown.part(CMAKE, "usage", "f.cmake"), ["#   f(NAME name)", "#", "function(f)"]),
    ("a part to a blank line", lambda: markdown.part(CMAKE, "body", "f.cmake"),
     ['  cmake_parse_arguments(PARSE_ARGV 0 arg "" "NAME" "")']),
    ("a CMake marker above a marker", lambda: markdown.part(changed("# part: body\n", "# part: body\n# part: x\n",
                                                                    CMAKE), "usage", "f.cmake"), SystemExit),

    # A heading's part runs to the next heading of its level or above, its
    # subsections and fences included; a "#" line in a fence ends nothing.
    ("a section's first and last lines", lambda: [markdown.part(DOC, "install")[i] for i in (0, -1)],
     ["## Install", "```"]),
    ("a line after a fence's # line", lambda: markdown.the_line(DOC, "install", "^ *tar "), "   tar -xzf a.tar.gz"),
    ("no line", lambda: markdown.the_line(DOC, "install", "^rm "), SystemExit),
    # Fences of a list's items, by language and by a line they hold.
    ("fences of a part", lambda: [(f.line, f.lang) for f in markdown.fences(DOC, "install")],
     [(8, "sh"), (14, "sh"), (21, "powershell")]),
    ("a fence by a line", lambda: markdown.the_fence(DOC, "install", "sh", "^tar ").line, 14),
    ("no fence of a language", lambda: markdown.the_fence(DOC, "links", "sh"), SystemExit),
    ("the numbered list's fences", lambda: [[f.line for f in item] for item in markdown.ordered_items(DOC)],
     [[8], [14]]),
    # Tables by header: a pipe in code is no cell's end.
    ("a table's rows", lambda: markdown.table(DOC, ["file", "what"]),
     [["`a | b`", "a pipe in code"], ["`bin/x`", "the [tool](#install)"]]),
    ("rows as dicts", lambda: markdown.table_dicts(DOC, ["file", "why"])[0]["why"], "another header"),
    ("no table in the part", lambda: markdown.table(DOC, ["file", "what"], "install"), SystemExit),
    # Links outside code, images and definitions, as written (not
    # percent-encoded); no link in code.
    ("links", lambda: markdown.links(DOC),
     ["#install", "doc/x.md#files", "img/p.png", "doc/a b.md", "doc/ref.md", "y.md", "doc/ref.md",
      "doc/unused.md"]),
    # GitHub's anchors: markup and punctuation gone, a text met again -1.
    ("anchors", lambda: markdown.anchors(DOC),
     ["title", "install", "install-on-windows", "files", "links", "install-again-with-a-link", "files-1"]),
]


def main():
    failed = 0
    for name, call, expected in CASES:
        with contextlib.redirect_stderr(io.StringIO()):
            try:
                got = call()
            except SystemExit:
                got = SystemExit
        if got == expected:
            print("ok: " + name)
        else:
            failed += 1
            print("FAIL: {}: got {!r}, expected {!r}".format(name, got, expected), file=sys.stderr)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
