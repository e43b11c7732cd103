#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright (c) 2026 The ORVANE utility authors
# MIT License (see LICENSE or https://opensource.org/licenses/MIT)
# SPDX-License-Identifier: MIT
from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

DOCUMENTATION = r"""
module: orvane_firmware
short_description: Upload firmware into an ORVANE room controller when its version differs
description:
  - Reads the controller's firmware version through the C(orvane) command-line tool on the
    managed host and, only when it is not I(version), uploads I(src) through the
    controller's boot loader with C(orvane flash), which keeps an automatic backup of the
    configuration first.
  - After the upload the controller is read again; the task fails, reporting the upload
    as a change, when it does not then report I(version).
  - Firmware goes over a serial port only.
  - Check mode reports whether an upload would happen and uploads nothing.
version_added: 1.0.0
author: The ORVANE utility authors (@tarmel)
options:
  port:
    description:
      - The serial port of the managed host that the controller is on, a device such as
        C(/dev/ttyUSB0) or a port number as C(orvane ports) shows it.
      - Without it, the inventory host's variable C(orvane_port) is used.
    type: str
    required: true
  src:
    description: The firmware file (C(*.bin)) on the managed host.
    type: path
    required: true
  version:
    description:
      - The version that I(src) holds, as C(orvane info) prints it (four numbers with dots,
        C(2.1.20.24)) or as the window shows it (C(V2.1.2024)).
    type: str
    required: true
  restart_timeout:
    description:
      - How many seconds the controller may take after the upload to leave its boot
        loader and answer again.
    type: int
    default: 60
extends_documentation_fragment:
  - tarmel.orvane.link.tool
attributes:
  check_mode:
    description: Can run in check mode and return changed status prediction without modifying the controller.
    support: full
  diff_mode:
    description: Will return details on what has changed (or possibly needs changing in check mode), when in diff mode.
    support: none
seealso:
  - module: tarmel.orvane.orvane_facts
"""

EXAMPLES = r"""
- name: Firmware 2.1.20.24 on the controller plugged into this machine
  tarmel.orvane.orvane_firmware:
    port: /dev/ttyUSB0
    src: /srv/orvane/firmware-2.1.20.24.bin
    version: 2.1.20.24
"""

RETURN = r"""
before:
  description: The firmware version read before.
  returned: always
  type: str
  sample: 2.1.20.23
after:
  description: The firmware version read after the upload.
  returned: when uploaded
  type: str
  sample: 2.1.20.24
backup_file:
  description: The automatic backup of the configuration that C(orvane flash) kept.
  returned: when uploaded
  type: str
  sample: /root/.local/share/orvane/backups/02:4F:52:10:20:30/20261215T101500Z.json
upload:
  description: C(orvane flash)'s report (C(result), C(bytes_sent), C(total), C(resends)).
  returned: when uploaded
  type: dict
"""

import time

from ansible.module_utils.basic import AnsibleModule

from ansible_collections.tarmel.orvane.plugins.module_utils.orvane import TOOL_OPTIONS, Orvane

# The boot loader returns to the firmware after 2 s without a record.
QUIET_SECONDS = 3


def versions(info):
    """The names of the version the controller reports: orvane's text, the dotted bytes and
    the window's spelling (older orvane printed that one too)."""
    parts = info.get("firmware_bytes", [])
    names = {info.get("firmware"), ".".join(str(part) for part in parts)}
    if len(parts) == 4:
        names.add("V%d.%d.%2d%2d" % tuple(parts))
    return names - {None, ""}


def backup_path(messages):
    for line in messages.splitlines():
        if "automatic backup: " in line:
            return line.split("automatic backup: ", 1)[1].strip()
    return None


def read_after_upload(module, orvane, result):
    """The controller's info once it answers again. Its boot loader leaves only after some
    quiet on the line, so each try is followed by a pause without requests."""
    deadline = time.monotonic() + module.params["restart_timeout"]
    while True:
        status, info, err = orvane.try_run("info")
        if status == 0:
            return info
        if time.monotonic() + QUIET_SECONDS > deadline:
            orvane.fail("info", status, err, **result)
        time.sleep(QUIET_SECONDS)


def main():
    module = AnsibleModule(
        argument_spec=dict(
            TOOL_OPTIONS,
            port=dict(type="str", required=True),
            src=dict(type="path", required=True),
            version=dict(type="str", required=True),
            restart_timeout=dict(type="int", default=60),
        ),
        supports_check_mode=True,
    )
    wanted = module.params["version"]
    orvane = Orvane(module)
    before = orvane.run("info")
    result = dict(changed=wanted not in versions(before), before=before.get("firmware"))
    if not result["changed"] or module.check_mode:
        module.exit_json(**result)

    upload, messages = orvane.run_with_messages("flash", module.params["src"], changed=True)
    result.update(upload=upload, backup_file=backup_path(messages))
    after = read_after_upload(module, orvane, result)
    result["after"] = after.get("firmware")
    if wanted not in versions(after):
        module.fail_json(msg="uploaded %s, but the controller reports version %s, not %s"
                         % (module.params["src"], result["after"], wanted), **result)
    module.exit_json(**result)


if __name__ == "__main__":
    main()
