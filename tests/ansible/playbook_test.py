#!/usr/bin/env python3
"""The tarmel.orvane collection end to end: ansible-playbook over simulated rooms on
loopback, each room its own orvane-sim, one of them silent.
  playbook_test.py --orvane ORVANE --sim ORVANE_SIM --collection DIR"""
from __future__ import annotations

import argparse
import hashlib
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from rooms import NetworkRooms, Rooms, ansible_environment, run_playbook, task_results  # noqa: E402

ARGS = None
SITE = {"basic.beep": "false", "rs232.show_as_text": "true", "motor.on.screen.delay": "7",
        "rs232.power_on.interval": "2.5", "web.host": "monitor.example.org"}
SILENT = "room03"


def playbook(name):
    return os.path.join(HERE, name)


class RoomPlaybooks(unittest.TestCase):
    """One set of rooms for the whole sequence: check mode, first run, second run, checks."""

    @classmethod
    def setUpClass(cls):
        cls.workdir = tempfile.mkdtemp(prefix="orvane-ansible-")
        cls.addClassCleanup(shutil.rmtree, cls.workdir, True)
        cls.rooms = Rooms(ARGS.sim, ARGS.orvane, 4, silent=[SILENT]).__enter__()
        cls.addClassCleanup(cls.rooms.__exit__)
        cls.inventory = os.path.join(cls.workdir, "rooms.json")
        cls.rooms.write_inventory(cls.inventory)
        cls.env = ansible_environment(cls.workdir, ARGS.collection, os.path.dirname(ARGS.orvane))
        cls.before = {name: cls.rooms.read(name) for name in cls.rooms.live()}

    def run_settings(self, *args):
        return run_playbook(self.env, self.workdir, playbook("settings.yml"), self.inventory, *args)

    def expect_silent_room_failed(self, report):
        self.assertEqual(report["stats"][SILENT]["failures"], 1)
        result = task_results(report, "Settings")[SILENT]
        self.assertIn("no controller answered at " + self.rooms.address[SILENT], result["msg"])
        self.assertEqual(result["rc"], 1)

    def wanted(self, name):
        return dict(SITE, **{"projector.name": "Hall " + name[4:]})

    def test_1_check_mode_reports_the_changes_and_writes_nothing(self):
        status, report, _ = self.run_settings("--check", "--diff")
        self.assertNotEqual(status, 0)
        self.expect_silent_room_failed(report)
        results = task_results(report, "Settings")
        for name in self.rooms.live():
            with self.subTest(room=name):
                self.assertTrue(results[name]["changed"])
                changes = {c["name"]: c["after"] for c in results[name]["changes"]}
                self.assertEqual(changes, self.wanted(name))
                self.assertIn("projector.name: Old %s\n" % name, results[name]["diff"]["before"])
                self.assertIn("basic.beep: false\n", results[name]["diff"]["after"])
                self.assertEqual(self.rooms.read(name), self.before[name])

    def test_2_first_run_changes_each_room_and_keeps_a_backup(self):
        status, report, _ = self.run_settings("-e", "backup=true")
        self.assertNotEqual(status, 0)
        self.expect_silent_room_failed(report)
        results = task_results(report, "Settings")
        for name in self.rooms.live():
            with self.subTest(room=name):
                self.assertEqual(report["stats"][name]["changed"], 1)
                held = self.rooms.read(name)
                self.assertEqual({key: held[key] for key in SITE}, SITE)
                self.assertEqual(held["projector.name"], "Hall " + name[4:])
                self.assertEqual(held["network.mac"], self.rooms.macs[name])
                with open(results[name]["backup_file"], encoding="utf-8") as backup:
                    saved = json.load(backup)
                self.assertEqual(saved["settings"]["projector.name"], "Old " + name)
                self.assertEqual(saved["mac"], self.rooms.macs[name])

    def test_3_second_run_in_the_other_spelling_changes_nothing(self):
        status, report, _ = self.run_settings("-e", "spelling=text")
        self.assertNotEqual(status, 0)
        self.expect_silent_room_failed(report)
        for name in self.rooms.live():
            with self.subTest(room=name):
                self.assertEqual(report["stats"][name]["changed"], 0)
                self.assertEqual(report["stats"][name]["failures"], 0)
                self.assertEqual(task_results(report, "Settings")[name]["changes"], [])

    def test_4_facts_refusals_and_profiles(self):
        status, report, _ = run_playbook(self.env, self.workdir, playbook("checks.yml"), self.inventory,
                                         "--limit", ",".join(self.rooms.live()))
        failed = {host: stats for host, stats in report["stats"].items() if stats["failures"]}
        self.assertEqual(failed, {}, json.dumps(report["plays"], indent=1)[:4000])
        self.assertEqual(status, 0)
        for name in self.rooms.live():
            self.assertEqual(self.rooms.read(name)["web.port"], "8080")
            self.assertEqual(self.rooms.read(name)["network.ip"], self.before[name]["network.ip"])


