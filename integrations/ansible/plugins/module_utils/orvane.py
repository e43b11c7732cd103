# -*- coding: utf-8 -*-
# Runs the orvane command-line tool for the modules of this collection.
# Copyright (c) 2026 The ORVANE utility authors
# MIT License (see LICENSE or https://opensource.org/licenses/MIT)
# SPDX-License-Identifier: MIT
from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

import json
import threading

# What every module passes on to orvane (documented in the tarmel.orvane.link.tool
# documentation fragment).
TOOL_OPTIONS = dict(
    retries=dict(type="int", default=2),
    timeout=dict(type="int", default=0),
    executable=dict(type="path"),
)

# How to reach the controller, shared by the modules that take either link
# (documented in the tarmel.orvane.link documentation fragment).
LINK_OPTIONS = dict(
    TOOL_OPTIONS,
    host=dict(type="str"),
    port=dict(type="str"),
)


def text(value):
    """A value as orvane prints it: typed JSON (true, 3) and text ("true", "3") compare equal."""
    if isinstance(value, bool):
        return "true" if value else "false"
    return str(value)


class Orvane:
    def __init__(self, module):
        self.module = module
        params = module.params
        if params["retries"] < 0 or params["timeout"] < 0:
            module.fail_json(msg="retries and timeout take 0 or more")
        self.executable = params["executable"] or module.get_bin_path("orvane", required=True)
        # Every module asks for one of the two: a search of all serial ports is no task's business.
        self.link = ["--host", params["host"]] if params.get("host") else ["--port", params["port"]]
        self.common = ["--json", "--retries", str(params["retries"])]
        self.timeout = params["timeout"]

    def run(self, *args, **fail_extra):
        """Runs orvane with --json and returns its document; a failure fails the task with
        orvane's own message and exit status. `offline=True` works on files only, without
        reaching the controller."""
        return self.run_with_messages(*args, **fail_extra)[0]

    def run_with_messages(self, *args, **fail_extra):
        """As run, and also returns what orvane told on standard error."""
        offline = fail_extra.pop("offline", False)
        status, document, err = self.try_run(*args, offline=offline)
        if status != 0:
            self.fail(args[0], status, err, document, **fail_extra)
        return document, err

    def try_run(self, *args, **kwargs):
        """Runs orvane with --json; returns its exit status, document and standard error."""
        offline = kwargs.get("offline", False)
        command = [self.executable] + ([] if offline else self.link) + self.common + list(args)
        timer, expired = [], []

        def expire(process):
            expired.append(True)
            # SIGTERM makes orvane stop cleanly between requests, as Ctrl-C does.
            process.terminate()

        def stop_at_timeout(process):
            if self.timeout:
                timer.append(threading.Timer(self.timeout, expire, [process]))
                timer[0].start()

        try:
            status, out, err = self.module.run_command(command, before_communicate_callback=stop_at_timeout)
        finally:
            for started in timer:
                started.cancel()
        if expired and status != 0:
            err = "no result within the timeout of %d seconds; stopped\n%s" % (self.timeout, err)
        try:
            document = json.loads(out) if out.strip() else {}
        except ValueError:
            self.module.fail_json(msg="orvane %s printed no JSON: %s" % (args[0], out[:200]), cmd=command)
        return status, document, err

    def fail(self, command, status, err, document=None, **extra):
        # orvane --json tells a failure in {"error": {"status", "message"}} on standard
        # output too; standard error holds every message that led to it.
        error = (document or {}).get("error", {}) if isinstance(document, dict) else {}
        message = err.strip().replace("orvane: ", "") or error.get("message") or "exit status %d" % status
        self.module.fail_json(msg="orvane %s: %s" % (command, message), rc=status, stderr=err, **extra)
