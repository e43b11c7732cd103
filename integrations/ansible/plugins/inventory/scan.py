# -*- coding: utf-8 -*-
# Copyright (c) 2026 The ORVANE utility authors
# MIT License (see LICENSE or https://opensource.org/licenses/MIT)
# SPDX-License-Identifier: MIT
from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

DOCUMENTATION = r"""
name: scan
short_description: ORVANE room controllers found by C(orvane scan)
description:
  - Runs C(orvane scan) on the machine running Ansible and makes one host of each room
    controller that answered (one MAC address; a controller found both on a serial port
    and on the network is the serial port's).
  - A host is named by the controller's unique index when no other controller found has
    the same index (controllers staged from one base configuration share it), else by its
    network address or serial port.
  - Each host gets C(orvane_host) (what C(orvane --host) takes) or C(orvane_port) (what
    C(orvane --port) takes), which the modules of this collection use when a task names
    neither, and C(orvane_mac), C(orvane_firmware), C(orvane_projector_name),
    C(orvane_unique_index), C(orvane_dhcp), C(orvane_state) (C(ready), or C(busy) when
    another program holds it; a busy controller's other fields are null).
  - Each host also gets C(ansible_connection=local), as the hosts are room controllers,
    not machines to log into; I(compose), C(host_vars) or extra variables override it.
  - The configuration file's name ends in C(orvane_scan.yml) or C(orvane_scan.yaml).
version_added: 1.1.0
author: The ORVANE utility authors (@tarmel)
requirements:
  - The C(orvane) command-line tool on the path of the machine running Ansible.
extends_documentation_fragment:
  - constructed
  - inventory_cache
options:
  plugin:
    description: The name of this plugin; it must be C(tarmel.orvane.scan).
    type: str
    required: true
    choices: [tarmel.orvane.scan]
  networks:
    description:
      - The networks to scan, as C(NETWORK/BITS) blocks or single addresses, as
        C(orvane scan) takes them (at most 1024 addresses in all).
      - Without any, the IPv4 networks of the machine's own interfaces.
    type: list
    elements: str
    default: []
  serial:
    description: Also ask the serial ports of the machine running Ansible.
    type: bool
    default: false
  port_number:
    description: The UDP port the controllers listen on.
    type: int
    default: 65535
"""

EXAMPLES = r"""
# rooms.orvane_scan.yml: every controller of two floors, in the group rooms, and a group
# for each firmware version.
plugin: tarmel.orvane.scan
networks:
  - 10.1.1.0/24
  - 10.1.2.0/24
groups:
  rooms: true
keyed_groups:
  - key: orvane_firmware
    prefix: firmware

# The controllers on this machine's own networks and on its serial ports, kept for an hour.
plugin: tarmel.orvane.scan
serial: true
cache: true
cache_plugin: ansible.builtin.jsonfile
cache_connection: ~/.cache/orvane-inventory
cache_timeout: 3600
"""

import ipaddress
import json
import shutil
import subprocess

from ansible.errors import AnsibleParserError
from ansible.module_utils.common.text.converters import to_text
from ansible.plugins.inventory import BaseInventoryPlugin, Cacheable, Constructable

DEFAULT_PORT = 65535


def is_network_address(address):
    try:
        ipaddress.ip_address(to_text(address))
        return True
    except ValueError:
        return False


def hosts_of(found, port_number):
    """{host name: host variables} of the controllers orvane scan listed, one per MAC."""
    controllers, macs = [], set()
    for row in found:
        mac = row.get("mac")
        if mac and mac in macs:
            continue
        macs.add(mac)
        controllers.append(row)
    indexes = [row.get("index") for row in controllers]
    hosts = {}
    for row in controllers:
        address, index = row["address"], row.get("index")
        name = index if index and indexes.count(index) == 1 else address
        variables = dict(
            orvane_mac=row.get("mac"),
            orvane_firmware=row.get("firmware"),
            orvane_projector_name=row.get("name"),
            orvane_unique_index=index,
            orvane_dhcp=row.get("dhcp"),
            orvane_state=row.get("state"),
            ansible_connection="local",
        )
        if is_network_address(address):
            variables["orvane_host"] = address if port_number == DEFAULT_PORT else "%s:%d" % (address, port_number)
        else:
            variables["orvane_port"] = address
        hosts[name] = variables
    return hosts


class InventoryModule(BaseInventoryPlugin, Constructable, Cacheable):
    NAME = "tarmel.orvane.scan"

    def verify_file(self, path):
        return super(InventoryModule, self).verify_file(path) and path.endswith(("orvane_scan.yml", "orvane_scan.yaml"))

    def scan(self):
        """orvane scan's list of controllers; none answering is an empty list."""
        executable = shutil.which("orvane")
        if not executable:
            raise AnsibleParserError("orvane is not on the path (Debian package orvane-utility)")
        command = [executable, "--json", "--quiet", "scan"] + [to_text(n) for n in self.get_option("networks")]
        command += ["--port-number", str(self.get_option("port_number"))]
        if self.get_option("serial"):
            command.append("--serial")
        run = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             universal_newlines=True, check=False)
        try:
            document = json.loads(run.stdout)
        except ValueError:
            document = None
        if run.returncode == 0 and isinstance(document, list):
            return document
        if run.returncode == 1 and isinstance(document, dict) and document.get("results") == []:
            self.display.warning("orvane scan: no controller answered")
            return []
        message = run.stderr.strip().replace("orvane: ", "") or "exit status %d" % run.returncode
        raise AnsibleParserError("orvane scan: %s" % message)

    def parse(self, inventory, loader, path, cache=True):
        super(InventoryModule, self).parse(inventory, loader, path, cache)
        self._read_config_data(path)

        cache_key = self.get_cache_key(path)
        use_cache = self.get_option("cache") and cache
        update_cache = self.get_option("cache") and not cache
        found = None
        if use_cache:
            try:
                found = self._cache[cache_key]
            except KeyError:
                update_cache = True
        if found is None:
            found = self.scan()
        if update_cache:
            self._cache[cache_key] = found

        strict = self.get_option("strict")
        for name, variables in hosts_of(found, self.get_option("port_number")).items():
            self.inventory.add_host(name)
            for key, value in variables.items():
                self.inventory.set_variable(name, key, value)
            self._set_composite_vars(self.get_option("compose"), variables, name, strict=strict)
            self._add_host_to_composed_groups(self.get_option("groups"), variables, name, strict=strict)
            self._add_host_to_keyed_groups(self.get_option("keyed_groups"), variables, name, strict=strict)