class ScannedRooms(unittest.TestCase):
    """The inventory plugin over four rooms on a loopback /24, then playbooks over what it found."""

    def inventory(self, env, workdir, path, *args):
        env = dict(env, ANSIBLE_INVENTORY_UNPARSED_FAILED="1")
        run = subprocess.run(["ansible-inventory", "-i", path, "--list"] + list(args), env=env, cwd=workdir,
                             capture_output=True, text=True, timeout=120)
        self.assertEqual(run.returncode, 0, run.stderr)
        return json.loads(run.stdout)

    def test_rooms_found_by_the_scan(self):
        workdir = tempfile.mkdtemp(prefix="orvane-ansible-")
        self.addCleanup(shutil.rmtree, workdir, True)
        rooms = NetworkRooms(ARGS.sim, 4).__enter__()
        self.addCleanup(rooms.__exit__)
        # Two rooms with indexes of their own; the other two share the factory index.
        for address, index in zip(rooms.addresses, ["HALL-A", "HALL-B"]):
            subprocess.run([ARGS.orvane, "--host", "%s:%d" % (address, rooms.port), "set", "web.index=" + index],
                           check=True, capture_output=True, timeout=60)
        path = os.path.join(workdir, "rooms.orvane_scan.yml")
        rooms.write_inventory(path, os.path.join(workdir, "cache"),
                              keyed_groups=[{"key": "orvane_firmware", "prefix": "firmware"}])
        env = ansible_environment(workdir, ARGS.collection, os.path.dirname(ARGS.orvane))

        listed = self.inventory(env, workdir, path)
        names = ["HALL-A", "HALL-B", rooms.addresses[2], rooms.addresses[3]]
        self.assertEqual(sorted(listed["rooms"]["hosts"]), sorted(names))
        self.assertEqual(sorted(listed["firmware_2_1_20_24"]["hosts"]), sorted(names))
        for name, address, mac in zip(names, rooms.addresses, rooms.macs):
            with self.subTest(host=name):
                variables = listed["_meta"]["hostvars"][name]
                self.assertEqual(variables["orvane_host"], "%s:%d" % (address, rooms.port))
                self.assertEqual(variables["orvane_mac"], mac)
                self.assertEqual(variables["orvane_projector_name"], "Old " + address)
                self.assertEqual(variables["orvane_unique_index"], name if name.startswith("HALL") else "ROOM-101")
                self.assertEqual((variables["orvane_state"], variables["orvane_dhcp"]), ("ready", False))
                self.assertEqual(variables["orvane_firmware"], "2.1.20.24")
                self.assertEqual(variables["ansible_connection"], "local")
                self.assertNotIn("orvane_port", variables)

        playbook = os.path.join(HERE, "scan-settings.yml")
        status, report, _ = run_playbook(env, workdir, playbook, path)
        self.assertEqual(status, 0, json.dumps(report["plays"], indent=1)[:4000])
        self.assertEqual({name: report["stats"][name]["changed"] for name in names}, dict.fromkeys(names, 1))

        # A room that stops answering stays in the cached inventory; its task ends at the
        # timeout, and the retries asked for reach orvane.
        rooms.processes[3].terminate()
        self.assertEqual(sorted(self.inventory(env, workdir, path)["rooms"]["hosts"]), sorted(names))
        wrapper = os.path.join(workdir, "orvane-logged")
        with open(wrapper, "w", encoding="utf-8") as out:
            out.write('#!/bin/sh\necho "$@" >> "%s.log"\nexec "%s" "$@"\n' % (wrapper, ARGS.orvane))
        os.chmod(wrapper, 0o755)
        status, report, _ = run_playbook(env, workdir, playbook, path, "-e", "orvane_retries=5", "-e", "orvane_timeout=1",
                                         "-e", "orvane_wrapper=" + wrapper)
        self.assertNotEqual(status, 0)
        dead = task_results(report, "Settings")[names[3]]
        self.assertIn("no result within the timeout of 1 seconds", dead["msg"])
        self.assertEqual(dead["rc"], 143)
        for name in names[:3]:
            self.assertEqual((report["stats"][name]["changed"], report["stats"][name]["failures"]), (0, 0))
        with open(wrapper + ".log", encoding="utf-8") as log:
            self.assertTrue(all("--retries 5" in line for line in log), "every run of orvane gets --retries 5")
        # A fresh scan: the factory index is now one room's alone, and names it.
        shutil.rmtree(os.path.join(workdir, "cache"))
        rescanned = self.inventory(env, workdir, path)
        self.assertEqual(sorted(rescanned["rooms"]["hosts"]), ["HALL-A", "HALL-B", "ROOM-101"])
        self.assertEqual(rescanned["_meta"]["hostvars"]["ROOM-101"]["orvane_host"], "%s:%d" % (rooms.addresses[2], rooms.port))


