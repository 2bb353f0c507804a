#!/usr/bin/env bash
# make, installed first where it is missing, then run with the given targets:
#
#   bash scripts/make.sh run      (and any other target of the Makefile)
#
# A fresh Debian system has no make (not even a desktop install), so that the README's first
# command cannot be a bare `make`. Everything else a target needs, the target installs itself.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v make >/dev/null || bash scripts/install-deps.sh make
exec make "$@"
