#!/usr/bin/python3
"""Runs what the README and the manual pages say cxfun does, and compares.

What is checked, and how each statement is written so that it can be:

README.md
  * the table between "<!-- checked calls" and "<!-- end checked calls -->":
    each row is `f(args)` | result | note, where the result is "(re, im)" or
    "ends, status N" with, optionally, ", standard error `text`" or
    ", standard output `text`" (\\r and \\n escaped);
  * in running text, a call followed by its value: "`f(args)` is (re, im)",
    "`f(args)` = re", "`f(args)` has real part v", "`f(a)` and `g(b)` are ...",
    or the value right after the call ("`sqrt(0.25, 0)` 0.5000000000000001");
    a single number is the real part; a number ending in "…" is the value
    cut or rounded to the digits shown;
  * "`cxfun ARGS` prints `OUTPUT`";
  * in sh blocks, "./build/cxfun ARGS   # OUTPUT (remark)";
  * a fenced block after "<!-- output of: cxfun ARGS; status N -->" is the
    exact standard output;
  * the results that the C examples and the Python example state in their
    comments;
  * every "\\r\\nrun-time error ..." text the README quotes is one that a
    checked row has seen.
docs/man/*.3, tools/cxfun/cxfun.1
  * cxfun(1): every "$ cxfun ..." line of EXAMPLES, run by the shell, must
    print the lines below it (standard output and error, each in order);
  * a fatal math error's text that a page shows is one a README row has seen;
  * the C programs of EXAMPLE sections are compiled, linked with the build's
    libraries and run: each decimal of the paragraph that follows must be a
    value the program printed, and the batch example's elements must be what
    cxfun gives for the same arguments (values, or the status and message).

Values compare as doubles, bit for bit: the sign of a zero counts, NaN
matches any NaN, unsigned 0 is +0. A failing statement is named with its
file, line and text; the script ends with status 1 if any fails.
"""

import argparse
import math
import os
import re
import shlex
import struct
import subprocess
import sys
import tempfile

FUNCTIONS = ("sqrt", "ln", "log", "cdlog", "asin", "acos", "atan", "asinh", "acosh", "atanh")
OPERAND_COUNT = {"log": 3, "cdlog": 2}

failures = []
checked = []


def fail(where, what):
    failures.append(f"{where}: {what}")


def normalise(text):
    """README spellings of numbers to ASCII: − and ·10⁻¹⁶."""
    text = text.replace("\u2212", "-").replace("\u00a0", " ")
    supers = str.maketrans("⁰¹²³⁴⁵⁶⁷⁸⁹⁻", "0123456789-")
    text = re.sub(r"·10([⁰¹²³⁴⁵⁶⁷⁸⁹⁻]+)", lambda m: "e" + m.group(1).translate(supers), text)
    return text


def parse_operand(word):
    """An operand as the README writes it, in the form cxfun reads."""
    w = normalise(word).strip()
    table = {"∞": "inf", "+∞": "inf", "-∞": "-inf", "NaN": "nan", "+0": "0"}
    if w in table:
        return table[w]
    float.fromhex(w) if w.lstrip("-").startswith("0x") else float(w)
    # With --bits, sixteen hexadecimal digits are a bit pattern: a decimal of
    # sixteen digits keeps its value with a decimal point.
    return w + "." if re.fullmatch(r"\d{16}", w) else w


def parse_call(text):
    """`f(a, b)` or `f(a + bi)` -> (function, operands) or None."""
    m = re.fullmatch(r"(\w+)\((.*)\)", text.strip())
    if not m or m.group(1) not in FUNCTIONS:
        return None
    name, inner = m.group(1), normalise(m.group(2))
    complex_form = re.fullmatch(r"\s*(\S+)\s*([+-])\s*(\S+)i\s*", inner)
    try:
        if complex_form and name not in OPERAND_COUNT:
            re_part, sign, im_part = complex_form.groups()
            operands = [parse_operand(re_part), parse_operand(sign + im_part)]
        else:
            operands = [parse_operand(w) for w in inner.split(",")]
    except ValueError:
        return None
    if len(operands) != OPERAND_COUNT.get(name, 2):
        return None
    return name, operands


