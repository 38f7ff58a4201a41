#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
# Warnings in the project's own files fail the build here.
cmake --preset default -DORVANE_WARNINGS_AS_ERRORS=ON
cmake --build --preset default
ctest --preset default
