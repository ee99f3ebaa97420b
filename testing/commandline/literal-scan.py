#!/usr/bin/env python3
"""literal-scan.py <source>: the narrow string literals of the programs'
sources (tests, benchmarks and fuzzers aside), escapes decoded, that are not
UTF-8. Each must lie in a file whose texts the Windows layer defines as
Windows-1252 (window resources, file keys, the socket error table); the logs
print those through their UTF-8 layout. Exit 1 with the others listed."""
import os
import re
import sys

WINDOWS_1252 = {
    "acquisition/grabmaster/ImagesSyncCriterion.cpp",
    "comm/netlink/SocketErrorText.cpp",
    "sensor/OisDataV5.cpp",
    "serial/BaseStoredData.cpp",
    "server/brevd/BrevdResources.cpp",
    "tools/stylusprefs/WandGen2UserConfigApp.cpp",
    "ui/app/DlgRBDBEdit.cpp",
    "ui/app/DlgSelectRef.cpp",
    "ui/app/DlgTipDBEdit.cpp",
    "ui/app/KorvoResources.cpp",
    "ui/app/SettingsSheet.cpp",
}
WINDOWS_1252_FOLDERS = ("tools/prefpages/",)
SKIPPED = ("build", "tests", "bench", "fuzz", ".git")

TOKEN = re.compile(r'//[^\n]*|/\*.*?\*/|(?<![A-Za-z0-9_])(?:u8|u|U|L)?R"(?P<delim>[^(\s]*)\((?P<raw>.*?)\)(?P=delim)"'
                   r'|(?P<p2>(?<![A-Za-z0-9_])(?:u8|u|U|L))?"(?P<body>(?:[^"\\\n]|\\.)*)"'
                   r'|(?<![A-Za-z0-9_])\'(?:[^\'\\\n]|\\.)*\'', re.S)
ESCAPE = re.compile(r'\\(x[0-9a-fA-F]+|[0-7]{1,3}|.)', re.S)
SIMPLE = {"n": 10, "t": 9, "r": 13, "0": 0, "a": 7, "b": 8, "f": 12, "v": 11, "\\": 92, "'": 39, '"': 34, "?": 63}


def decode(body):
    out = bytearray()
    at = 0
    for m in ESCAPE.finditer(body):
        out += body[at:m.start()].encode("utf-8")
        e = m.group(1)
        if e[0] == "x":
            out.append(int(e[1:], 16) & 0xFF)
        elif e[0] in "01234567":
            out.append(int(e, 8) & 0xFF)
        else:
            out.append(SIMPLE.get(e, ord(e[0]) & 0xFF))
        at = m.end()
    out += body[at:].encode("utf-8")
    return bytes(out)


def main():
    root = sys.argv[1]
    found = []
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d not in SKIPPED and not d.startswith("build")]
        for name in files:
            if not name.endswith((".cpp", ".h", ".c")):
                continue
            path = os.path.join(folder, name)
            rel = os.path.relpath(path, root)
            text = open(path, encoding="utf-8").read()
            # Adjacent literals join into one text: "R\xE9" "f\xE9rentiel".
            pending, first = b"", None
            last_end = -1
            chunks = []
            for m in TOKEN.finditer(text):
                if m.group("body") is None or m.group("p2"):
                    continue
                literal = decode(m.group("body"))
                if last_end >= 0 and text[last_end:m.start()].strip() == "":
                    pending += literal
                else:
                    if first is not None:
                        chunks.append((first, pending))
                    pending, first = literal, m.start()
                last_end = m.end()
            if first is not None:
                chunks.append((first, pending))
            for start, value in chunks:
                try:
                    value.decode("utf-8")
                except UnicodeDecodeError:
                    line = text.count("\n", 0, start) + 1
                    found.append((rel, line, value))
    others = [f for f in found if f[0] not in WINDOWS_1252 and not f[0].startswith(WINDOWS_1252_FOLDERS)]
    for rel, line, value in others:
        print(f"{rel}:{line}: not UTF-8: {value!r}")
    print(f"literal-scan: {len(found)} Windows-1252 literals, {len(others)} outside the files that define them so")
    return 1 if others else 0


if __name__ == "__main__":
    sys.exit(main())
