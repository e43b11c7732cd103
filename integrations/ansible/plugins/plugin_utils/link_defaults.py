# -*- coding: utf-8 -*-
# Copyright (c) 2026 The ORVANE utility authors
# MIT License (see LICENSE or https://opensource.org/licenses/MIT)
# SPDX-License-Identifier: MIT
from __future__ import (absolute_import, division, print_function)
__metaclass__ = type

from ansible.plugins.action import ActionBase


class LinkDefaultsAction(ActionBase):
    """Runs a module of this collection; a task that names no link takes it from the
    inventory host's variables, as the tarmel.orvane.scan inventory sets them."""

    # (module option, host variable), in the order they are tried.
    LINKS = (("host", "orvane_host"), ("port", "orvane_port"))

    def run(self, tmp=None, task_vars=None):
        task_vars = task_vars or {}
        result = super(LinkDefaultsAction, self).run(tmp, task_vars)
        args = dict(self._task.args)
        if not any(args.get(option) for option, _variable in self.LINKS):
            for option, variable in self.LINKS:
                value = task_vars.get(variable)
                if value:
                    args[option] = self._templar.template(value)
                    break
        result.update(self._execute_module(module_args=args, task_vars=task_vars))
        return result
