"""What an install puts under its prefix, read from doc/library.md's part
installed-files, its table of what is installed where, so that the
document is what the tests expect, not a copy of it.

    installed_files.py LIBRARY_MD BUILD_TYPE SYSTEM DOCUMENT...

A row's first cell gives its files in backquotes, the first by its path
under the prefix, any further one by its name in the same folder; <type>
stands for BUILD_TYPE (the build type in lower case, noconfig for none),
and a * for any of the DOCUMENTs (doc/NAME.md) it matches. On Windows
(SYSTEM windows, else linux), as the document says, each tool in bin/ ends
in .exe and there is no manual page.

Prints the files' paths relative to the prefix, one a line, the tools
first, avx2check the very first (package.archive compares it with the
built tool). Fails when the table lists none.
"""

import os
import re
import sys

import markdown

HEADER = ["file", "what"]


def installed_files(text, build_type, system, documents, where):
    files = []
    for row in markdown.table(text, HEADER, "installed-files", where):
        names = re.findall(r"`([^`]+)`", row[0])
        folder = os.path.dirname(names[0]) if names else ""
        for name in names:
            if "/" not in name:
                name = folder + "/" + name
            if "*" in name:
                # A pattern names the documents that match it, as the install puts them.
                files.extend("share/doc/avx2check/" + source for source in documents
                             if re.fullmatch(re.escape(name).replace(r"\*", "[^/]*"), "share/doc/avx2check/" + source))
            else:
                files.append(name.replace("<type>", build_type))
    if not files:
        markdown.fail("{} lists no files in its part installed-files".format(where))
    if system == "windows":
        files = [re.sub(r"^(bin/[^/.]+)$", r"\1.exe", name) for name in files if not name.startswith("share/man/")]
    tools = [name for name in files if name.startswith("bin/")]
    return tools + [name for name in files if name not in tools]


def main():
    library, build_type, system = sys.argv[1:4]
    for name in installed_files(markdown.read(library), build_type, system, sys.argv[4:], library):
        print(name)


if __name__ == "__main__":
    main()
