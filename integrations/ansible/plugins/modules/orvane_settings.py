#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright (c) 2026 The ORVANE utility authors
# MIT License (see LICENSE or https://opensource.org/licenses/MIT)
# SPDX-License-Identifier: MIT
from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

DOCUMENTATION = r"""
module: orvane_settings
short_description: Set an ORVANE room controller's settings
description:
  - Brings a room controller's settings to the values given by name or by a configuration
    file, through the C(orvane) command-line tool on the managed host.
  - Reads the controller first and writes only the settings that differ, then reads them
    back; the task is changed only when that read-back verified every write.
  - Values are compared after C(orvane) has read them itself, so C(true), C("true") and an
    unquoted C(yes) for a switch are one value, and C(3) and C("3") for a number.
  - Check mode reports what would change and writes nothing; diff mode shows each changed
    setting before and after.
version_added: 1.0.0
author: The ORVANE utility authors (@tarmel)
extends_documentation_fragment:
  - tarmel.orvane.link
  - tarmel.orvane.link.tool
attributes:
  check_mode:
    description: Can run in check mode and return changed status prediction without modifying the controller.
    support: full
  diff_mode:
    description: Will return details on what has changed (or possibly needs changing in check mode), when in diff mode.
    support: full
seealso:
  - module: tarmel.orvane.orvane_facts
options:
  settings:
    description:
      - The desired settings, by the names that C(orvane read) prints (C(projector.name),
        C(basic.beep), C(web.host)...). Settings not named are left as they are.
      - Mutually exclusive with I(src).
    type: dict
  src:
    description:
      - A configuration file on the managed host, as C(orvane backup) writes it, or a
        partial profile that names only some settings.
      - A whole configuration from another controller keeps this controller's MAC address
        and network identity unless I(with_identity) is set; those kept are returned in
        C(kept).
    type: path
  with_identity:
    description:
      - Also write the settings that identify the controller (C(network.mac),
        C(network.ip), C(web.index)).
      - Without it, naming one of them in I(settings) with a different value fails.
    type: bool
    default: false
  backup:
    description:
      - Before writing, save the controller's whole configuration to a file in
        I(backup_dir) and return its path. Nothing is saved when nothing changes.
    type: bool
    default: false
  backup_dir:
    description:
      - Where I(backup) keeps its files, on the managed host. Each is named after the
        controller's MAC address and the time.
      - Defaults to C($XDG_DATA_HOME/orvane/backups/ansible) (C(~/.local/share/...)).
    type: path
"""

EXAMPLES = r"""
- name: Projector name and key pad of a room, over the network
  tarmel.orvane.orvane_settings:
    host: "{{ controller_address }}"
    settings:
      projector.name: "{{ room_name }}"
      basic.beep: false
      web.enabled: true
      web.host: monitor.example.org
    backup: true

- name: A site-wide profile from a file, run on a machine of that site
  tarmel.orvane.orvane_settings:
    host: "{{ controller_address }}"
    src: /srv/orvane/profile.json
  delegate_to: "{{ site_gateway }}"

- name: The controller on a USB serial adapter
  tarmel.orvane.orvane_settings:
    port: /dev/ttyUSB0
    settings:
      network.ip: 10.20.30.40
    with_identity: true
"""

RETURN = r"""
changes:
  description: Each setting that differed, with its value before and after (as orvane prints it).
  returned: always
  type: list
  elements: dict
  sample: [{"name": "basic.beep", "before": "true", "after": "false"}]
kept:
  description: Identity settings that differ in I(src) but were kept, as I(with_identity) is not set.
  returned: always
  type: list
  elements: str
  sample: ["network.ip", "web.index"]
other_bytes:
  description: Bytes of I(src) that no setting shows and that differ on the controller; restored too.
  returned: always (0 when there are none, or the module ended early)
  type: int
  sample: 0
backup_file:
  description: The configuration saved before writing.
  returned: when I(backup) is set and something changed
  type: str
  sample: /root/.local/share/orvane/backups/ansible/02-4F-52-10-20-30_20261215T101500.123456Z.json
"""

