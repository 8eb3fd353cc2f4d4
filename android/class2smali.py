#!/usr/bin/env python3
"""Turns the Java class files of the host into smali text, which smali
assembles into classes.dex (Debian has no d8 or dx).

    class2smali.py OUT_DIR CLASS_FILE...

It takes the plain bytecode that javac makes for Java 8 without lambdas,
switches, synchronized blocks, long or double values: what the host is
written in. Anything else stops it with the method and the instruction named,
so that a host change outside that subset fails the build instead of making
a wrong dex. Each Java stack slot and local becomes one register (stack slots
first, the parameters last, as dex wants them); the dex verifier on the
device checks the result again.
"""
import os
import struct
import sys


class Unsupported(Exception):
    pass


class Reader:
    def __init__(self, data):
        self.data, self.at = data, 0

    def u(self, size):
        value = int.from_bytes(self.data[self.at:self.at + size], "big")
        self.at += size
        return value

    def raw(self, size):
        value = self.data[self.at:self.at + size]
        self.at += size
        return value


def parse_class(data):
    r = Reader(data)
    if r.u(4) != 0xCAFEBABE:
        raise Unsupported("not a class file")
    r.u(2)
    major = r.u(2)
    if major > 52:
        raise Unsupported("class file version %d: compile with --release 8" % major)
    pool = [None]
    count = r.u(2)
    while len(pool) < count:
        tag = r.u(1)
        if tag == 1:
            pool.append(("utf8", r.raw(r.u(2)).decode("utf-8", "surrogatepass")))
        elif tag in (3, 4):
            pool.append(("int" if tag == 3 else "float", r.u(4)))
        elif tag in (5, 6):
            raise Unsupported("long and double constants")
        elif tag in (7, 8, 16, 19, 20):
            pool.append((tag, r.u(2)))
        elif tag in (9, 10, 11, 12, 17, 18):
            pool.append((tag, r.u(2), r.u(2)))
        elif tag == 15:
            pool.append((tag, r.u(1), r.u(2)))
        else:
            raise Unsupported("constant pool tag %d" % tag)
    c = {"pool": pool, "access": r.u(2)}
    c["name"] = class_name(pool, r.u(2))
    super_index = r.u(2)
    c["super"] = class_name(pool, super_index) if super_index else None
    c["interfaces"] = [class_name(pool, r.u(2)) for _ in range(r.u(2))]

    def members():
        out = []
        for _ in range(r.u(2)):
            access, name, desc = r.u(2), utf8(pool, r.u(2)), utf8(pool, r.u(2))
            attrs = {}
            for _ in range(r.u(2)):
                attr_name = utf8(pool, r.u(2))
                attrs[attr_name] = r.raw(r.u(4))
            out.append({"access": access, "name": name, "desc": desc, "attrs": attrs})
        return out

    c["fields"] = members()
    c["methods"] = members()
    attrs = {}
    for _ in range(r.u(2)):
        attr_name = utf8(pool, r.u(2))
        attrs[attr_name] = r.raw(r.u(4))
    c["attrs"] = attrs
    return c


def utf8(pool, index):
    return pool[index][1]


def class_name(pool, index):
    return utf8(pool, pool[index][1])


def type_of(name):
    """A class name of the constant pool as a dex type."""
    return name if name.startswith("[") else "L%s;" % name


def member_ref(pool, index):
    _, owner, name_type = pool[index]
    _, name, desc = pool[name_type]
    return type_of(class_name(pool, owner)), utf8(pool, name), utf8(pool, desc)


def arg_types(desc):
    """The parameter descriptors of a method descriptor."""
    out, i = [], 1
    while desc[i] != ")":
        start = i
        while desc[i] == "[":
            i += 1
        if desc[i] == "L":
            i = desc.index(";", i)
        i += 1
        out.append(desc[start:i])
    return out, desc[i + 1:]


def kind(desc):
    """The register kind of a value of this descriptor: 'i' (32-bit), 'o' (reference)."""
    if desc[0] in "JD":
        raise Unsupported("long and double values")
    return "o" if desc[0] in "L[" else "i"


SUFFIX = {"Z": "-boolean", "B": "-byte", "C": "-char", "S": "-short", "I": "", "F": ""}


def field_suffix(desc):
    return "-object" if desc[0] in "L[" else SUFFIX[desc[0]]