class ReportPlaybook(unittest.TestCase):
    """One HTML report per room; check mode afterwards leaves them as they are."""

    def snapshot(self, folder):
        """{file: (SHA-256 of its content, modification time)} of every file in the folder."""
        found = {}
        for entry in os.scandir(folder):
            with open(entry.path, "rb") as page:
                found[entry.name] = (hashlib.sha256(page.read()).hexdigest(), entry.stat().st_mtime_ns)
        return found

    def test_a_report_per_room_and_none_for_the_dead_one(self):
        workdir = tempfile.mkdtemp(prefix="orvane-ansible-")
        self.addCleanup(shutil.rmtree, workdir, True)
        rooms = Rooms(ARGS.sim, ARGS.orvane, 3, silent=[SILENT]).__enter__()
        self.addCleanup(rooms.__exit__)
        # Indexes of their own, so that a report showing another room's is caught.
        indexes = {"room01": "WING-01", "room02": "WING-02"}
        for name, index in indexes.items():
            rooms.orvane_json("set", rooms.address[name], "web.index=" + index)
        inventory = os.path.join(workdir, "rooms.json")
        rooms.write_inventory(inventory)
        reports = os.path.join(workdir, "reports")
        os.mkdir(reports)
        env = ansible_environment(workdir, ARGS.collection, os.path.dirname(ARGS.orvane))
        play = playbook("report.yml")

        status, report, _ = run_playbook(env, workdir, play, inventory, "-e", "reports=" + reports)
        self.assertNotEqual(status, 0)
        results = task_results(report, "Report")
        dead = results[SILENT]
        self.assertEqual(report["stats"][SILENT]["failures"], 1)
        self.assertIn("no controller answered at " + rooms.address[SILENT], dead["msg"])
        self.assertEqual(dead["rc"], 1)
        # Only the reports of the live rooms: nothing of the dead one, no file half written.
        self.assertEqual(sorted(os.listdir(reports)), ["room01.html", "room02.html"])
        for name, index in indexes.items():
            other = "room02" if name == "room01" else "room01"
            with self.subTest(room=name):
                self.assertEqual(report["stats"][name]["failures"], 0)
                result = results[name]
                self.assertTrue(result["changed"])
                self.assertEqual(result["path"], os.path.join(reports, name + ".html"))
                self.assertEqual((result["format"], result["index"], result["mac"]), ("html", index, rooms.macs[name]))
                with open(result["path"], encoding="utf-8") as page:
                    html = page.read()
                self.assertTrue(html.startswith("<!DOCTYPE html>"), html[:80])
                self.assertIn(index, html)
                self.assertIn(rooms.macs[name], html)
                self.assertIn(result["fingerprint"], html)
                self.assertNotIn(indexes[other], html)
                self.assertNotIn(rooms.macs[other], html)

        written = self.snapshot(reports)
        _, checked, _ = run_playbook(env, workdir, play, inventory, "-e", "reports=" + reports, "--check")
        self.assertEqual(self.snapshot(reports), written)
        check_results = task_results(checked, "Report")
        for name in indexes:
            with self.subTest(room=name, check_mode=True):
                self.assertEqual(checked["stats"][name]["failures"], 0)
                self.assertTrue(check_results[name]["changed"])
                self.assertEqual(check_results[name]["path"], results[name]["path"])


def firmware_file(path, records=6, size=64):
    """Records of a big-endian length and its payload, then the end byte."""
    with open(path, "wb") as out:
        for record in range(records):
            out.write(bytes([size >> 8, size & 0xFF]) + bytes([record]) * size)
        out.write(b"\xdc")


class FirmwarePlaybook(unittest.TestCase):
    def test_uploads_only_for_another_version(self):
        workdir = tempfile.mkdtemp(prefix="orvane-ansible-")
        self.addCleanup(shutil.rmtree, workdir, True)
        sim = subprocess.Popen([ARGS.sim, "--pty"], stdout=subprocess.PIPE, text=True)
        self.addCleanup(sim.stdout.close)
        self.addCleanup(sim.wait, 10)
        self.addCleanup(sim.terminate)
        ready, _, _ = select.select([sim.stdout], [], [], 10)
        pty = sim.stdout.readline().strip() if ready else ""
        self.assertTrue(pty.startswith("/dev/pts/"), pty)
        firmware_file(os.path.join(workdir, "fw.bin"))
        inventory = os.path.join(workdir, "room.json")
        with open(inventory, "w", encoding="utf-8") as out:
            json.dump({"rooms": {"hosts": {"room01": {
                "pty": pty, "firmware": os.path.join(workdir, "fw.bin"),
                "ansible_connection": "local", "ansible_python_interpreter": sys.executable}}}}, out)
        env = ansible_environment(workdir, ARGS.collection, os.path.dirname(ARGS.orvane))
        status, report, _ = run_playbook(env, workdir, playbook("firmware.yml"), inventory)
        self.assertEqual(report["stats"]["room01"]["failures"], 0, json.dumps(report["plays"], indent=1)[:4000])
        self.assertEqual(status, 0)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--orvane", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--collection", required=True)
    ARGS, rest = parser.parse_known_args()
    if not shutil.which("ansible-playbook"):
        sys.exit("ansible-playbook is missing: scripts/install-deps installs ansible-core")
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