class Value:
    """An expected double: exact bits, any NaN, or the digits shown before "…"."""

    def __init__(self, text):
        t = normalise(text).strip()
        self.text = text.strip()
        self.prefix = None
        self.nan = False
        self.bits = None
        symbols = {"π": math.pi, "π/2": math.pi / 2, "π/4": math.pi / 4,
                   "∞": math.inf, "+∞": math.inf, "-∞": -math.inf}
        sign = 1.0
        body = t
        if body[:1] in "+-" and body[1:] in symbols:
            sign = -1.0 if body[0] == "-" else 1.0
            body = body[1:]
        if body in symbols:
            self.bits = bits_of(sign * symbols[body])
        elif t in ("NaN", "nan", "-nan"):
            self.nan = True
        elif t.endswith("…"):
            self.prefix = t[:-1]
            float(self.prefix)
            digits = self.prefix.split(".")[1] if "." in self.prefix else ""
            self.unit = 10.0 ** -len(digits)
        else:
            self.bits = bits_of(float(t))

    def matches(self, x):
        if self.nan:
            return math.isnan(x)
        if self.prefix is not None:
            # Leading digits, truncated or rounded.
            given = float(self.prefix)
            gap = abs(x) - abs(given)
            return (math.copysign(1.0, given) == math.copysign(1.0, x) and
                    -self.unit / 2 <= gap < self.unit)
        return bits_of(x) == self.bits


