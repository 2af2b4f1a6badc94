#!/usr/bin/env python3
"""Gives a WebAssembly module the PC's rounding toward zero.

WebAssembly rounds every floating-point operation to nearest and has no rounding mode,
while the engine's frame loop runs with the processor's rounding set toward zero. This
replaces, in every function of the module but the emulated operations themselves
(platform/towardzero.cpp, named towardZero...), each operation that rounds by a call of
its emulated form, which rounds toward zero while the frame loop runs and to nearest
before. Exact operations (negation, absolute value, comparisons, min and max, floor and
ceiling, the widening of a float, small integers to double) stay as they are.

    towardzero.py MODULE.wasm     rewrites MODULE.wasm in place

The module must carry function names (linked with --profiling-funcs); they are dropped
from the result. Uses binaryen's wasm-dis, wasm-as and wasm-opt.
"""
import os
import re
import subprocess
import sys
import tempfile

# Instruction -> emulated form.
REPLACEMENTS = {
    "f32.add": "towardZeroAddF32",
    "f32.sub": "towardZeroSubF32",
    "f32.mul": "towardZeroMulF32",
    "f32.div": "towardZeroDivF32",
    "f32.sqrt": "towardZeroSqrtF32",
    "f32.nearest": "towardZeroNearestF32",
    "f64.add": "towardZeroAddF64",
    "f64.sub": "towardZeroSubF64",
    "f64.mul": "towardZeroMulF64",
    "f64.div": "towardZeroDivF64",
    "f64.sqrt": "towardZeroSqrtF64",
    "f64.nearest": "towardZeroNearestF64",
    "f32.demote_f64": "towardZeroDemoteF64",
    "f32.convert_i32_s": "towardZeroFromI32",
    "f32.convert_i32_u": "towardZeroFromU32",
    "f32.convert_i64_s": "towardZeroFromI64",
    "f32.convert_i64_u": "towardZeroFromU64",
    "f64.convert_i64_s": "towardZeroFromI64F64",
    "f64.convert_i64_u": "towardZeroFromU64F64",
}
# Vector floating-point instructions would round to nearest unseen: the page is built
# without them, and a module holding any is refused.
VECTOR = re.compile(r"\((f32x4|f64x2)\.(add|sub|mul|div|sqrt|nearest|demote|convert|promote)")
OPERATION = re.compile(r"\((" + "|".join(re.escape(k) for k in REPLACEMENTS) + r")(?=[\s)]|$)")
FUNCTION = re.compile(r"^ \(func \$(\S+)")


def rewrite(text):
    out = []
    function = None
    counts = {}
    defined = set()
    for line in text.split("\n"):
        m = FUNCTION.match(line)
        if m:
            function = m.group(1)
            defined.add(function)
        if function is not None and not function.startswith("towardZero"):
            if VECTOR.search(line):
                sys.exit("towardzero.py: vector floating-point instructions in " + function)

            def call(op):
                counts[op.group(1)] = counts.get(op.group(1), 0) + 1
                return "(call $" + REPLACEMENTS[op.group(1)]

            line = OPERATION.sub(call, line)
        out.append(line)
    missing = sorted({REPLACEMENTS[k] for k in counts} - defined)
    if missing:
        sys.exit("towardzero.py: the module lacks " + ", ".join(missing))
    return "\n".join(out), counts


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    module = sys.argv[1]
    with tempfile.TemporaryDirectory() as work:
        wat = os.path.join(work, "module.wat")
        subprocess.run(["wasm-dis", module, "-o", wat], check=True)
        with open(wat) as f:
            text, counts = rewrite(f.read())
        with open(wat, "w") as f:
            f.write(text)
        rewritten = os.path.join(work, "module.wasm")
        subprocess.run(["wasm-as", "-g", wat, "-o", rewritten], check=True)
        # Inline the small emulated operations back into their callers, drop the names.
        subprocess.run(["wasm-opt", "-O3"] + os.environ.get("TZ_OPT", "").split() + (["-g"] if os.environ.get("TZ_KEEP_NAMES") else ["--strip-debug"]) + [rewritten, "-o", module], check=True)
    total = sum(counts.values())
    print("towardzero.py: %d operations in %s now round as the frame loop does" % (total, os.path.basename(module)))


if __name__ == "__main__":
    main()
