#!/usr/bin/env python3
"""Reads a unit and its uncommented text as Free Pascal 3.2.2's scanner reads
them, and checks that the uncommented text holds no comment but markers, and
the same string literals and directives in the same order.

    oracle.py ORIGINAL STRIPPED

Written from how fpc reads text, not from Scrivlock's scan: a literal ends at
its quote or its line's end; "{$" and "(*$" open directives, read as comments
of their kind (nested in the fpc and objfpc modes, which apply from the
{$mode} on); a macro's body runs to the brace that balances it; "//" runs to
the line's end; inside asm ... end, double quotes delimit strings; a caret
that follows no identifier, ")" or "]" makes the next byte a char constant.
Exits 1 and says what differs when the check fails.
"""
import re
import sys

NESTING = {"fpc": True, "objfpc": True}
KEYWORDS = {
    "and", "array", "as", "begin", "case", "const", "div", "do", "downto", "else", "end",
    "except", "finally", "for", "if", "in", "is", "mod", "not", "of", "or", "repeat", "shl",
    "shr", "then", "to", "try", "until", "while", "with", "xor", "var", "type", "out", "uses",
    "raise", "exit",
}
MARKER = re.compile(rb"\{#[0-9]+[\r\n]*\}")


def close_of(text, i, open_, close, nested):
    """The index after the comment whose text starts at i."""
    depth = 1
    n = len(text)
    while i < n:
        if text.startswith(close, i):
            depth -= 1
            i += len(close)
            if depth == 0 or not nested:
                return i
            continue
        if nested and text.startswith(open_, i):
            if open_ == b"(*" and text.startswith(b"(*)", i):
                depth -= 1
                i += 3
                if depth == 0:
                    return i
                continue
            depth += 1
            i += len(open_)
            continue
        i += 1
    return n


def tokens(text):
    """Literals, directives and comments of `text`, in order, as (kind, bytes)."""
    out = []
    nested = True  # the compiler's default mode
    in_asm = False
    last_word = b""
    i, n = 0, len(text)
    while i < n:
        c = text[i:i + 1]
        two = text[i:i + 2]
        if c == b"'":
            j = i + 1
            while j < n:
                if text[j:j + 1] == b"'":
                    if text[j + 1:j + 2] == b"'":
                        j += 2
                        continue
                    j += 1
                    break
                if text[j:j + 1] in (b"\r", b"\n"):
                    break
                j += 1
            out.append(("literal", text[i:j]))
            i = j
            last_word = b""
        elif c == b'"' and in_asm:
            j = i + 1
            while j < n and text[j:j + 1] not in (b'"', b"\r", b"\n"):
                j += 1
            j = j + 1 if text[j:j + 1] == b'"' else j
            out.append(("literal", text[i:j]))
            i = j
        elif c == b"^" and i + 1 < n and (last_word == b"" or last_word.lower() in KEYWORDS):
            if MARKER.match(text, i + 1):
                i += 1
            else:
                i += 2
            last_word = b""
        elif two == b"{$":
            m = re.match(rb"\{\$definec?[ \t]+\w+[ \t]*:=", text[i:i + 300], re.I)
            if m:
                depth, j = 0, i + 2
                while j < n:
                    if text[j:j + 1] == b"{":
                        depth += 1
                    elif text[j:j + 1] == b"}":
                        if depth == 0:
                            break
                        depth -= 1
                    j += 1
                j = min(j + 1, n)
            else:
                j = close_of(text, i + 1, b"{", b"}", nested)
            body = text[i:j]
            mode = re.match(rb"\{\$mode[ \t]+(\w+)", body, re.I)
            if mode:
                nested = NESTING.get(mode.group(1).decode().lower(), False)
            out.append(("directive", body))
            i = j
            last_word = b""
        elif text.startswith(b"(*$", i):
            j = close_of(text, i + 2, b"(*", b"*)", nested)
            out.append(("directive", text[i:j]))
            i = j
        elif c == b"{":
            j = close_of(text, i + 1, b"{", b"}", nested)
            out.append(("comment", text[i:j]))
            i = j
        elif two == b"(*":
            j = close_of(text, i + 2, b"(*", b"*)", nested)
            out.append(("comment", text[i:j]))
            i = j
        elif two == b"//":
            j = i
            while j < n and text[j:j + 1] not in (b"\r", b"\n"):
                j += 1
            out.append(("comment", text[i:j]))
            i = j
        elif c.isalnum() or c == b"_":
            j = i
            while j < n and (text[j:j + 1].isalnum() or text[j:j + 1] == b"_"):
                j += 1
            word = text[i:j]
            prefixed = i > 0 and text[i - 1:i] in (b"&", b"@", b".", b"$", b"%", b"#")
            if not prefixed and not word[:1].isdigit():
                if word.lower() == b"asm" and not in_asm:
                    in_asm = True
                elif word.lower() == b"end" and in_asm:
                    in_asm = False
            last_word = word if not word[:1].isdigit() else b"0"
            i = j
        else:
            if c in (b")", b"]"):
                last_word = b"x"
            elif c not in (b" ", b"\t", b"\r", b"\n"):
                last_word = b""
            i += 1
    return out


def without_markers(body):
    return MARKER.sub(b"", body)


def inner_groups_out(body):
    """A directive without the comments nested in it, which become markers."""
    inner = body[2:]
    while True:
        fewer = re.sub(rb"\{[^{}]*\}", b"", inner)
        if fewer == inner:
            return body[:2] + inner
        inner = fewer


def main():
    original = open(sys.argv[1], "rb").read()
    stripped = open(sys.argv[2], "rb").read()
    a, b = tokens(original), tokens(stripped)
    problems = []
    for kind, body in b:
        if kind == "comment" and not MARKER.fullmatch(body):
            problems.append("a comment the compiler sees: %r" % body[:80])
    for kind in ("literal", "directive"):
        norm = inner_groups_out if kind == "directive" else without_markers
        x = [norm(t) for k, t in a if k == kind]
        y = [norm(t) for k, t in b if k == kind]
        if x != y:
            at = next((k for k in range(min(len(x), len(y))) if x[k] != y[k]), min(len(x), len(y)))
            problems.append("%ss differ at the %dth: %r / %r" % (
                kind, at + 1, x[at][:80] if at < len(x) else None, y[at][:80] if at < len(y) else None))
    for problem in problems[:5]:
        print(problem)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
