"""Decodes resources taken out of a Windows executable (wrestool -x --raw).

  resources.py version FILE    the VS_VERSIONINFO block (resource type 16)
  resources.py manifest FILE   the application manifest (resource type 24)

Prints one line per fact, in a fixed order, for the caller to compare with
what it expects. Anything malformed is an error (exit status 1), so a block
that Windows would misread never decodes into the expected lines.
"""

import struct
import sys
import xml.etree.ElementTree as ET


class Malformed(Exception):
    pass


def align4(offset):
    return (offset + 3) & ~3


def read_node(data, start, end):
    """One node of the version tree: (key, value type, value, children, next).

    Every node is wLength, wValueLength, wType, a NUL-terminated UTF-16 key,
    padding to 32 bits, the value (wValueLength bytes when binary, characters
    when text), padding, then child nodes up to wLength.
    """
    if start + 6 > end:
        raise Malformed(f"node header at {start:#x} runs past its parent")
    length, value_length, value_type = struct.unpack_from("<HHH", data, start)
    node_end = start + length
    if length < 6 or node_end > end:
        raise Malformed(f"node at {start:#x} has length {length}, past its parent")
    if value_type not in (0, 1):
        raise Malformed(f"node at {start:#x} has wType {value_type}")
    offset = start + 6
    key_chars = []
    while True:
        if offset + 2 > node_end:
            raise Malformed(f"key at {start + 6:#x} is not NUL-terminated")
        (char,) = struct.unpack_from("<H", data, offset)
        offset += 2
        if char == 0:
            break
        key_chars.append(char)
    key = struct.pack(f"<{len(key_chars)}H", *key_chars).decode("utf-16-le")
    offset = align4(offset)
    size = value_length * 2 if value_type == 1 else value_length
    if offset + size > node_end:
        raise Malformed(f"value of {key!r} runs past its node")
    value = data[offset:offset + size]
    if value_type == 1 and size:
        text = value.decode("utf-16-le")
        if not text.endswith("\0") or "\0" in text[:-1]:
            raise Malformed(f"string {key!r} is not one NUL-terminated string: {text!r}")
        value = text[:-1]
    children = []
    offset = align4(offset + size)
    while offset < node_end:
        child = read_node(data, offset, node_end)
        children.append(child[:4])
        offset = align4(child[4])
    return key, value_type, value, children, node_end


def dotted(most, least):
    return f"{most >> 16}.{most & 0xFFFF}.{least >> 16}.{least & 0xFFFF}"


def decode_version(data):
    key, value_type, fixed, children, end = read_node(data, 0, len(data))
    if key != "VS_VERSION_INFO" or value_type != 0:
        raise Malformed(f"root node is {key!r}, type {value_type}")
    if end != len(data) and data[end:].strip(b"\0"):
        raise Malformed("bytes after the version block")
    if len(fixed) != 52:
        raise Malformed(f"VS_FIXEDFILEINFO is {len(fixed)} bytes, not 52")
    fields = struct.unpack("<13I", fixed)
    if fields[0] != 0xFEEF04BD:
        raise Malformed(f"VS_FIXEDFILEINFO signature is {fields[0]:#x}")
    lines = [
        f"fixed StrucVersion {fields[1]:#010x}",
        f"fixed FileVersion {dotted(fields[2], fields[3])}",
        f"fixed ProductVersion {dotted(fields[4], fields[5])}",
        f"fixed FileFlagsMask {fields[6]:#010x}",
        f"fixed FileFlags {fields[7]:#010x}",
        f"fixed FileOS {fields[8]:#010x}",
        f"fixed FileType {fields[9]:#010x}",
        f"fixed FileSubtype {fields[10]:#010x}",
        f"fixed FileDate {fields[11]:#010x} {fields[12]:#010x}",
    ]
    for name, _, _, tables in children:
        if name == "StringFileInfo":
            for table, _, _, strings in tables:
                for string_name, string_type, text, _ in strings:
                    if string_type != 1 or isinstance(text, bytes):
                        raise Malformed(f"{string_name!r} in {table} is not text")
                    lines.append(f"string {table} {string_name}={text}")
        elif name == "VarFileInfo":
            for var, _, value, _ in tables:
                if len(value) % 4:
                    raise Malformed(f"{var!r} is {len(value)} bytes, not whole pairs")
                for offset in range(0, len(value), 4):
                    language, code_page = struct.unpack_from("<HH", value, offset)
                    lines.append(f"var {var} {language:#06x} {code_page}")
        else:
            raise Malformed(f"unexpected block {name!r}")
    return lines


ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
ASM_V3 = "{urn:schemas-microsoft-com:asm.v3}"
COMPAT = "{urn:schemas-microsoft-com:compatibility.v1}"


def decode_manifest(data):
    root = ET.fromstring(data)
    if root.tag != ASM_V1 + "assembly":
        raise Malformed(f"root element is {root.tag}")
    lines = [f"assembly manifestVersion={root.get('manifestVersion')}"]
    for level in root.iter(ASM_V3 + "requestedExecutionLevel"):
        lines.append(
            f"requestedExecutionLevel level={level.get('level')} uiAccess={level.get('uiAccess')}")
    for os_id in root.iter(COMPAT + "supportedOS"):
        lines.append(f"supportedOS {os_id.get('Id')}")
    return lines


def main(argv):
    if len(argv) != 3 or argv[1] not in ("version", "manifest"):
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[2], "rb") as resource:
        data = resource.read()
    try:
        lines = decode_version(data) if argv[1] == "version" else decode_manifest(data)
    except (Malformed, ET.ParseError, struct.error, UnicodeDecodeError) as error:
        print(f"malformed {argv[1]} resource: {error}", file=sys.stderr)
        return 1
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
