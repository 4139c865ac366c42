#!/bin/bash
# An example: plain hosts reached by ssh, listed in ./hostfile, 12 ranks.
# tarnwick-mpi must be installed at the same path on every host (the
# package's tarnwick-mpi, or `cmake --install build --component mpi`), and
# test.bmk readable at the same path (a shared folder, or copied). Each rank
# tests the drive of test.bmk with %h replaced by its host's name and %r by
# its rank; only the first rank writes the results.
set -euo pipefail
mpirun --hostfile hostfile -n 12 tarnwick-mpi -f "$PWD/test.bmk" -x -o "$PWD/all.json"
