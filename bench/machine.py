"""The day, the system and the processor that the browser benchmarks print with their figures,
which the docs quote with them."""

import os
import platform
import time


def machine():
    modele = platform.machine()
    with open("/proc/cpuinfo") as f:
        for l in f:
            if l.startswith("model name"):
                modele += " " + l.split(":", 1)[1].strip()
                break
    systeme = platform.freedesktop_os_release().get("PRETTY_NAME", "") \
        if hasattr(platform, "freedesktop_os_release") else ""
    return (f"{time.strftime('%Y-%m-%d', time.gmtime())}, {systeme}, {modele} "
            f"x{len(os.sched_getaffinity(0))}")
