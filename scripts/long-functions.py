#!/usr/bin/env python3
"""Lists the function bodies longer than a number of lines.

Usage: long-functions.py MAX FOLDER...

Reads every .cpp and .h file below the folders, with comments, string and
character literals blanked out, and follows the braces: a brace block at
namespace or class level whose head holds a parameter list is a function
body (lambdas and local classes count with the function that holds them); a
head holding "=" outside its parentheses opens a data table, which is not
counted. A body's length runs from the first line of its head to its closing
brace. Prints "LENGTH FILE:LINE NAME", longest first.
"""
import os
import re
import sys

CONTAINER = re.compile(r'^(?:template\s*<.*>\s*)?(?:namespace|class|struct|union|extern\s+"C")\b', re.S)
ENUM = re.compile(r'^(?:typedef\s+)?enum\b')
CONTROL = re.compile(r'^(?:if|for|while|switch|catch|do|else|try)\b')
NAME = re.compile(r'([~A-Za-z_][\w:~]*(?:operator\s*[^\s(]+)?)\s*\($')


def blank(text):
    """The text with comments and literals turned into spaces (newlines kept)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i))
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
        elif c == 'R' and text.startswith('R"', i):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                out.append(c)
                i += 1
                continue
            end = text.find(')' + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
        elif c in '"\'':
            if c == "'" and i > 0 and (text[i - 1].isalnum() or text[i - 1] == '_'):
                out.append(c)  # a digit separator such as 1'000
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            j = min(j + 1, n)
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def outside_parens(head):
    depth, kept = 0, []
    for c in head:
        if c in '([':
            depth += 1
        elif c in ')]':
            depth = max(0, depth - 1)
        elif depth == 0:
            kept.append(c)
    return ''.join(kept)


def preprocessor_free(text):
    return re.sub(r'^[ \t]*#.*(?:\\\n.*)*$', lambda m: re.sub(r'[^\n]', ' ', m.group(0)), text,
                  flags=re.M)


def bodies(path):
    with open(path, encoding='utf-8', errors='replace') as f:
        text = preprocessor_free(blank(f.read()))
    line_of = [0] * (len(text) + 1)
    line = 1
    for i, c in enumerate(text):
        line_of[i] = line
        if c == '\n':
            line += 1
    line_of[len(text)] = line
    # Each open block: (kind, start index of its head, name).
    stack = []
    head_start = 0
    for i, c in enumerate(text):
        if c not in '{};':
            continue
        inside = stack[-1][0] if stack else 'container'
        if c == ';' and inside == 'container':
            head_start = i + 1
        elif c == '{':
            if inside != 'container':
                stack.append(('inner', i, ''))
                continue
            head = text[head_start:i].strip()
            start = head_start + (len(text[head_start:i]) - len(text[head_start:i].lstrip()))
            flat = outside_parens(head)
            if CONTAINER.match(head) and '(' not in flat:
                stack.append(('container', start, ''))
            elif ENUM.match(head) or '=' in flat.replace('==', '').replace('operator=', ''):
                stack.append(('data', start, ''))
            elif '(' in head and not CONTROL.match(head):
                name = NAME.search(head[:head.find('(') + 1].strip())
                stack.append(('function', start, name.group(1) if name else '?'))
            elif CONTAINER.match(head):
                stack.append(('container', start, ''))
            else:
                stack.append(('data', start, ''))
            head_start = i + 1
        elif c == '}':
            if not stack:
                head_start = i + 1
                continue
            kind, start, name = stack.pop()
            if kind == 'function':
                yield line_of[i] - line_of[start] + 1, line_of[start], name
            if not stack or stack[-1][0] == 'container':
                head_start = i + 1


def main():
    limit = int(sys.argv[1])
    found = []
    for folder in sys.argv[2:]:
        for root, _, files in os.walk(folder):
            for name in files:
                if name.endswith(('.cpp', '.h')):
                    path = os.path.join(root, name)
                    for length, line, function in bodies(path):
                        if length > limit:
                            found.append((length, path, line, function))
    for length, path, line, function in sorted(found, key=lambda f: (-f[0], f[1], f[2])):
        print(f'{length} {path}:{line} {function}')


if __name__ == '__main__':
    main()
