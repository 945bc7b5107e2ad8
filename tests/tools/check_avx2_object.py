"""Checks the AVX2 build of the face detector's pyramid scan for code it could lend the rest of Lustra.

The linker keeps one copy of each weak symbol (template instances, inline functions) among all object
files. Were the AVX2 file's copy of such a function compiled for AVX2, code that must run on any x86-64
processor could end up calling it. So every weak symbol of that object outside its own namespaces must
be free of VEX-encoded instructions, and its own code must really use the wide registers.

Arguments: the object files of lustra_core (a CMake list, as one argument or several).
"""
import re
import subprocess
import sys

OWN = ("16lustra_dlib_avx2", "12FhogScanAvx2")


def functions(obj):
    """Mangled function name -> its instruction lines, from the disassembly."""
    out = subprocess.run(["objdump", "-d", "--no-show-raw-insn", "-w", obj], check=True, capture_output=True,
                         text=True).stdout
    bodies, current = {}, None
    for line in out.splitlines():
        header = re.match(r"^[0-9a-f]+ <(.+)>:$", line)
        if header:
            current = bodies.setdefault(header.group(1), [])
        elif current is not None and re.match(r"^\s+[0-9a-f]+:\t", line):
            current.append(line.split("\t", 1)[1].strip())
    return bodies


def is_wide(instruction):
    mnemonic = instruction.split()[0] if instruction.split() else ""
    return mnemonic.startswith("v") or "%ymm" in instruction or "%zmm" in instruction


def main(args):
    objects = [o for arg in args for o in arg.split(";") if o]
    matches = [o for o in objects if o.endswith("FhogPyramidScanAvx2.cpp.o")]
    if len(matches) != 1:
        print(f"expected one FhogPyramidScanAvx2 object among {len(objects)}, found {len(matches)}")
        return 1
    obj = matches[0]

    symbols = subprocess.run(["nm", "--defined-only", obj], check=True, capture_output=True, text=True).stdout
    weak = {line.split()[2] for line in symbols.splitlines()
            if len(line.split()) == 3 and line.split()[1] in "WVu"}
    bodies = functions(obj)

    lent = sorted(name for name in weak if not any(o in name for o in OWN)
                  and any(is_wide(i) for i in bodies.get(name, [])))
    own_wide = sum(1 for name, body in bodies.items() if any(o in name for o in OWN) and any(is_wide(i) for i in body))
    has_own_code = any(any(o in name for o in OWN) for name in bodies)

    for name in lent:
        print("shared function compiled with wide instructions:", name)
    if has_own_code and own_wide == 0 and any("16lustra_dlib_avx2" in name for name in bodies):
        print("the AVX2 build has no wide instructions: it is not built for AVX2")
        return 1
    if lent:
        return 1
    print(f"{obj}: {len(weak)} weak symbols, none outside its namespaces uses wide instructions; "
          f"{own_wide} of its own functions do")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
