#!/usr/bin/env python3
"""orvane's --json output and its configuration files against the schemas in schemas/:
the real tool against the real simulator on loopback UDP.
    check_json_schemas.py ORVANE ORVANE_SIM SCHEMA_DIR"""
import json
import os
import subprocess
import sys
import tempfile
import time

import jsonschema

orvane, sim, schemas = sys.argv[1:4]


def schema(name):
    with open(os.path.join(schemas, name), encoding="utf-8") as f:
        document = json.load(f)
    jsonschema.Draft202012Validator.check_schema(document)
    return document


def check(name, instance, what):
    try:
        jsonschema.validate(instance, schema(name), cls=jsonschema.Draft202012Validator)
    except jsonschema.ValidationError as error:
        sys.exit("%s does not match %s: %s" % (what, name, error.message))
    print("ok  %-28s %s" % (name, what))


with tempfile.TemporaryDirectory() as home:
    env = dict(os.environ, ORVANE_SERIAL_PORTS="", XDG_DATA_HOME=home + "/data", XDG_CONFIG_HOME=home + "/config")
    with open(home + "/sim.out", "w") as out:
        simulator = subprocess.Popen([sim, "--udp", "127.0.0.1:0"], stdout=out, stderr=subprocess.DEVNULL)
    try:
        deadline = time.monotonic() + 30
        address = ""
        while not address:
            with open(home + "/sim.out", encoding="utf-8") as f:
                address = f.readline().strip()  # HOST:PORT once it listens
            if not address:
                if time.monotonic() > deadline or simulator.poll() is not None:
                    sys.exit("the simulator did not start")
                time.sleep(0.05)

        def run(*args, status=0):
            done = subprocess.run([orvane, "--json", "-H", address, *args], env=env, capture_output=True, text=True,
                                  timeout=60, check=False)
            if done.returncode != status:
                sys.exit("orvane %s: exit %d, not %d: %s" % (" ".join(args), done.returncode, status, done.stderr))
            return json.loads(done.stdout)

        backup = home + "/room.json"
        check("backup.schema.json", run("backup", backup), "backup")
        with open(backup, encoding="utf-8") as f:
            check("configuration.schema.json", json.load(f), "a backup file")
        check("configuration.schema.json", run("read"), "read")
        check("info.schema.json", run("info"), "info")
        check("report.schema.json", run("report", home + "/room.html"), "report")
        check("get.schema.json", run("get", "rs232.baud", "basic.beep", "projector.name"), "get")
        check("set.schema.json", run("set", "basic.beep=false", "rs232.baud=19200"), "set")
        check("restore.schema.json", run("restore", "--dry-run", backup), "restore --dry-run")
        check("diff.schema.json", run("diff", backup), "diff")
        check("restore.schema.json", run("restore", backup), "restore")
        check("run.schema.json", run("run", "power-on"), "run")
        check("projector.schema.json", run("projector", "export", home + "/projector.ini"), "projector export")
        check("ports.schema.json", run("ports"), "ports")
        check("scan.schema.json", run("scan", address.split(":")[0] + "/32", "--port-number", address.split(":")[1]),
              "scan")
        check("factory-reset.schema.json", run("factory-reset", "--yes"), "factory-reset")
        check("error.schema.json", run("get", "basic.bep", status=2), "a usage error")
    finally:
        simulator.terminate()
        simulator.wait()
