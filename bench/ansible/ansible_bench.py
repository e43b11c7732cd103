#!/usr/bin/env python3
"""20 simulated rooms, forks 10: the no-change run of a settings playbook against the
same playbook with ansible.builtin.command: true in place of the module, which is the
engine's own cost. Prints both times and the ratio (limit 1.5)."""
from __future__ import annotations

import os
import shutil
import statistics
import sys
import tempfile

ORVANE, SIM, COLLECTION, TESTS = sys.argv[1:5]
sys.path.insert(0, TESTS)
from rooms import Rooms, ansible_environment, run_playbook  # noqa: E402

ROOMS, FORKS, RUNS, LIMIT = 20, 10, 3, 1.5
ENGINE_ONLY = """- name: Room settings
  hosts: rooms
  gather_facts: false
  tasks:
    - name: Settings
      ansible.builtin.command: "true"
"""


def main():
    workdir = tempfile.mkdtemp(prefix="orvane-ansible-bench-")
    try:
        with Rooms(SIM, ORVANE, ROOMS) as rooms:
            inventory = os.path.join(workdir, "rooms.json")
            rooms.write_inventory(inventory)
            env = ansible_environment(workdir, COLLECTION, os.path.dirname(ORVANE))
            settings = os.path.join(TESTS, "settings.yml")
            engine = os.path.join(workdir, "engine.yml")
            with open(engine, "w", encoding="utf-8") as out:
                out.write(ENGINE_ONLY)

            def timed(playbook):
                status, report, seconds = run_playbook(env, workdir, playbook, inventory, "--forks", str(FORKS))
                changed = sum(stats["changed"] for stats in report["stats"].values())
                if status != 0:
                    sys.exit("%s failed (exit status %d)" % (os.path.basename(playbook), status))
                return seconds, changed

            first, changed = timed(settings)
            if changed != ROOMS:
                sys.exit("the first run changed %d rooms, not %d" % (changed, ROOMS))
            ours, engines = [], []
            for _ in range(RUNS):
                seconds, changed = timed(settings)
                if changed:
                    sys.exit("a second run changed %d rooms" % changed)
                ours.append(seconds)
                engines.append(timed(engine)[0])
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    ours_s, engine_s = statistics.median(ours), statistics.median(engines)
    ratio = ours_s / engine_s
    print("ansible %d rooms, forks %d, first run (writes every room)        %8.3f s" % (ROOMS, FORKS, first))
    print("ansible no-change run of orvane_settings, median of %d           %8.3f s" % (RUNS, ours_s))
    print("ansible same playbook with command: true, median of %d           %8.3f s" % (RUNS, engine_s))
    print("ratio of the two                                                %8.3f    (limit <= %.1f)" % (ratio, LIMIT))


if __name__ == "__main__":
    main()