def access_words(flags, method=False, name=""):
    words = []
    for bit, word in ((0x1, "public"), (0x2, "private"), (0x4, "protected"), (0x8, "static"), (0x10, "final")):
        if flags & bit:
            words.append(word)
    if method:
        if flags & 0x20:
            raise Unsupported("synchronized methods")
        for bit, word in ((0x40, "bridge"), (0x80, "varargs"), (0x100, "native"), (0x400, "abstract"),
                          (0x1000, "synthetic")):
            if flags & bit:
                words.append(word)
        if name in ("<init>", "<clinit>"):
            words.append("constructor")
    else:
        for bit, word in ((0x40, "volatile"), (0x80, "transient"), (0x1000, "synthetic"), (0x4000, "enum")):
            if flags & bit:
                words.append(word)
    return words


def class_access_words(flags):
    words = []
    for bit, word in ((0x1, "public"), (0x10, "final"), (0x200, "interface"), (0x400, "abstract"),
                      (0x1000, "synthetic"), (0x4000, "enum")):
        if flags & bit:
            words.append(word)
    return words


IF_ZERO = {0x99: "if-eqz", 0x9a: "if-nez", 0x9b: "if-ltz", 0x9c: "if-gez", 0x9d: "if-gtz", 0x9e: "if-lez",
           0xc6: "if-eqz", 0xc7: "if-nez"}
IF_TWO = {0x9f: "if-eq", 0xa0: "if-ne", 0xa1: "if-lt", 0xa2: "if-ge", 0xa3: "if-gt", 0xa4: "if-le",
          0xa5: "if-eq", 0xa6: "if-ne"}
BINARY = {0x60: "add-int", 0x62: "add-float", 0x64: "sub-int", 0x66: "sub-float", 0x68: "mul-int",
          0x6a: "mul-float", 0x6c: "div-int", 0x6e: "div-float", 0x70: "rem-int", 0x72: "rem-float",
          0x78: "shl-int", 0x7a: "shr-int", 0x7c: "ushr-int", 0x7e: "and-int", 0x80: "or-int", 0x82: "xor-int",
          0x95: "cmpl-float", 0x96: "cmpg-float"}
UNARY = {0x74: "neg-int", 0x76: "neg-float", 0x86: "int-to-float", 0x8b: "float-to-int", 0x91: "int-to-byte",
         0x92: "int-to-char", 0x93: "int-to-short"}
ARRAY_GET = {0x2e: ("aget", "i"), 0x30: ("aget", "i"), 0x32: ("aget-object", "o"), 0x33: ("aget-byte", "i"),
             0x34: ("aget-char", "i"), 0x35: ("aget-short", "i")}
ARRAY_PUT = {0x4f: "aput", 0x51: "aput", 0x53: "aput-object", 0x54: "aput-byte", 0x55: "aput-char",
             0x56: "aput-short"}
NEW_ARRAY = {4: "[Z", 5: "[C", 6: "[F", 8: "[B", 9: "[S", 10: "[I"}
LOADS = {0x15: "i", 0x17: "i", 0x19: "o"}
STORES = {0x36: "i", 0x38: "i", 0x3a: "o"}


