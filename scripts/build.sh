#!/usr/bin/env bash
# Configures and builds one build tree.
#   scripts/build.sh [release|test]   (default: release)
# "test" builds with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

kind=${1:-release}
case "$kind" in
  release) dir=build/release; sanitize=OFF; type=RelWithDebInfo ;;
  test) dir=build/test; sanitize=ON; type=Debug ;;
  *) echo "usage: $0 [release|test]" >&2; exit 2 ;;
esac

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" -DQUELMOR_SANITIZE="$sanitize" >/dev/null
cmake --build "$dir" -j "$(nproc)"
