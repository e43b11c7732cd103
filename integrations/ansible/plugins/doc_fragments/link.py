# Copyright (c) 2026 The ORVANE utility authors. MIT License.
from __future__ import annotations


class ModuleDocFragment:
    DOCUMENTATION = r"""
options:
  host:
    description:
      - The controller's network address, C(HOST) or C(HOST:PORT) (port 65535 without one),
        as seen from the managed host.
      - Mutually exclusive with I(port).
    type: str
  port:
    description:
      - The serial port of the managed host that the controller is on, a device such as
        C(/dev/ttyUSB0) or a port number as C(orvane ports) shows it.
      - Mutually exclusive with I(host).
    type: str
  executable:
    description:
      - The C(orvane) program to run. By default it is looked up on the managed host's path.
    type: path
notes:
  - The modules run C(orvane) on the managed host, which must reach the controller; the
    controller itself runs no Python. Use I(host) with C(delegate_to) a machine on the
    room's network, or I(port) on the machine the controller is plugged into.
  - Failures carry C(orvane)'s message in C(msg) and its exit status in C(rc)
    (1 no answer or failed, 2 usage, 3 bad file, 4 written but the read-back did not match).
"""
