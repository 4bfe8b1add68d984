#!/usr/bin/env bash
# Runs every command of the ```sh blocks of README.md and docs/*.md as written, from the
# repository root, after tools/demo.sh; follows their links; fails with the file:line of what
# failed. tools/check_docs.py says how blocks that cannot run here are marked.
#   bash tools/check-docs.sh [--list] [--only FILE[:LINE]] [--timeout SECONDS]
set -euo pipefail
exec python3 "$(dirname "$0")/check_docs.py" "$@"
