#!/usr/bin/env bash
# Installs what is missing, builds the organiser and starts it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default --target orvane
# The default database, used when no other database is remembered or named.
default_db="${XDG_DATA_HOME:-$HOME/.local/share}/orvane/orvane.mdb"
if [ ! -e "$default_db" ]; then
    mkdir -p "$(dirname "$default_db")"
    build/default/orvane --new-database "$default_db"
fi
exec build/default/orvane "$@"
