#!/bin/bash
# needs: host
# after: python
# The Python package's tests with library and extension built with
# AddressSanitizer and UBSan (python.sh; both build in python/build).
FOLVEX_SANITIZE=1 exec bash "$(dirname "$0")/python.sh"
