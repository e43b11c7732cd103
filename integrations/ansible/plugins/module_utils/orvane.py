# Runs the orvane command-line tool for the modules of this collection.
# Copyright (c) 2026 The ORVANE utility authors. MIT License.
from __future__ import annotations

import json

# How to reach the controller, shared by every module (documented in the
# tarmel.orvane.link documentation fragment).
LINK_OPTIONS = dict(
    host=dict(type="str"),
    port=dict(type="str"),
    executable=dict(type="path"),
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
        self.executable = params["executable"] or module.get_bin_path("orvane", required=True)
        # Every module asks for one of the two: a search of all serial ports is no task's business.
        self.link = ["--host", params["host"]] if params.get("host") else ["--port", params["port"]]

    def run(self, *args, offline=False, **fail_extra):
        """Runs orvane with --json and returns its document and standard error; a failure
        fails the task with orvane's own message and exit status. `offline` works on files
        only, without reaching the controller."""
        status, document, err = self.try_run(*args, offline=offline)
        if status != 0:
            self.fail(args[0], status, err, document, **fail_extra)
        return document, err

    def try_run(self, *args, offline=False):
        """Runs orvane with --json; returns its exit status, document and standard error."""
        command = [self.executable] + ([] if offline else self.link) + ["--json"] + list(args)
        status, out, err = self.module.run_command(command)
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