def translate_method(c, m):
    pool = c["pool"]
    static = bool(m["access"] & 0x8)
    params, ret = arg_types(m["desc"])
    ins = len(params) + (0 if static else 1)
    r = Reader(m["attrs"]["Code"])
    max_stack, max_locals = r.u(2), r.u(2)
    code = r.raw(r.u(4))
    handlers = [(r.u(2), r.u(2), r.u(2), r.u(2)) for _ in range(r.u(2))]
    registers = max_stack + max_locals
    if registers > 16:
        raise Unsupported("%d registers (the smallest dex forms take 16): split the method" % registers)

    def stack(depth):
        return "v%d" % depth

    def local(index):
        if index >= max_locals:
            raise Unsupported("local %d" % index)
        return "p%d" % index if index < ins else "v%d" % (max_stack + index - ins)

    # The kinds on the stack at each instruction, from the entry and every
    # handler, following branches (javac keeps them equal where paths meet).
    entry = {0: []}
    for start, end, handler, catch in handlers:
        entry[handler] = ["o"]
    work = sorted(entry)
    seen_kinds = dict(entry)
    out_lines = {}
    labels = set(h[2] for h in handlers) | set(h[0] for h in handlers) | set(h[1] for h in handlers)
    pending = {}  # stack depth -> class of a `new` not yet constructed

    def emit(pc, line):
        out_lines.setdefault(pc, []).append(line)

    while work:
        pc = work.pop()
        kinds = list(seen_kinds[pc])
        while True:
            if pc in out_lines:  # translated already along another path
                break
            op = code[pc]
            here = pc
            d = len(kinds)
            nxt = pc + 1
            follow = True
            targets = []

            def push(k, line=None):
                if line:
                    emit(here, line % stack(len(kinds)))
                kinds.append(k)

            if op == 0x00:
                pass
            elif op == 0x01:
                push("o", "const/4 %s, 0x0")
            elif 0x02 <= op <= 0x08:
                push("i", "const/4 %%s, %d" % (op - 3))
            elif 0x0b <= op <= 0x0d:
                push("i", "const %%s, 0x%x" % struct.unpack(">I", struct.pack(">f", float(op - 0x0b)))[0])
            elif op in (0x10, 0x11):
                size = 1 if op == 0x10 else 2
                value = int.from_bytes(code[pc + 1:pc + 1 + size], "big", signed=True)
                push("i", ("const/16 %%s, %d" if -32768 <= value < 32768 else "const %%s, %d") % value)
                nxt = pc + 1 + size
            elif op in (0x12, 0x13):
                index = code[pc + 1] if op == 0x12 else int.from_bytes(code[pc + 1:pc + 3], "big")
                nxt = pc + (2 if op == 0x12 else 3)
                entry_ = pool[index]
                if entry_[0] == 8:
                    text = utf8(pool, entry_[1])
                    push("o", "const-string %%s, %s" % smali_string(text))
                elif entry_[0] == 7:
                    push("o", "const-class %%s, %s" % type_of(class_name(pool, index)))
                elif entry_[0] in ("int", "float"):
                    push("i", "const %%s, 0x%x" % entry_[1])
                else:
                    raise Unsupported("ldc of %r" % (entry_,))
            elif op in LOADS or 0x1a <= op <= 0x2d:
                if op in LOADS:
                    index, k = code[pc + 1], LOADS[op]
                    nxt = pc + 2
                else:
                    group, index = divmod(op - 0x1a, 4)
                    k = {0: "i", 2: "i", 4: "o"}.get(group)
                    if k is None:
                        raise Unsupported("long and double locals")
                emit(here, "%s %s, %s" % ("move-object/16" if k == "o" else "move/16", stack(d), local(index)))
                kinds.append(k)
            elif op in STORES or 0x3b <= op <= 0x4e:
                if op in STORES:
                    index = code[pc + 1]
                    nxt = pc + 2
                else:
                    group, index = divmod(op - 0x3b, 4)
                    if group in (1, 3):
                        raise Unsupported("long and double locals")
                k = kinds.pop()
                emit(here, "%s %s, %s" % ("move-object/16" if k == "o" else "move/16", local(index), stack(d - 1)))
            elif op in ARRAY_GET:
                name, k = ARRAY_GET[op]
                kinds[-2:] = []
                emit(here, "%s %s, %s, %s" % (name, stack(d - 2), stack(d - 2), stack(d - 1)))
                kinds.append(k)
            elif op in ARRAY_PUT:
                emit(here, "%s %s, %s, %s" % (ARRAY_PUT[op], stack(d - 1), stack(d - 3), stack(d - 2)))
                kinds[-3:] = []
            elif op == 0x57:
                kinds.pop()
                pending.pop(d - 1, None)
            elif op == 0x59:
                if d - 1 in pending:
                    pending[d] = pending[d - 1]
                else:
                    k = kinds[-1]
                    emit(here, "%s %s, %s" % ("move-object/16" if k == "o" else "move/16", stack(d), stack(d - 1)))
                kinds.append(kinds[-1])
            elif op in BINARY:
                kinds[-2:] = []
                emit(here, "%s %s, %s, %s" % (BINARY[op], stack(d - 2), stack(d - 2), stack(d - 1)))
                kinds.append("i")
            elif op in UNARY:
                emit(here, "%s %s, %s" % (UNARY[op], stack(d - 1), stack(d - 1)))
            elif op == 0x84:
                reg, value = local(code[pc + 1]), struct.unpack("b", code[pc + 2:pc + 3])[0]
                emit(here, "add-int/lit8 %s, %s, %d" % (reg, reg, value))
                nxt = pc + 3
            elif op in IF_ZERO or op in IF_TWO:
                offset = int.from_bytes(code[pc + 1:pc + 3], "big", signed=True)
                target = pc + offset
                if op in IF_ZERO:
                    emit(here, "%s %s, :L%d" % (IF_ZERO[op], stack(d - 1), target))
                    kinds.pop()
                else:
                    emit(here, "%s %s, %s, :L%d" % (IF_TWO[op], stack(d - 2), stack(d - 1), target))
                    kinds[-2:] = []
                targets.append(target)
                nxt = pc + 3
            elif op == 0xa7:
                target = pc + int.from_bytes(code[pc + 1:pc + 3], "big", signed=True)
                emit(here, "goto/16 :L%d" % target)
                targets.append(target)
                follow = False
            elif op in (0xac, 0xae, 0xb0):
                emit(here, "%s %s" % ("return-object" if op == 0xb0 else "return", stack(d - 1)))
                follow = False
            elif op == 0xb1:
                emit(here, "return-void")
                follow = False
            elif 0xb2 <= op <= 0xb5:
                owner, name, desc = member_ref(pool, int.from_bytes(code[pc + 1:pc + 3], "big"))
                ref = "%s->%s:%s" % (owner, name, desc)
                suffix = field_suffix(desc)
                if op == 0xb2:
                    push(kind(desc), "sget%s %%s, %s" % (suffix, ref))
                elif op == 0xb3:
                    emit(here, "sput%s %s, %s" % (suffix, stack(d - 1), ref))
                    kinds.pop()
                elif op == 0xb4:
                    kinds.pop()
                    emit(here, "iget%s %s, %s, %s" % (suffix, stack(d - 1), stack(d - 1), ref))
                    kinds.append(kind(desc))
                else:
                    emit(here, "iput%s %s, %s, %s" % (suffix, stack(d - 1), stack(d - 2), ref))
                    kinds[-2:] = []
                nxt = pc + 3
            elif 0xb6 <= op <= 0xb9:
                owner, name, desc = member_ref(pool, int.from_bytes(code[pc + 1:pc + 3], "big"))
                args, result = arg_types(desc)
                count = len(args) + (0 if op == 0xb8 else 1)
                first = d - count
                if op == 0xb8:
                    how = "invoke-static"
                elif op == 0xb9:
                    how = "invoke-interface"
                    nxt = pc + 5
                elif op == 0xb6:
                    how = "invoke-virtual"
                elif name == "<init>" or owner == type_of(c["name"]):
                    how = "invoke-direct"
                else:
                    how = "invoke-super"
                if name == "<init>" and first in pending:
                    # The object is made right before its constructor runs, so
                    # no uninitialised reference is ever copied.
                    emit(here, "new-instance %s, %s" % (stack(first), pending.pop(first)))
                    if first - 1 in pending:  # the `dup` before the arguments
                        pending.pop(first - 1)
                        copy_to = first - 1
                    else:
                        copy_to = None
                else:
                    copy_to = None
                if count:
                    emit(here, "%s/range {%s .. %s}, %s->%s%s" % (how, stack(first), stack(d - 1), owner, name, desc))
                else:
                    emit(here, "%s {}, %s->%s%s" % (how, owner, name, desc))
                kinds[first:] = []
                if copy_to is not None:
                    emit(here, "move-object/16 %s, %s" % (stack(copy_to), stack(first)))
                if result != "V":
                    k = kind(result)
                    emit(here, "%s %s" % ("move-result-object" if k == "o" else "move-result", stack(first)))
                    kinds.append(k)
                nxt = pc + (5 if op == 0xb9 else 3)
            elif op == 0xbb:
                pending[d] = type_of(class_name(pool, int.from_bytes(code[pc + 1:pc + 3], "big")))
                kinds.append("o")
                nxt = pc + 3
            elif op == 0xbc:
                emit(here, "new-array %s, %s, %s" % (stack(d - 1), stack(d - 1), NEW_ARRAY[code[pc + 1]]))
                kinds[-1] = "o"
                nxt = pc + 2
            elif op == 0xbd:
                element = type_of(class_name(pool, int.from_bytes(code[pc + 1:pc + 3], "big")))
                emit(here, "new-array %s, %s, [%s" % (stack(d - 1), stack(d - 1), element))
                kinds[-1] = "o"
                nxt = pc + 3
            elif op == 0xbe:
                emit(here, "array-length %s, %s" % (stack(d - 1), stack(d - 1)))
                kinds[-1] = "i"
            elif op == 0xbf:
                emit(here, "throw %s" % stack(d - 1))
                follow = False
            elif op == 0xc0:
                emit(here, "check-cast %s, %s" % (stack(d - 1),
                                                  type_of(class_name(pool, int.from_bytes(code[pc + 1:pc + 3], "big")))))
                nxt = pc + 3
            elif op == 0xc1:
                emit(here, "instance-of %s, %s, %s" % (stack(d - 1), stack(d - 1),
                                                       type_of(class_name(pool, int.from_bytes(code[pc + 1:pc + 3], "big")))))
                kinds[-1] = "i"
                nxt = pc + 3
            else:
                raise Unsupported("opcode 0x%02x at %d" % (op, pc))
            out_lines.setdefault(here, [])
            for target in targets:
                labels.add(target)
                if target not in seen_kinds:
                    seen_kinds[target] = list(kinds)
                    work.append(target)
            if not follow:
                break
            if nxt not in seen_kinds:
                seen_kinds[nxt] = list(kinds)
            pc = nxt
    if pending:
        raise Unsupported("an object made with new but never constructed")

    lines = [".registers %d" % registers]
    for pc in sorted(out_lines):
        if pc in labels:
            lines.append(":L%d" % pc)
        if pc in entry and pc != 0:
            lines.append("move-exception %s" % stack(0))
        lines.extend("    " + line for line in out_lines[pc] if line)
    end = len(code)
    if end in labels:
        lines.append(":L%d" % end)
        lines.append("    nop")
    for start, stop, handler, catch in handlers:
        if catch:
            lines.append(".catch %s {:L%d .. :L%d} :L%d" % (type_of(class_name(pool, catch)), start, stop, handler))
        else:
            lines.append(".catchall {:L%d .. :L%d} :L%d" % (start, stop, handler))
    return lines


