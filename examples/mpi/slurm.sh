#!/bin/bash
# An example: Slurm runs one tarnwick-mpi rank per task, 4 tasks on each of
# 4 nodes, every phase started together on all 16.
#   sbatch slurm.sh
# The test's drive decides where each rank's test file goes:
#   /scratch/%h        each node's local disk (%h: the host's name); the
#                      ranks of a node share its folder, each with its own file
#   /shared/run/r%r    one folder per rank on a shared file system (%r: the
#                      rank), so that the ranks' files never meet
#   /shared/run        one folder for all: every rank's file side by side
# Make the folders first where they do not exist: a rank whose target is
# missing ends the whole run, naming its rank and host.
#SBATCH --job-name=tarnwick
#SBATCH --nodes=4
#SBATCH --ntasks-per-node=4
#SBATCH --time=00:30:00
#SBATCH --output=tarnwick-%j.out
set -euo pipefail
# test.bmk's drive here: /shared/run/%h, a folder per node.
srun --ntasks-per-node=1 bash -c 'mkdir -p "/shared/run/$(hostname)"'
# Only the first rank writes the results: test.bmk gets the aggregate and
# every rank's host, all.json every rank's bytes per phase.
srun --mpi=pmix tarnwick-mpi -f "$SLURM_SUBMIT_DIR/test.bmk" -x -o "$SLURM_SUBMIT_DIR/all.json" \
    -g "/shared/run/%h/rank%r.log"
