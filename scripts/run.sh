#!/usr/bin/env bash
# Sets everything up, builds Lustra and starts it.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

install_packages
build_lustra
exec "$BUILD_DIR/lustra" "$@"
