"""Simulated rooms on loopback and ansible-playbook runs over them, for the playbook
tests and the benchmark."""
from __future__ import annotations

import json
import os
import random
import select
import socket
import subprocess
import sys
import time


class Rooms:
    """One orvane-sim per room on 127.0.0.1, each with its own MAC address and projector
    name; the rooms named in `silent` answer nothing."""

    def __init__(self, sim, orvane, count, silent=()):
        self.sim, self.orvane = sim, orvane
        self.names = ["room%02d" % n for n in range(1, count + 1)]
        self.silent = set(silent)
        self.processes = {}
        self.address = {}
        self.macs = {name: "02:4F:52:00:01:%02X" % n for n, name in enumerate(self.names, 1)}

    def __enter__(self):
        try:
            for name in self.names:
                self.address[name] = self._start(name)
                if name not in self.silent:
                    self.orvane_json("set", self.address[name], "network.mac=" + self.macs[name],
                                     "projector.name=Old " + name)
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *_):
        for process in self.processes.values():
            process.terminate()
        for process in self.processes.values():
            process.wait(timeout=10)
            process.stdout.close()

    def _start(self, name):
        args = [self.sim, "--udp", "127.0.0.1:0"] + (["--silent"] if name in self.silent else [])
        process = subprocess.Popen(args, stdout=subprocess.PIPE, text=True)
        self.processes[name] = process
        # The simulator prints its HOST:PORT once it listens.
        ready, _, _ = select.select([process.stdout], [], [], 10)
        line = process.stdout.readline().strip() if ready else ""
        if not line:
            raise RuntimeError("orvane-sim for %s printed no address" % name)
        return line

    def live(self):
        return [name for name in self.names if name not in self.silent]

    def orvane_json(self, command, address, *args):
        run = subprocess.run([self.orvane, "--host", address, "--json", command] + list(args),
                             capture_output=True, text=True, timeout=60)
        if run.returncode != 0:
            raise RuntimeError("orvane %s %s: %s" % (command, address, run.stderr))
        return json.loads(run.stdout)

    def read(self, name):
        """The room's settings as the simulator holds them, every value as text."""
        document = self.orvane_json("read", self.address[name])
        settings = document.get("settings", document)
        return {key: (str(value).lower() if isinstance(value, bool) else str(value)) for key, value in settings.items()}

    def write_inventory(self, path):
        hosts = {name: {"controller": self.address[name], "mac": self.macs[name], "room_name": "Hall " + name[4:]}
                 for name in self.names}
        inventory = {"rooms": {"hosts": hosts, "vars": dict(
            ansible_connection="local", ansible_python_interpreter=sys.executable)}}
        with open(path, "w", encoding="utf-8") as out:
            json.dump(inventory, out, indent=1)


class NetworkRooms:
    """`count` orvane-sim on the addresses .10, .11, ... of a /24 of loopback, all on one
    UDP port, for orvane scan and the inventory plugin; room N has MAC 02:4F:52:00:02:N."""

    def __init__(self, sim, count):
        self.sim, self.count = sim, count
        # A /24 of its own and a free port, so that runs side by side do not find each other.
        prefix = "127.%d.%d." % (random.randint(100, 199), random.randint(0, 255))
        self.network = prefix + "0/24"
        self.addresses = [prefix + str(10 + n) for n in range(count)]
        self.macs = ["02:4F:52:00:02:%02X" % (n + 1) for n in range(count)]
        self.processes = []

    def __enter__(self):
        probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        probe.bind((self.addresses[0], 0))
        self.port = probe.getsockname()[1]
        probe.close()
        try:
            for address, mac in zip(self.addresses, self.macs):
                process = subprocess.Popen([self.sim, "--udp", "%s:%d" % (address, self.port), "--mac", mac,
                                            "--name", "Old " + address], stdout=subprocess.PIPE, text=True)
                self.processes.append(process)
                ready, _, _ = select.select([process.stdout], [], [], 10)
                if not ready or not process.stdout.readline().strip():
                    raise RuntimeError("orvane-sim at %s printed no address" % address)
        except BaseException:
            self.__exit__()
            raise
        return self

    def __exit__(self, *_):
        for process in self.processes:
            process.terminate()
        for process in self.processes:
            process.wait(timeout=10)
            process.stdout.close()

    def write_inventory(self, path, cache_dir, **extra):
        """An inventory of these rooms by the scan plugin, every host in the group rooms."""
        config = dict(plugin="tarmel.orvane.scan", networks=[self.network], port_number=self.port,
                      groups={"rooms": True}, compose={"ansible_python_interpreter": repr(sys.executable)},
                      cache=True, cache_plugin="ansible.builtin.jsonfile", cache_connection=cache_dir)
        config.update(extra)
        with open(path, "w", encoding="utf-8") as out:
            json.dump(config, out, indent=1)


def ansible_environment(workdir, collection, bin_dir):
    """ansible-playbook's environment: only this collection, temporary files in `workdir`,
    orvane found on the path, JSON output."""
    collections = os.path.join(workdir, "collections")
    link = os.path.join(collections, "ansible_collections", "tarmel", "orvane")
    if not os.path.islink(link):
        os.makedirs(os.path.dirname(link), exist_ok=True)
        os.symlink(collection, link)
    open(os.path.join(workdir, "ansible.cfg"), "w").close()
    env = dict(os.environ)
    env.update(
        ANSIBLE_COLLECTIONS_PATH=collections,
        ANSIBLE_HOME=os.path.join(workdir, "ansible-home"),
        ANSIBLE_LOCAL_TEMP=os.path.join(workdir, "ansible-tmp"),
        ANSIBLE_REMOTE_TEMP=os.path.join(workdir, "ansible-tmp"),
        ANSIBLE_CONFIG=os.path.join(workdir, "ansible.cfg"),
        ANSIBLE_STDOUT_CALLBACK="json",
        ANSIBLE_NOCOLOR="1",
        ANSIBLE_RETRY_FILES_ENABLED="0",
        ANSIBLE_DEPRECATION_WARNINGS="0",
        XDG_DATA_HOME=os.path.join(workdir, "data"),
        PATH=bin_dir + os.pathsep + env.get("PATH", ""),
    )
    return env


def run_playbook(env, workdir, playbook, inventory, *args):
    """Runs a playbook; returns (exit status, the JSON report, seconds taken)."""
    start = time.monotonic()
    run = subprocess.run(["ansible-playbook", "-i", inventory, playbook] + list(args),
                         env=env, cwd=workdir, capture_output=True, text=True, timeout=600)
    elapsed = time.monotonic() - start
    try:
        report = json.loads(run.stdout)
    except ValueError:
        raise RuntimeError("ansible-playbook printed no JSON report:\n%s\n%s" % (run.stdout, run.stderr))
    return run.returncode, report, elapsed


def task_results(report, task_name):
    """{host: result} of the named task in every play of a report."""
    found = {}
    for play in report["plays"]:
        for task in play["tasks"]:
            if task["task"]["name"] == task_name:
                found.update(task["hosts"])
    return found
