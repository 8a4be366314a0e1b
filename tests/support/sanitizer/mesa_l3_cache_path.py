#!/usr/bin/env python3
"""Makes a copy of Mesa's DRI driver (the gallium driver behind EGL) that takes its CPU
detection's L3 cache path on any x86-64 CPU, for checking the sanitizer build's suite on that path
where the machine's CPU does not take it.

usage: mesa_l3_cache_path.py FOLDER [DRIVER]   (DRIVER: /usr/lib/x86_64-linux-gnu/dri/swrast_dri.so)
then:  LIBGL_DRIVERS_PATH=FOLDER ctest ...       (in a build configured with -DGLINT_SANITIZE=ON)

On an AMD Zen processor Mesa's CPU detection asks each CPU for its L3 cache (CPUID leaf 0x8000001D,
subleaf 3) and keeps, in a static of the library, an array of 128 bytes per L3 cache found (from
realloc). A CPU that reports no L3 cache there (a virtual machine's, often) skips that, so the
array is never made. The copy answers that query with "a level 3 unified cache shared by 8
logical processors" instead: in the driver's code `mov $0x8000001d,%eax; mov $3,%ecx; cpuid`, the
last two instructions become `mov $0x1c063,%eax; nop; nop`. The CPU must still be an AMD Zen one
(family 0x17 or later), which takes the path up to that query.

The copy is written as FOLDER/swrast_dri.so, with FOLDER/kms_swrast_dri.so a link to it (the
surfaceless platform loads that name), and Mesa's EGL loads it from there when
LIBGL_DRIVERS_PATH names FOLDER.
"""
import os
import sys

QUERY = bytes.fromhex("b81d000080" "b903000000" "0fa2")  # mov $0x8000001d,%eax; mov $3,%ecx; cpuid
ANSWER = bytes.fromhex("b81d000080" "b863c00100" "9090")  # ...; mov $0x1c063,%eax; nop; nop


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    folder = sys.argv[1]
    driver = sys.argv[2] if len(sys.argv) == 3 else "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"
    with open(driver, "rb") as f:
        code = f.read()
    count = code.count(QUERY)
    if count != 1:
        sys.exit(f"{driver}: the L3 cache query is there {count} times, not once; not patched")
    os.makedirs(folder, exist_ok=True)
    copy = os.path.join(folder, "swrast_dri.so")
    with open(copy, "wb") as f:
        f.write(code.replace(QUERY, ANSWER))
    link = os.path.join(folder, "kms_swrast_dri.so")
    if os.path.lexists(link):
        os.remove(link)
    os.symlink("swrast_dri.so", link)
    print(f"{copy}: the L3 cache query at offset {code.index(QUERY):#x} answers level 3")


if __name__ == "__main__":
    main()