import datetime
import json
import os
import pwd

from ansible.module_utils.basic import AnsibleModule

from ansible_collections.tarmel.orvane.plugins.module_utils.orvane import LINK_OPTIONS, Orvane, text


def write_profile(module, settings):
    """The desired settings as a partial profile, for orvane to read and compare."""
    path = os.path.join(module.tmpdir, "profile.json")
    with open(path, "w", encoding="utf-8") as profile:
        json.dump({"format": "orvane-configuration", "version": 1, "settings": settings}, profile)
    return path


def default_backup_dir():
    # As the XDG base directories have it; the home directory from the user database when
    # HOME is not set.
    home = os.environ.get("HOME") or pwd.getpwuid(os.getuid()).pw_dir
    data = os.environ.get("XDG_DATA_HOME") or os.path.join(home, ".local", "share")
    return os.path.join(data, "orvane", "backups", "ansible")


def keep_backup(module, orvane):
    folder = module.params["backup_dir"] or default_backup_dir()
    os.makedirs(folder, exist_ok=True)
    partial = os.path.join(folder, ".saving-%d.json" % os.getpid())
    saved = orvane.run("backup", partial)
    # Nothing is written until the backup reads back as a valid configuration.
    orvane.run("read", "--file", partial, offline=True)
    stamp = datetime.datetime.now(datetime.timezone.utc).strftime("%Y%m%dT%H%M%S.%fZ")
    path = os.path.join(folder, "%s_%s.json" % (saved.get("mac", "unknown").replace(":", "-"), stamp))
    os.replace(partial, path)
    return path


def diff_of(changes):
    return {side: "".join("%s: %s\n" % (c["name"], c[side]) for c in changes) for side in ("before", "after")}


def main():
    module = AnsibleModule(
        argument_spec=dict(
            LINK_OPTIONS,
            settings=dict(type="dict"),
            src=dict(type="path"),
            with_identity=dict(type="bool", default=False),
            backup=dict(type="bool", default=False),
            backup_dir=dict(type="path"),
        ),
        mutually_exclusive=[("settings", "src"), ("host", "port")],
        required_one_of=[("settings", "src"), ("host", "port")],
        supports_check_mode=True,
    )
    params = module.params
    if params["settings"] == {}:
        module.exit_json(changed=False, changes=[], kept=[], other_bytes=0)
    orvane = Orvane(module)
    profile = params["src"] or write_profile(module, params["settings"])
    identity = ["--with-identity", "--with-mac"] if params["with_identity"] else []

    # orvane reads the controller and the profile and says what differs.
    plan = orvane.run("restore", profile, "--dry-run", *identity)
    changes = [
        {"name": c["name"], "before": text(c["controller"]), "after": text(c["file"])}
        for c in plan.get("would_write", [])
    ]
    kept = plan.get("kept", [])
    if kept and params["settings"] is not None:
        module.fail_json(kept=kept, changes=changes, msg="%s would change the controller's identity; "
                         "with_identity: true writes it" % ", ".join(kept))
    if kept:
        module.warn("kept this controller's %s (with_identity: true writes the file's)" % ", ".join(kept))

    # A backup (src) also brings back the bytes no setting shows; orvane counts them.
    other_bytes = plan.get("other_bytes", 0)
    result = dict(changed=bool(changes) or other_bytes > 0, changes=changes, kept=kept, other_bytes=other_bytes)
    if module._diff:
        result["diff"] = diff_of(changes)
    if not result["changed"] or module.check_mode:
        module.exit_json(**result)
    if params["backup"]:
        result["backup_file"] = keep_backup(module, orvane)
    # orvane writes what differs, reads it back and exits non-zero unless all of it verified.
    orvane.run("restore", profile, *identity, changes=changes, backup_file=result.get("backup_file"))
    module.exit_json(**result)


if __name__ == "__main__":
    main()
