#!/usr/bin/python3
"""Writes calc_expressions.tsv: generated calculator expressions with the
result text Python gives for them (exact integers, floor and true division,
doubles, complex principal powers), formatted by the calculator's rules.

Run with Debian's /usr/bin/python3:  /usr/bin/python3 make_calc_fixture.py
The expressions are our own; eval runs without builtins over the 13 names.
"""
import math
import random
import sys
import warnings

NAMES = {
    "sin": math.sin, "cos": math.cos, "tan": math.tan,
    "log": lambda x, y=10: math.log10(x) if y == 10 else math.log(x) / math.log(y),
    "ln": lambda x, b=None: math.log(x) if b is None else math.log(x, b),
    "sqrt": math.sqrt, "factorial": math.factorial, "abs": abs,
    "pi": math.pi, "e": math.e,
    "root": lambda x, y: x ** (1.0 / y), "pow": lambda x, y: x ** y,
    "radians": math.radians,
}


def rewrite(text):
    return (text.replace("×", "*").replace("÷", "/").replace("^", "**")
            .replace("%", "/100").replace("π", "pi"))


def result_text(value):
    if isinstance(value, bool):
        raise TypeError
    if isinstance(value, int):
        return str(value)  # past 4300 digits Python refuses, as the calculator does
    if isinstance(value, float):
        if math.isinf(value) or math.isnan(value):
            raise ValueError
        if value == math.floor(value) and abs(value) < 1e16:
            return str(int(value))
        return "%.10g" % value
    if isinstance(value, complex):
        return repr(value)
    raise TypeError


def expected(text):
    try:
        return result_text(eval(rewrite(text), {"__builtins__": {}}, dict(NAMES)))
    except Exception:
        return "错误"


rng = random.Random(20261217)


def int_literal():
    r = rng.random()
    if r < 0.6:
        return str(rng.randint(0, 99))
    if r < 0.85:
        return str(rng.randint(100, 99999))
    return str(rng.randint(10 ** 20, 10 ** 40))


def float_literal():
    forms = [
        lambda: "%d.%d" % (rng.randint(0, 99), rng.randint(0, 999)),
        lambda: ".%d" % rng.randint(1, 99),
        lambda: "%d." % rng.randint(1, 99),
        lambda: "%de%d" % (rng.randint(1, 9), rng.randint(-8, 20)),
        lambda: "%d.%de-%d" % (rng.randint(1, 9), rng.randint(0, 9), rng.randint(1, 12)),
    ]
    return rng.choice(forms)()


def atom(depth):
    r = rng.random()
    if r < 0.45:
        return int_literal()
    if r < 0.7:
        return float_literal()
    if r < 0.78:
        return rng.choice(["pi", "e", "π"])
    if depth <= 0:
        return int_literal()
    return "(" + expr(depth - 1) + ")"


def call(depth):
    name = rng.choice(["sin", "cos", "tan", "log", "ln", "sqrt", "factorial", "abs",
                       "root", "pow", "radians", "log2", "ln2"])
    if name == "factorial":
        return "factorial(%s)" % rng.choice([str(rng.randint(0, 60)), "-3", "2.0", "0"])
    if name in ("log2", "ln2"):
        return "%s(%s, %s)" % (name[:-1], expr(depth - 1), rng.choice(["2", "10", "1", "0.5", "3", "10.0"]))
    if name == "pow":
        return "pow(%s, %s)" % (expr(depth - 1), rng.choice(["2", "3", "-1", "0.5", "10", "0"]))
    if name == "root":
        return "root(%s, %s)" % (expr(depth - 1), rng.choice(["2", "3", "-2", "0.5", "0", "5"]))
    return "%s(%s)" % (name, expr(depth - 1))


def operand(depth):
    r = rng.random()
    if depth > 0 and r < 0.25:
        return call(depth)
    if r < 0.33:
        # negative bases with fractional exponents give complex values
        return "(-%s)**%s" % (atom(depth - 1), rng.choice(["0.5", "(1/3)", "1.5", "(2/3)", "-0.5"]))
    text = atom(depth)
    if rng.random() < 0.12:
        text = rng.choice(["-", "+", "--", "-+"]) + text
    if rng.random() < 0.15:
        text += rng.choice(["**", "^"]) + rng.choice(["2", "3", "0", "-1", "0.5", "17", "(1/3)", "-2", "31"])
    return text


def expr(depth):
    parts = [operand(depth)]
    for _ in range(rng.randint(0, 3)):
        parts.append(rng.choice(["+", "-", "*", "/", "//", "×", "÷"]))
        parts.append(operand(depth))
    text = "".join(parts)
    if rng.random() < 0.08:
        text += "%"
    return text


def main(path):
    warnings.simplefilter("ignore")
    fixed = [
        "1+2*3", "0.1+0.2", "1/3", "6/2", "7//2", "-7//2", "1//0.1", "2**3**2", "-2**2", "2**-1",
        "2**100", "10**400/10**399", "(-8)**(1/3)", "(-8)**0.5", "05", "00", "2e5", "5%^2",
        "1/0", "0**-1", "0**0", "sqrt(-1)", "log(0)", "log(8, 2)", "log(10**400)", "ln(e)",
        "factorial(2.0)", "factorial(-1)", "factorial(20)", "sin(1e999)", "1/1e999", "1e308*10",
        "cos(radians(90))", "tan(radians(90))", "abs(-5)", "abs((-8)**(1/3))", "root(27, 3)",
        "root(-8, 3)", "root(8, 0)", "log(5, 1)", "(-1)**0.5*2", "((-8)**(1/3))**2", "2pi", "(2)(3)",
        "sin()", "root(8)", "E", "pie", "2e", "1e-5", "123456789012345678*10", "1e15*10", "-0.0",
        "2.5//-1", "-7.5//2", "10**20/3", "(10**30+1)/7", "3**40-1", "1.5e-07", "7÷÷2",
    ]
    rows = [(t, expected(t)) for t in fixed]
    seen = set(t for t, _ in rows)
    while len(rows) < 400:
        t = expr(2)
        if t in seen or len(t) > 200:
            continue
        seen.add(t)
        rows.append((t, expected(t)))
    with open(path, "w", encoding="utf-8") as f:
        for t, v in rows:
            f.write("%s\t%s\n" % (t, v))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "calc_expressions.tsv")
