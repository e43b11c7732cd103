#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright (c) 2026 The ORVANE utility authors
# MIT License (see LICENSE or https://opensource.org/licenses/MIT)
# SPDX-License-Identifier: MIT
from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

DOCUMENTATION = r"""
module: orvane_report
short_description: Write a commissioning report of an ORVANE room controller
description:
  - Writes a room's commissioning report (PDF or one HTML page) on the managed host through
    the C(orvane report) command, with the controller's identity, a fingerprint of its
    configuration and every setting under the labels of the utility's pages.
  - Reads the controller, or with I(src) a configuration file without any controller.
  - Returns what an index of many rooms lists (name, unique index, MAC address, address,
    firmware version, fingerprint), so one task over every room can build the index.
  - Each run writes a new report (it carries the time it was written), so the task is
    changed whenever it writes. Check mode writes nothing.
  - A PDF needs the program C(orvane-report-pdf) of the C(orvane-utility) package on the
    managed host; HTML needs only C(orvane).
version_added: 2.0.0
author: The ORVANE utility authors (@tarmel)
extends_documentation_fragment:
  - tarmel.orvane.link
  - tarmel.orvane.link.tool
options:
  path:
    description:
      - Where the report is written on the managed host; C(.pdf) or C(.html) chooses the
        format unless I(format) is given. The file is written whole or not at all.
    type: path
    required: true
  format:
    description:
      - The report's format, when the name of I(path) does not say.
    type: str
    choices: [pdf, html]
  language:
    description:
      - The name of a language file of the utility (C(Korean), C(English)). Without it, the
        language the window remembers on the managed host, else Korean.
    type: str
  src:
    description:
      - A configuration file on the managed host, as C(orvane backup) writes it, to report
        on instead of a controller. I(host) and I(port) are then not used.
    type: path
attributes:
  check_mode:
    description: Can run in check mode and return changed status prediction without modifying the controller.
    support: full
    details: In check mode nothing is read or written; the task says it would write the report.
  diff_mode:
    description: Will return details on what has changed (or possibly needs changing in check mode), when in diff mode.
    support: none
seealso:
  - module: tarmel.orvane.orvane_facts
  - module: tarmel.orvane.orvane_settings
"""

EXAMPLES = r"""
- name: Write the room's commissioning report
  tarmel.orvane.orvane_report:
    host: "{{ controller_address }}"
    path: "/srv/reports/{{ inventory_hostname }}.pdf"
    language: English

- name: Report on a saved configuration, no controller needed
  tarmel.orvane.orvane_report:
    src: /srv/backups/room-101.json
    path: /srv/reports/room-101.html
"""

RETURN = r"""
path:
  description: The report written (or that would be written in check mode).
  returned: always
  type: str
  sample: /srv/reports/room-101.pdf
format:
  description: The report's format.
  returned: success and not check mode
  type: str
  sample: pdf
fingerprint:
  description: The start of the SHA-256 of the configuration; equal in two reports when nothing changed.
  returned: success and not check mode
  type: str
  sample: D0096559A005802C
name:
  description: The projector's name.
  returned: success and not check mode
  type: str
  sample: Room Projector
index:
  description: The controller's unique index.
  returned: success and not check mode
  type: str
  sample: ROOM-101
mac:
  description: The controller's MAC address.
  returned: success and not check mode
  type: str
  sample: "02:4F:52:10:20:30"
address:
  description: The IP address in use (for a file, its fixed address).
  returned: success and not check mode
  type: str
  sample: 192.168.0.200
firmware:
  description: The firmware version as the utility's update page shows it; empty when not known.
  returned: success and not check mode
  type: str
  sample: V2.1.2024
"""

from ansible.module_utils.basic import AnsibleModule

from ansible_collections.tarmel.orvane.plugins.module_utils.orvane import LINK_OPTIONS, Orvane


def main():
    argument_spec = dict(LINK_OPTIONS)
    argument_spec.update(
        path=dict(type="path", required=True),
        format=dict(type="str", choices=["pdf", "html"]),
        language=dict(type="str"),
        src=dict(type="path"),
    )
    module = AnsibleModule(
        argument_spec=argument_spec,
        mutually_exclusive=[("host", "port")],
        required_one_of=[("host", "port", "src")],
        supports_check_mode=True,
    )
    params = module.params
    if module.check_mode:
        module.exit_json(changed=True, path=params["path"])
    args = ["report", params["path"]]
    if params["format"]:
        args += ["--format", params["format"]]
    if params["language"]:
        args += ["--language", params["language"]]
    if params["src"]:
        args += ["--file", params["src"]]
    written = Orvane(module).run(*args, offline=bool(params["src"]), path=params["path"])
    module.exit_json(changed=True, path=params["path"], **dict(
        (key, written.get(key, "")) for key in ("format", "fingerprint", "name", "index", "mac", "address", "firmware")))


if __name__ == "__main__":
    main()
