#!/bin/sh
# The install the package is made from puts the bash completion where bash-completion
# loads it from, and it is valid bash.
#   package_installs_completion.sh BUILD_DIR SCRATCH_DIR
set -eu
rm -rf "$2"
cmake --install "$1" --prefix "$2" >/dev/null
bash -n "$2/share/bash-completion/completions/orvane"
