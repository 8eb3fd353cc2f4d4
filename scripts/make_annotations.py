#!/usr/bin/env python3
"""Writes docs/vantor-api.lua, the annotation file of the Lua language server,
from the tables of docs/script-api.md: every global function, every function
of the engine's classes and tables, with the parameter and result types that
the Arguments and Results columns give. A parameter is optional ("name?")
where the page says it may be left out: a module function's unless it is
required, an engine binding's when it has a default, may be nil or is used
"when given". A function parameter whose call the Effect column shows
("calls `fn(event, key)`") gets that signature, and each alternative form
("also `(Point)`") an overload.

    scripts/make_annotations.py            rewrite docs/vantor-api.lua
    scripts/make_annotations.py --stdout   print it instead
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DOCS = os.path.join(ROOT, "docs", "script-api.md")
OUT = os.path.join(ROOT, "docs", "vantor-api.lua")

# The engine's class tree (what registration gives each class as its base).
BASES = {
    "Scene": "Node", "Layer": "Node", "LayerColor": "Layer", "Sprite": "Node", "LabelTTF": "Sprite",
    "SpriteBatchNode": "Node",
    "ControlButton": "Layer", "EditBox": "ControlButton", "ScrollView": "Layer", "Menu": "Layer",
    "MenuItem": "Node", "ActionInterval": "Action", "RepeatForever": "Action", "EaseRate": "ActionInterval",
    "EaseIn": "EaseRate", "EaseOut": "EaseRate", "EaseInOut": "EaseRate",
}
for name in ("MoveTo", "MoveBy", "ScaleTo", "ScaleBy", "RotateTo", "RotateBy", "FadeIn", "FadeOut", "FadeTo",
             "TintTo", "TintBy", "DelayTime", "CallFunc", "Sequence", "Spawn", "Repeat", "Animate"):
    BASES[name] = "ActionInterval"
FIELDS = {
    "Point": [("x", "number"), ("y", "number")],
    "Size": [("width", "number"), ("height", "number")],
    "Rect": [("x", "number"), ("y", "number"), ("width", "number"), ("height", "number")],
    "Color3B": [("r", "integer"), ("g", "integer"), ("b", "integer")],
}
TABLES = ("engine", "audio", "crypto", "tolua")
# The types of callback arguments and alternative-form arguments by their
# names, where the page names no type.
NAMED_TYPES = {"dt": "number", "x": "number", "y": "number", "w": "number", "h": "number", "size": "number",
               "duration": "number", "id": "integer", "page": "integer", "r": "integer",
               "g": "integer", "b": "integer", "event": "string", "phase": "string", "key": "string",
               "text": "string", "animated": "boolean", "rotated": "boolean", "touches": "table",
               "node": "Node", "button": "ControlButton", "box": "EditBox"}
WORDS = {"text": "string", "texts": "string", "string": "string", "number": "number", "numbers": "number",
         "integer": "integer", "integers": "integer", "boolean": "boolean", "function": "function",
         "table": "table", "nil": "nil", "false": "boolean", "true": "boolean"}
LUA_KEYWORDS = {"end", "function", "local", "nil", "not", "or", "and", "repeat", "then", "until", "in", "for",
                "if", "do", "else", "elseif", "return", "while", "break", "true", "false", "goto"}


def one_type(phrase, classes):
    """The Lua type of a phrase such as "required text", "Node or nil", "the new node (light userdata)"."""
    phrase = phrase.strip()
    if re.match(r"^-?\d+( (or|to) -?\d+)*$", phrase):
        return "integer"  # a range of values: "0 to 23", "1 or 2"
    alternatives = []
    for part in re.split(r"\s+or\s+", phrase):
        words = re.findall(r"[A-Za-z_][A-Za-z0-9_]*", part)
        found = None
        for w in words:
            if w in classes:
                found = w
                break
            if w.lower() in WORDS and w[0].islower():
                found = WORDS[w.lower()]
                break
        alternatives.append(found or "any")
    if "any" in alternatives:
        return "any"
    return "|".join(dict.fromkeys(alternatives))


def split_top(text):
    """Splits at commas outside parentheses."""
    pieces, depth, current = [], 0, ""
    for ch in text:
        if ch == "(":
            depth += 1
        elif ch == ")":
            depth -= 1
        if ch == "," and depth == 0:
            pieces.append(current)
            current = ""
        else:
            current += ch
    pieces.append(current)
    return pieces


def params(text, classes):
    """(name, type, vararg, kind) of each argument of an Arguments cell, kind
    the text in its parentheses (shared by a group) or None."""
    text = text.strip()
    if text in ("none", "") or text.startswith("as `"):
        return [] if text in ("none", "") else None
    if text == "any":
        return [("...", "any", True, None)]
    # A group "x, y (integers)" shares a plural type; other names say their own.
    pieces = split_top(text)
    result, pending = [], []
    for piece in pieces:
        m = re.match(r"\s*(.*?)\s*(?:\((.*)\))?\s*$", piece)
        name, kind = m.group(1), m.group(2)
        words = re.findall(r"[A-Za-z_][A-Za-z0-9_]*", name)
        # "success function" is named success; "origin x" is x.
        named = [w for w in words if w.lower() not in WORDS and w not in ("a", "an", "the")]
        ident = named[-1] if named else (words[-1] if words else "arg")
        if ident == "function":
            ident = "fn"
        elif ident in LUA_KEYWORDS:
            ident += "_"
        if kind is None and (name in classes or name.split(" ")[0] in classes or name == "function"):
            kind = name  # an argument named by its type ("function", "actor")
        if kind is None:
            pending.append((ident, name))
            continue
        vararg = "..." in kind
        if kind.strip() == "ignored":
            kind = name
        head = kind.split(",")[0].split(":")[0]
        t = one_type(head, classes)
        plural = re.search(r"\b(integers|numbers|texts)\b", head) is not None
        for p, pname in pending:
            result.append((p, t if plural else one_type(pname, classes), False, kind))
        pending = []
        result.append(("..." if vararg else ident, t, vararg, kind))
    for p, pname in pending:
        result.append((p, one_type(pname, classes), False, None))
    # Unique names in order.
    seen, unique = {}, []
    for name, t, vararg, kind in result:
        if not vararg and name in seen:
            seen[name] += 1
            name = "%s%d" % (name, seen[name])
        else:
            seen[name] = 1
        unique.append((name, t, vararg, kind))
    return unique


def optional(name, kind, effect, checked, names):
    """Whether a parameter may be left out, by what its row says."""
    if kind is not None and re.search(r"\b(default|optional|or nil|when given)\b", kind):
        return True
    if not checked:
        return kind is None or "required" not in kind
    # "cleanup (true by default)", "(z 0 and tag -1 by default)", "`repeats` ... when given"
    for m in re.finditer(r"by default|when given", effect):
        before = effect[:m.start()]
        clause = re.split(r"[;.,]", before)[-1]
        opened = clause.rfind("(")
        inside = opened > clause.rfind(")")
        inner = clause[opened + 1:] if inside else clause
        named = [n for n in names if re.search(r"\b%s\b" % re.escape(n), inner)]
        if name in named:
            return True
        # "cleanup (true by default)": the default of the name before the parenthesis.
        if inside and not named and re.search(r"\b%s\s*$" % re.escape(name), clause[:opened]):
            return True
    return False


def callback_type(name, t, effect, classes):
    """fun(...) for a function parameter whose call the effect shows, else the type as it is."""
    if "function" not in t.split("|"):
        return t
    m = re.search(r"`%s\(([^)]*)\)`" % re.escape(name), effect)
    if not m:
        return t
    args = [a.strip() for a in m.group(1).split(",") if a.strip()]
    signature = "fun(%s)" % ", ".join("%s: %s" % (a, NAMED_TYPES.get(a, "any")) for a in args)
    return "|".join(signature if part == "function" else part for part in t.split("|"))


def overloads(effect, ps, classes, optionals=()):
    """The alternative forms of an Effect cell ("also `(Point)`") as fun(...)
    types; a parameter that the main form may leave out may be left out here too."""
    forms = []
    types = {p: t for p, t, _, _ in ps}
    for m in re.finditer(r"also `\(([^)]*)\)`", effect):
        parts = []
        for item in (x.strip() for x in m.group(1).split(",")):
            if item in classes:
                parts.append("%s: %s" % (item[0].lower() + item[1:], item))
            else:
                parts.append("%s%s: %s" % (item, "?" if item in optionals else "",
                                           types.get(item) or NAMED_TYPES.get(item, "any")))
        forms.append(parts)
    return forms


def results(text, classes):
    text = text.strip()
    if text in ("none", "") or text.startswith("does not return") or text.startswith("its last argument"):
        return []
    m = re.match(r"(.*), or nil and (\w+)$", text)
    if m:
        return [one_type(m.group(1), classes) + "|nil", one_type(m.group(2), classes) + "|nil"]
    m = re.match(r"(\w+), or (.*)$", text)
    if m:
        return [one_type(m.group(1), classes) + "|" + one_type(m.group(2), classes)]
    return [one_type(re.sub(r"\(.*\)", "", part), classes) for part in split_top(text)]


def read_rows(checked=None):
    """The rows of every table; `checked` gathers the names of the engine's
    own bindings, which check their arguments."""
    rows, analytics, section = [], [], ""
    for line in open(DOCS, encoding="utf-8"):
        if line.startswith("## "):
            section = line[3:].strip()
        if section == "Analytics stubs":
            analytics.append(line)
        m = re.match(r"^\|\s*`([A-Za-z_][\w]*(?:[:.][A-Za-z_]\w*)?)`\s*\|(.*)\|(.*)\|(.*)\|\s*$", line)
        if m:
            rows.append((m.group(1), m.group(2).strip(), m.group(3).strip(), m.group(4).strip()))
            if checked is not None and section == "The engine's own bindings":
                checked.add(m.group(1))
    return rows, " ".join(analytics)


def lua_doc(line):
    return line.replace("\n", " ")


def generate():
    checked = set()
    rows, analytics = read_rows(checked)
    classes = set(BASES) | set(BASES.values()) | set(FIELDS)
    for name, _, _, _ in rows:
        if ":" in name:
            classes.add(name.split(":")[0])
    classes |= {"Director", "SpriteFrame", "SpriteFrameCache", "Animation", "AnimationCache", "LayoutReader"}
    by_owner = {}
    for row in rows:
        owner = re.split(r"[:.]", row[0])[0] if re.search(r"[:.]", row[0]) else ""
        by_owner.setdefault(owner, []).append(row)
    # Arguments "as `Other`" repeat another row's.
    arguments = {name: args for name, args, _, _ in rows}

    out = ["---@meta",
           "-- The script API of vantor for the Lua language server. Written by",
           "-- scripts/make_annotations.py from docs/script-api.md: edit the page, then run it.",
           ""]

    def function(name, args, res, effect, call):
        m = re.match(r"as `(.*)`", args)
        if m and m.group(1) in arguments:
            args = arguments[m.group(1)]
        ps = params(args, classes) or []
        out.append("--- " + lua_doc(effect))
        optionals = set()
        for pname, t, vararg, kind in ps:
            if vararg:
                out.append("---@param ... %s" % t)
                continue
            if optional(pname, kind, effect, name in checked, [p for p, _, _, _ in ps]):
                optionals.add(pname)
            mark = "?" if pname in optionals else ""
            out.append("---@param %s%s %s" % (pname, mark, callback_type(pname, t, effect, classes)))
        rs = results(res, classes)
        if rs:
            out.append("---@return " + ", ".join(rs))
        owner = name.split(":")[0] if ":" in name else None
        for form in overloads(effect, ps, classes, optionals):
            out.append("---@overload fun(%s)%s" % (", ".join((["self: " + owner] if owner else []) + form),
                                                   (": " + ", ".join(rs)) if rs else ""))
        out.append("function %s(%s) end" % (call, ", ".join("..." if v else p for p, _, v, _ in ps)))
        out.append("")

    for owner in sorted(classes | set(TABLES)):
        if owner not in by_owner and owner not in classes:
            continue
        base = BASES.get(owner)
        out.append("---@class %s%s" % (owner, " : " + base if base else ""))
        for field, t in FIELDS.get(owner, []):
            out.append("---@field %s %s" % (field, t))
        out.append("%s = {}" % owner)
        out.append("")
        for name, args, res, effect in by_owner.get(owner, []):
            function(name, args, res, effect, name)

    # The analytics stubs: classes of functions taking anything, and constants.
    for cls, members in re.findall(r"`(T\w+)` \(([^)]*)\)", analytics):
        out.append("---@class %s" % cls)
        names = re.findall(r"`(\w+)`", members)
        span = re.search(r"`kAccountType(\d+)` to `kAccountType(\d+)`", members)
        if span:
            names += ["kAccountType%d" % i for i in range(int(span.group(1)) + 1, int(span.group(2)))]
        for n in names:
            if n.startswith("k"):
                out.append("---@field %s integer" % n)
        out.append("%s = {}" % cls)
        out.append("")
        for n in names:
            if not n.startswith("k"):
                out.append("--- does nothing")
                out.append("---@param ... any")
                out.append("function %s.%s(...) end" % (cls, n))
                out.append("")

    out.append("-- Global functions of the native modules.")
    out.append("")
    for name, args, res, effect in by_owner.get("", []):
        function(name, args, res, effect, name)
    return "\n".join(out).rstrip() + "\n"


def main():
    text = generate()
    if "--stdout" in sys.argv:
        sys.stdout.write(text)
        return 0
    with open(OUT, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
