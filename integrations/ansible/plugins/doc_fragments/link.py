# -*- coding: utf-8 -*-
# Copyright (c) 2026 The ORVANE utility authors
# MIT License (see LICENSE or https://opensource.org/licenses/MIT)
# SPDX-License-Identifier: MIT
from __future__ import (absolute_import, division, print_function)
__metaclass__ = type


class ModuleDocFragment(object):
    DOCUMENTATION = r"""
options:
  host:
    description:
      - The controller's network address, C(HOST) or C(HOST:PORT) (port 65535 without one),
        as seen from the managed host.
      - Mutually exclusive with I(port).
      - Without I(host) and I(port), the inventory host's variable C(orvane_host) is used,
        else its C(orvane_port) (as the inventory plugin C(tarmel.orvane.scan) sets them).
    type: str
  port:
    description:
      - The serial port of the managed host that the controller is on, a device such as
        C(/dev/ttyUSB0) or a port number as C(orvane ports) shows it.
      - Mutually exclusive with I(host).
    type: str
notes:
  - The modules run C(orvane) on the managed host, which must reach the controller; the
    controller itself runs no Python. Use I(host) with C(delegate_to) a machine on the
    room's network, or I(port) on the machine the controller is plugged into.
"""

    TOOL = r"""
options:
  retries:
    description:
      - How many times C(orvane) asks again when a request gets no answer (its C(--retries));
        C(0) makes one attempt. Connecting counts too, so a room that does not answer
        fails after 1 + I(retries) connection requests of 3 seconds each.
    type: int
    default: 2
  timeout:
    description:
      - The most seconds each run of C(orvane) may take; it is then stopped and the task
        fails. C(0) sets no limit beyond C(orvane)'s own waits.
    type: int
    default: 0
  executable:
    description:
      - The C(orvane) program to run. By default it is looked up on the managed host's path.
    type: path
requirements:
  - The C(orvane) command-line tool on the managed host (Debian package C(orvane-utility)).
  - Python 3.6 or newer on the managed host.
notes:
  - Failures carry C(orvane)'s message in C(msg) and its exit status in C(rc)
    (1 no answer or failed, 2 usage, 3 bad file, 4 written but the read-back did not match,
    143 stopped at I(timeout)).
seealso:
  - name: The ORVANE controller utility
    description: The README of the project, with an inventory of rooms and playbooks.
    link: https://example.org/orvane-utility
"""
