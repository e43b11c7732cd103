#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright (c) 2026 The ORVANE utility authors
# MIT License (see LICENSE or https://opensource.org/licenses/MIT)
# SPDX-License-Identifier: MIT
from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

DOCUMENTATION = r"""
module: orvane_facts
short_description: Read an ORVANE room controller's settings, firmware and addresses as facts
description:
  - Reads the controller through the C(orvane) command-line tool on the managed host and
    sets the fact C(orvane) with its settings, firmware version, MAC address and the
    network addresses it uses.
version_added: 1.0.0
author: The ORVANE utility authors (@tarmel)
extends_documentation_fragment:
  - tarmel.orvane.link
  - tarmel.orvane.link.tool
options: {}
attributes:
  check_mode:
    description: Can run in check mode and return changed status prediction without modifying the controller.
    support: full
  diff_mode:
    description: Will return details on what has changed (or possibly needs changing in check mode), when in diff mode.
    support: none
    details: It reads only; nothing changes.
seealso:
  - module: tarmel.orvane.orvane_settings
  - module: tarmel.orvane.orvane_firmware
"""

EXAMPLES = r"""
- name: Read the room's controller
  tarmel.orvane.orvane_facts:
    host: "{{ controller_address }}"

- name: Show it
  ansible.builtin.debug:
    msg: "{{ inventory_hostname }}: firmware {{ ansible_facts.orvane.firmware }}, MAC {{ ansible_facts.orvane.mac }}"
"""

RETURN = r"""
ansible_facts:
  description: The controller as the fact C(orvane).
  returned: always
  type: complex
  contains:
    orvane:
      description: The controller.
      type: complex
      contains:
        firmware:
          description: The firmware version as C(orvane info) prints it.
          type: str
          sample: 2.1.20.24
        firmware_bytes:
          description: The four bytes of the firmware version.
          type: list
          elements: int
          sample: [2, 1, 20, 24]
        mac:
          description: The controller's MAC address.
          type: str
          sample: "02:4F:52:10:20:30"
        addresses:
          description: The addresses in use (C(ip), C(gateway), C(subnet), C(dns1), C(dns2)).
          type: dict
          sample: {"ip": "192.168.0.200", "gateway": "192.168.0.1"}
        status:
          description: The controller's status bytes.
          type: str
          sample: "00 00 00 00 00 00 00 00"
        settings:
          description: Every setting by name, as C(orvane read --json) gives it.
          type: dict
          sample: {"basic.beep": true, "projector.name": "Hall 2"}
"""

from ansible.module_utils.basic import AnsibleModule

from ansible_collections.tarmel.orvane.plugins.module_utils.orvane import LINK_OPTIONS, Orvane


def main():
    module = AnsibleModule(
        argument_spec=dict(LINK_OPTIONS),
        mutually_exclusive=[("host", "port")],
        required_one_of=[("host", "port")],
        supports_check_mode=True,
    )
    orvane = Orvane(module)
    info = orvane.run("info")
    read = orvane.run("read")
    facts = {
        "firmware": info.get("firmware"),
        "firmware_bytes": info.get("firmware_bytes"),
        "addresses": info.get("addresses", {}),
        "status": info.get("status"),
        "mac": read.get("mac") or read.get("settings", {}).get("network.mac"),
        # As orvane types them: text in older versions, numbers and booleans in newer ones.
        "settings": read.get("settings", read),
    }
    module.exit_json(changed=False, ansible_facts={"orvane": facts})


if __name__ == "__main__":
    main()
