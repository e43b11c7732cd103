#!/usr/bin/env python3
"""The scan inventory of a /24 with 12 simulated controllers: ansible-inventory --list
from start to end (the scan itself and Ansible's start), median of a few runs, no cache.
Prints the time and its limit (2.5 s)."""
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ORVANE, SIM, COLLECTION, TESTS = sys.argv[1:5]
sys.path.insert(0, TESTS)
from rooms import NetworkRooms, ansible_environment  # noqa: E402

CONTROLLERS, RUNS, LIMIT = 12, 3, 2.5


def main():
    workdir = tempfile.mkdtemp(prefix="orvane-inventory-bench-")
    try:
        with NetworkRooms(SIM, CONTROLLERS) as rooms:
            path = os.path.join(workdir, "rooms.orvane_scan.yml")
            rooms.write_inventory(path, os.path.join(workdir, "cache"), cache=False)
            env = dict(ansible_environment(workdir, COLLECTION, os.path.dirname(ORVANE)),
                       ANSIBLE_INVENTORY_UNPARSED_FAILED="1")
            times = []
            for _ in range(RUNS):
                start = time.monotonic()
                run = subprocess.run(["ansible-inventory", "-i", path, "--list"], env=env, cwd=workdir,
                                     capture_output=True, text=True, timeout=120)
                times.append(time.monotonic() - start)
                if run.returncode != 0:
                    sys.exit("ansible-inventory failed: " + run.stderr)
                found = len(json.loads(run.stdout).get("rooms", {}).get("hosts", []))
                if found != CONTROLLERS:
                    sys.exit("the inventory has %d hosts, not %d" % (found, CONTROLLERS))
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    print("ansible-inventory of a /24 with %d controllers, median of %d      %8.3f s  (limit <= %.1f)"
          % (CONTROLLERS, RUNS, statistics.median(times), LIMIT))


if __name__ == "__main__":
    main()