def bits_of(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def shortest(x):
    """The decimal cxfun prints: the shortest form that reads back."""
    if math.isnan(x):
        return "-nan" if math.copysign(1.0, x) < 0 else "nan"
    if math.isinf(x):
        return "inf" if x > 0 else "-inf"
    s = repr(x)
    return s[:-2] if s.endswith(".0") else s


def parse_pair(text):
    """"(re, im)" -> [Value, Value]; a lone value -> [Value]."""
    t = text.strip()
    if t.startswith("(") and t.endswith(")"):
        parts = t[1:-1].split(",")
        if len(parts) != 2:
            raise ValueError(text)
        return [Value(p) for p in parts]
    return [Value(t)]


class Run:
    def __init__(self, status, stdout, stderr):
        self.status, self.stdout, self.stderr = status, stdout, stderr

    def parts(self):
        return [struct.unpack(">d", bytes.fromhex(h))[0] for h in self.stdout.split()]


def run_cxfun(args, bits=True):
    checked.append(" ".join(args))
    cmd = [CXFUN] + (["--bits"] if bits else []) + list(args)
    p = subprocess.run(cmd, capture_output=True, timeout=60)
    return Run(p.returncode, p.stdout.decode("latin-1"), p.stderr.decode("latin-1"))


def describe(run):
    if run.status != 0:
        return f"status {run.status}, stdout {run.stdout!r}, stderr {run.stderr!r}"
    return "(" + ", ".join(shortest(x) for x in run.parts()) + ")"


def check_value(where, call, expected):
    """expected: Values of the real and imaginary parts; None or a missing
    imaginary part is not compared."""
    run = run_cxfun([call[0]] + call[1])
    if run.status != 0:
        fail(where, f"expected a value, got {describe(run)}")
        return
    got = run.parts()
    if not all(v is None or v.matches(x) for v, x in zip(expected, got)):
        fail(where, f"cxfun gives {describe(run)}")


def unescape(text):
    return text.replace("\\r", "\r").replace("\\n", "\n")


seen_messages = set()


def check_end(where, call, outcome):
    m = re.fullmatch(r"ends, status (\d+)(?:, standard (error|output)( starting)? `(.*)`)?",
                     outcome)
    if not m:
        fail(where, f"cannot read the result {outcome!r}")
        return
    run = run_cxfun([call[0]] + call[1])
    if run.status != int(m.group(1)):
        fail(where, f"cxfun gives {describe(run)}")
        return
    if m.group(2):
        text = unescape(m.group(4))
        stream = run.stderr if m.group(2) == "error" else run.stdout
        if stream != text and not (m.group(3) and stream.startswith(text)):
            fail(where, f"standard {m.group(2)} is {stream!r}")
        seen_messages.add(text)


def cells(line):
    return [c.strip() for c in re.split(r"(?<!\\)\|", line.strip())[1:-1]]


def check_readme_table(lines):
    inside = False
    rows = 0
    for number, line in enumerate(lines, 1):
        if line.startswith("<!-- checked calls"):
            inside = True
            continue
        if line.startswith("<!-- end checked calls"):
            inside = False
            continue
        if not inside or not line.startswith("|") or line.startswith("|---"):
            continue
        row = cells(line)
        if row[0] == "call":
            continue
        rows += 1
        where = f"README.md:{number}: {row[0]} | {row[1]}"
        call = parse_call(row[0].strip("`"))
        if call is None:
            fail(where, "cannot read the call")
            continue
        if row[1].startswith("ends"):
            check_end(where, call, row[1])
            continue
        try:
            expected = parse_pair(row[1])
        except ValueError:
            fail(where, f"cannot read the result {row[1]!r}")
            continue
        if len(expected) != 2:
            fail(where, "a row gives both parts")
            continue
        check_value(where, call, expected)
    if rows == 0:
        fail("README.md", "no table of checked calls found")


CALL = r"`(\w+\([^`]*\))`"
PROSE = re.compile(
    r"`(?P<first>\w+\([^`]*\))`(?P<more>(?:(?:,| and| or) `\w+\([^`]*\)`)*)"
    r"(?: is| are| =| returns| (?:has|returns) (?:the )?(?P<part>real|imaginary) parts?)? "
    r"(?P<value>\([^()]*\)|[-−+]?(?:\d[\d.]*(?:e[-−]?\d+)?…?|π/2|π|∞|NaN)(?![\w(]))")


def check_readme_prose(lines):
    inside_code = False
    inside_table = False
    for number, line in enumerate(lines, 1):
        if line.lstrip().startswith("```"):
            inside_code = not inside_code
            continue
        if line.startswith("<!-- checked calls"):
            inside_table = True
        if line.startswith("<!-- end checked calls"):
            inside_table = False
        if inside_code or inside_table:
            continue
        # A sentence may run over two lines: join the next one.
        text = line + " " + (lines[number].strip() if number < len(lines) else "")
        for m in PROSE.finditer(text):
            if m.start() >= len(line):
                break
            calls = [m.group("first")] + re.findall(CALL, m.group("more"))
            where = f"README.md:{number}: {m.group(0)}"
            parsed = [parse_call(c) for c in calls]
            if any(c is None for c in parsed):
                # A call of one of the functions on numbers must be readable;
                # one on names (x, z, base) states a rule, not a value.
                if any(p is None and c.split("(")[0] in FUNCTIONS and
                       not re.search(r"\b(?:[a-z]|base)\b", c.split("(", 1)[1])
                       for p, c in zip(parsed, calls)):
                    fail(where, "cannot read the call")
                continue
            try:
                values = parse_pair(m.group("value"))
            except ValueError:
                continue
            if m.group("part") == "imaginary":
                values = [None] + values
            for call in parsed:
                check_value(where, call, values)
        for m in re.finditer(r"`(?:\./build/)?cxfun ([^`]+)` prints `([^`]*)`", line):
            check_output(f"README.md:{number}: {m.group(0)}", shlex.split(m.group(1)), m.group(2))


def check_output(where, args, expected, status=0):
    run = run_cxfun(args, bits=False)
    if run.status != status or run.stdout != expected + ("\n" if not expected.endswith("\n") else ""):
        fail(where, f"cxfun prints {run.stdout!r} (stderr {run.stderr!r}), status {run.status}")


def check_readme_commands(lines):
    fence = None
    for number, line in enumerate(lines, 1):
        stripped = line.lstrip()
        if stripped.startswith("```"):
            fence = None if fence is not None else stripped[3:].strip()
            continue
        if fence != "sh":
            continue
        m = re.match(r"\./build/cxfun (.*?)\s+# (.*)$", stripped)
        if m:
            expected = re.sub(r"\s*\([^)]*\)$", "", m.group(2))
            check_output(f"README.md:{number}: {stripped}", shlex.split(m.group(1)), expected)


def check_readme_blocks(lines):
    for number, line in enumerate(lines, 1):
        m = re.match(r"\s*<!-- output of: cxfun (.*); status (\d+) -->", line)
        if not m:
            continue
        fence = lines[number]
        indent = len(fence) - len(fence.lstrip())
        body = []
        for block_line in lines[number + 1:]:
            if block_line.strip() == "```":
                break
            body.append(block_line[indent:])
        check_output(f"README.md:{number}: the block after it", shlex.split(m.group(1)),
                     "\n".join(body) + "\n", int(m.group(2)))


def c_blocks(lines):
    """(first line number, lines) of each fenced c block."""
    blocks, current, start = [], None, 0
    for number, line in enumerate(lines, 1):
        stripped = line.strip()
        if current is None and stripped == "```c":
            current, start = [], number + 1
        elif current is not None and stripped == "```":
            blocks.append((start, current))
            current = None
        elif current is not None:
            current.append(line)
    return blocks


def check_readme_c_examples(lines):
    """The results that C examples give in their comments.

    A call `f(&a, &b, &re, &im);  /* re = X, im = Y */` or `/* X + Yi */`,
    where f is cxfun_f or a pointer f_z, with a and b set in the block; and
    a batch call over `double z[] = {...}` with its comment
    `/* failed = N; status = {...}; (w[0], w[1]) = (X, Y) */`, whose codes
    are the single calls' ends (status 1: code 2, status 3: code 3).
    """
    number_re = r"-?[\d.]+(?:e-?\d+)?"
    for start, block in c_blocks(lines):
        text = "\n".join(block)
        values = dict(re.findall(r"\b(\w+) = (" + number_re + r")\b", text))
        for offset, line in enumerate(block):
            where = f"README.md:{start + offset}: {line.strip()}"
            m = re.search(r"\b(\w+)\(&(\w+), &(\w+), &re, &im\);\s*/\* (.*) \*/", line)
            if m:
                name = re.sub(r"^cxfun_|_z$", "", m.group(1))
                pair = re.fullmatch(r"re = (\S+), im = (\S+)|(\S+) \+ (\S+)i", m.group(4))
                if name in FUNCTIONS and pair:
                    parts = [g for g in pair.groups() if g is not None]
                    args = [values[m.group(2)], values[m.group(3)]]
                    check_value(where, (name, args), [Value(p) for p in parts])
            m = re.search(r"cxfun_batch_(\w+)\((\d+), z,", line)
            if m:
                check_batch_comment(where, m.group(1), int(m.group(2)), text)


def check_batch_comment(where, name, n, text):
    z = re.search(r"double z\[\] = \{([^}]*)\}", text)
    said = re.search(r"/\* failed = (\d+); status = \{([^}]*)\}; "
                     r"\(w\[0\], w\[1\]\) = \(([^)]*)\) \*/", text)
    if not z or not said:
        fail(where, "cannot read the arguments or the comment of the batch call")
        return
    numbers = [w.strip().replace("NAN", "nan") for w in z.group(1).split(",")]
    codes = [int(c) for c in said.group(2).split(",")]
    got = []
    for k in range(n):
        run = run_cxfun([name, numbers[2 * k], numbers[2 * k + 1]])
        got.append({0: 0, 1: 2, 3: 3}.get(run.status, -1))
        if k == 0:
            check_value(where, (name, numbers[0:2]), parse_pair("(" + said.group(3) + ")"))
    if got != codes or int(said.group(1)) != sum(c != 0 for c in got):
        fail(where, f"the single calls give the codes {got}")


def check_readme_python_example(text):
    """`z = np.array([...])` and `cxfun.f(z), cxfun.status(cxfun.f, z)  # ([w...], [codes])`:
    each element's value and code against the single call (an element that
    ends the process is NaN, its code 2 for status 1 and 3 for status 3)."""
    z = re.search(r"^z = np\.array\(\[(.*)\]\)$", text, re.M)
    said = re.search(r"^cxfun\.(\w+)\(z\), cxfun\.status\(cxfun\.\1, z\)\s+"
                     r"# \(\[(.*)\], \[(.*)\]\)$", text, re.M)
    if not z or not said:
        fail("README.md", "cannot read the Python example")
        return
    where = f"README.md: the Python example {said.group(0)}"
    arguments = [complex(w.replace(" ", "")) for w in z.group(1).split(",")]
    values = [w.strip() for w in said.group(2).split(",")]
    codes = [int(c) for c in said.group(3).split(",")]
    for argument, value, code in zip(arguments, values, codes):
        parts = re.fullmatch(r"(.+?)([+-][^+-]*)j", value.replace("...", "…"))
        operands = [repr(argument.real), repr(argument.imag)]
        run = run_cxfun([said.group(1)] + operands)
        got = {0: 0, 1: 2, 3: 3}.get(run.status, -1)
        if got != code:
            fail(where, f"{value}: the single call gives {describe(run)}")
        elif code == 0:
            check_value(where, (said.group(1), operands), [Value(p) for p in parts.groups()])
        elif "nan" not in value:
            fail(where, f"{value}: an element that ends is NaN")


def check_readme_messages(text):
    for quoted in re.findall(r"`(\\r\\nrun-time error[^`]*)`", text):
        if unescape(quoted) not in seen_messages:
            fail("README.md", f"the message {quoted} is in no checked row")


def check_page_messages(path, lines):
    """A fatal math error's text that a page shows is one a README row has seen."""
    for number, line in enumerate(lines, 1):
        if "run\\-time error" in line and not line.startswith("."):
            text = roff_text(line).replace("\\r", "\r").replace("\\n", "\n")
            if text not in seen_messages:
                fail(f"{path}:{number}", f"the message {roff_text(line)} is in no checked row")


def roff_text(line):
    """A roff line as it reads: escapes resolved, fonts dropped."""
    line = re.sub(r"\\f[BIRP]", "", line)
    line = line.replace("\\-", "-").replace("\\e", "\\").replace("\\(*p", "π")
    return line


def check_cli_page(path, lines, shell_path):
    section = None
    block = []
    for number, line in enumerate(lines, 1):
        if line.startswith(".SH"):
            section = line[3:].strip().strip('"')
            continue
        if section != "EXAMPLES" or line.startswith("."):
            continue
        block.append((number, roff_text(line)))
    examples = []
    for number, text in block:
        if text.startswith("$ "):
            examples.append((number, text[2:], []))
        elif examples:
            examples[-1][2].append(text)
    if not examples:
        fail(path, "no examples found")
    for number, command, shown in examples:
        where = f"{path}:{number}: $ {command}"
        env = dict(os.environ, PATH=shell_path)
        p = subprocess.run(["/bin/sh", "-c", command], capture_output=True, env=env, timeout=60)
        out = p.stdout.decode().splitlines()
        err = p.stderr.decode().splitlines()
        for text in shown:
            if out and text == out[0]:
                out.pop(0)
            elif err and text == err[0]:
                err.pop(0)
            else:
                fail(where, f"shows {text!r}; cxfun prints {p.stdout.decode()!r}, "
                            f"standard error {p.stderr.decode()!r}")
                break
        else:
            if out or err:
                fail(where, f"cxfun also prints {out + err!r}")


def example_program(lines):
    """The C program of the EXAMPLE section and the paragraph after it."""
    section = None
    program, after, state = [], [], "before"
    for line in lines:
        if line.startswith(".SH"):
            section = line[3:].strip().strip('"')
            state = "before" if section == "EXAMPLE" else state
            continue
        if section != "EXAMPLE":
            continue
        if state == "before" and line.startswith(".EX"):
            state = "program"
        elif state == "program":
            if line.startswith(".EE"):
                state = "after"
            else:
                program.append(roff_text(line))
        elif state == "after":
            if line.startswith(".EX") or line == ".PP" and after:
                state = "done"
            elif not line.startswith("."):
                after.append(roff_text(line))
            elif line.startswith(".B"):
                after.append(roff_text(line.split(" ", 1)[1]) if " " in line else "")
    return "\n".join(program) + "\n", " ".join(after)


def build_and_run(path, source, args):
    with tempfile.TemporaryDirectory() as folder:
        c_file = os.path.join(folder, "example.c")
        exe = os.path.join(folder, "example")
        with open(c_file, "w") as f:
            f.write(source)
        cmd = [args.cc] + shlex.split(args.cflags) + [c_file, "-o", exe]
        cmd += [f"-I{d}" for d in args.include]
        cmd += [f"-L{args.lib_dir}", f"-Wl,-rpath,{args.lib_dir}", "-lcxfun", "-lcxfun_batch", "-lm"]
        p = subprocess.run(cmd, capture_output=True, text=True)
        if p.returncode != 0:
            fail(path, f"the example does not compile: {p.stderr}")
            return None
        return subprocess.run([exe], capture_output=True, timeout=60)


def check_library_page(path, lines, args):
    source, prose = example_program(lines)
    if not source.strip():
        fail(path, "no example program found")
        return
    p = build_and_run(path, source, args)
    if p is None:
        return
    if p.returncode != 0:
        fail(path, f"the example ends with status {p.returncode}")
        return
    out = p.stdout.decode()
    printed = [float(w) for w in re.findall(r"-?\d+\.\d+(?:e[-+]\d+)?|-?nan", out) if "nan" not in w]
    for number in re.findall(r"\d+\.\d{6,}", prose):
        if float(number) not in printed:
            fail(path, f"the text after the example says {number}, which it does not print: {out!r}")
    rows = re.findall(r"^(\d+): (\S+) (\S+) code (\d)$", out, re.M)
    if rows:
        check_batch_example(path, source, out, rows)


def check_batch_example(path, source, out, rows):
    """Each element of the batch example against the single call by cxfun."""
    m = re.search(r"double z\[\d+\]\[2\] = \{(.*)\};", source)
    if not m:
        fail(path, "cannot read the example's arguments")
        return
    pairs = re.findall(r"\{([^{}]*)\}", m.group(1))
    for k, re_text, im_text, code in rows:
        where = f"{path}: example element {k}"
        a, b = [w.strip().replace("NAN", "nan") for w in pairs[int(k)].split(",")]
        run = run_cxfun(["atan", a, b])
        if code == "0":
            if run.status != 0 or [float(re_text), float(im_text)] != run.parts():
                fail(where, f"prints {re_text} {im_text}; cxfun gives {describe(run)}")
        elif {"2": 1, "3": 3}.get(code) != run.status or "nan" not in re_text + im_text:
            fail(where, f"code {code} with {re_text} {im_text}; cxfun gives {describe(run)}")
        elif code == "2" and run.stdout not in out:
            fail(where, f"the message printed is not cxfun's {run.stdout!r}")


def main():
    global CXFUN
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True, help="the repository")
    parser.add_argument("--cxfun", required=True, help="the command-line host")
    parser.add_argument("--cc", help="a C compiler for the manual pages' example programs")
    parser.add_argument("--cflags", default="", help="the build's C flags (sanitizers)")
    parser.add_argument("--include", action="append", default=[], help="header folders")
    parser.add_argument("--lib-dir", help="the folder of libcxfun.so and libcxfun_batch.so")
    parser.add_argument("--verbose", action="store_true", help="list every run of cxfun")
    args = parser.parse_args()
    CXFUN = os.path.abspath(args.cxfun)

    readme_text = open(os.path.join(args.source, "README.md"), encoding="utf-8").read()
    readme = readme_text.splitlines()
    check_readme_table(readme)
    check_readme_prose(readme)
    check_readme_commands(readme)
    check_readme_blocks(readme)
    check_readme_c_examples(readme)
    check_readme_python_example(readme_text)
    check_readme_messages(readme_text)

    shell_path = os.path.dirname(CXFUN) + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")
    cli_page = os.path.join("tools", "cxfun", "cxfun.1")
    check_cli_page(cli_page, open(os.path.join(args.source, cli_page)).read().splitlines(),
                   shell_path)
    man = os.path.join(args.source, "docs", "man")
    for name in sorted(os.listdir(man)):
        page = os.path.join("docs", "man", name)
        check_page_messages(page, open(os.path.join(man, name)).read().splitlines())
        if args.cc:
            check_library_page(page, open(os.path.join(man, name)).read().splitlines(), args)
        else:
            fail(page, "no C compiler given for the example program (--cc)")

    for line in failures:
        print("FAIL " + line)
    if args.verbose:
        for line in checked:
            print("ran cxfun " + line)
    print(f"{len(checked)} runs of cxfun, {len(failures)} statements wrong")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
