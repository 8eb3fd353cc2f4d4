"""Whether calls of the engine's functions fit the annotation file: the count
of their arguments lies between the required and all parameters of the
function or of one of its overloads, as a language server checks them.
"""
import re

TOKEN = re.compile(r"--\[\[.*?\]\]|--[^\n]*|\[\[.*?\]\]|\"(?:\\.|[^\"\\])*\"|'(?:\\.|[^'\\])*'|[A-Za-z_]\w*|\S",
                   re.S)
OPENERS = {"(", "[", "{", "function", "if", "do", "repeat"}
CLOSERS = {")", "]", "}", "end", "until"}


def forms_of(annotations):
    """Function name -> [(fewest, most or None)] of its main form and its overloads."""
    forms, block = {}, []
    for line in annotations.split("\n"):
        if line.startswith("---"):
            block.append(line)
            continue
        m = re.match(r"function ([\w.:]+)\(", line)
        if m:
            fewest = count = 0
            most = 0
            for p in re.findall(r"^---@param (\S+) ", "\n".join(block), re.M):
                if p == "...":
                    most = None
                    continue
                count += 1
                if most is not None:
                    most = count
                if not p.endswith("?"):
                    fewest = count
            found = [(fewest, most)]
            for inner in re.findall(r"^---@overload fun\((.*?)\)(?::|$)", "\n".join(block), re.M):
                ps = [x.split(":")[0].strip() for x in inner.split(",") if x.strip()]
                ps = [x for x in ps if x != "self"]
                required = [i + 1 for i, x in enumerate(ps) if not x.endswith("?")]
                found.append((required[-1] if required else 0, len(ps)))
            forms[m.group(1)] = found
        block = []
    return forms


def arguments(text, start):
    """(count, open) of the call whose arguments begin at `start`; open when the
    last argument is a call, whose results may be several."""
    depth, count, current = 0, 0, False
    previous = last = before_paren = ""
    for t in TOKEN.finditer(text, start):
        w = t.group(0)
        if w.startswith("--"):
            continue
        if w in CLOSERS and depth == 0:
            called = re.match(r"[A-Za-z_)\]]", before_paren) and before_paren not in OPENERS | CLOSERS - {")", "]"}
            return count + (1 if current else 0), last == ")" and bool(called)
        if depth == 0:
            if w == "(":
                before_paren = previous
            previous = w
        if w in OPENERS:
            depth += 1
        elif w in CLOSERS:
            depth -= 1
        elif w == "," and depth == 0:
            count, current = count + 1, False
            continue
        current = True
        if depth == 0:
            last = w
    return None, False


def faults_of(annotations, paths):
    """The calls in the files (.lua, and .md for their lua blocks) that the annotations refuse."""
    forms = forms_of(annotations)
    methods = {}
    for name, f in forms.items():
        if ":" in name:
            methods.setdefault(name.split(":")[1], []).extend(f)
    faults = []
    for path in paths:
        text = open(path, encoding="utf-8").read()
        if path.endswith(".md"):
            text = "\n".join(re.findall(r"```lua\n(.*?)```", text, re.S))
        for m in re.finditer(r"\b([A-Za-z_]\w*)([.:])([A-Za-z_]\w*)\(", text):
            owner, sep, name = m.groups()
            # A class or table by its name; an object by its method's name.
            candidates = forms.get(owner + sep + name) or (owner[0].islower() and sep == ":" and methods.get(name))
            if not candidates:
                continue
            count, open_end = arguments(text, m.end())
            if count is None:
                continue
            if not any((fewest <= count or open_end) and (most is None or count <= most)
                       for fewest, most in candidates):
                line = text[:m.start()].count("\n") + 1
                faults.append("%s (lua line %d): %s%s%s with %d arguments; the annotations allow %s"
                              % (path, line, owner, sep, name, count, candidates))
    return faults