def smali_string(text):
    out = []
    for ch in text:
        if ch in '"\\':
            out.append("\\" + ch)
        elif 32 <= ord(ch) < 127:
            out.append(ch)
        else:
            out.append("\\u%04x" % ord(ch))
    return '"%s"' % "".join(out)


def constant_value(c, f):
    attr = f["attrs"].get("ConstantValue")
    if attr is None or not f["access"] & 0x8:
        return ""
    entry = c["pool"][int.from_bytes(attr, "big")]
    if entry[0] == "int":
        value = struct.unpack(">i", entry[1].to_bytes(4, "big"))[0]
        return " = 0x%x" % value if f["desc"] != "Z" else " = %s" % ("true" if value else "false")
    if entry[0] == "float":
        return " = %rf" % struct.unpack(">f", entry[1].to_bytes(4, "big"))[0]
    if entry[0] == 8:
        return " = " + smali_string(utf8(c["pool"], entry[1]))
    raise Unsupported("constant %r" % (entry,))


def to_smali(c):
    lines = [".class %s %s" % (" ".join(class_access_words(c["access"])), type_of(c["name"]))]
    lines.append(".super %s" % type_of(c["super"]))
    source = c["attrs"].get("SourceFile")
    if source:
        lines.append('.source "%s"' % utf8(c["pool"], int.from_bytes(source, "big")))
    for i in c["interfaces"]:
        lines.append(".implements %s" % type_of(i))
    for f in c["fields"]:
        lines.append(".field %s %s:%s%s" % (" ".join(access_words(f["access"])), f["name"], f["desc"],
                                            constant_value(c, f)))
    for m in c["methods"]:
        lines.append("")
        lines.append(".method %s %s%s" % (" ".join(access_words(m["access"], True, m["name"])), m["name"], m["desc"]))
        if "Code" in m["attrs"]:
            try:
                lines.extend(translate_method(c, m))
            except Unsupported as e:
                raise Unsupported("%s.%s%s: %s" % (c["name"], m["name"], m["desc"], e))
        lines.append(".end method")
    return "\n".join(lines) + "\n"


def main():
    out = sys.argv[1]
    for path in sys.argv[2:]:
        with open(path, "rb") as f:
            c = parse_class(f.read())
        target = os.path.join(out, c["name"] + ".smali")
        os.makedirs(os.path.dirname(target), exist_ok=True)
        try:
            text = to_smali(c)
        except Unsupported as e:
            sys.exit("class2smali: %s: %s" % (path, e))
        with open(target, "w") as f:
            f.write(text)


if __name__ == "__main__":
    main()
