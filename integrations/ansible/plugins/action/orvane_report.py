# -*- coding: utf-8 -*-
# Copyright (c) 2026 The ORVANE utility authors
# MIT License (see LICENSE or https://opensource.org/licenses/MIT)
# SPDX-License-Identifier: MIT
from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

from ansible_collections.tarmel.orvane.plugins.plugin_utils.link_defaults import LinkDefaultsAction


class ActionModule(LinkDefaultsAction):
    pass
