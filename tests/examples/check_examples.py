#!/usr/bin/env python3
"""Checks offline what can be checked of the examples of running at scale
(examples/mpi): the shell scripts parse, the MPIJob manifest is a
Kubeflow MPIJob whose launcher runs tarnwick-mpi on a test with -x, and
every example starts tarnwick-mpi with -f and -x. Slurm and Kubernetes
themselves cannot run here.

    check_examples.py EXAMPLES_DIR
Exit 0 when all hold, 1 with the reasons on standard error, 77 when
PyYAML is missing (the test is then skipped).
"""
import pathlib
import subprocess
import sys


def main():
    folder = pathlib.Path(sys.argv[1])
    try:
        import yaml
    except ImportError:
        print("python3-yaml is missing: the manifest cannot be read", file=sys.stderr)
        return 77
    problems = []
    for script in ("slurm.sh", "hostfile-run.sh"):
        path = folder / script
        parsed = subprocess.run(["bash", "-n", str(path)], capture_output=True, text=True)
        if parsed.returncode != 0:
            problems.append(f"{script} does not parse: {parsed.stderr.strip()}")
        text = path.read_text()
        if "tarnwick-mpi -f" not in text or " -x" not in text:
            problems.append(f"{script} does not run tarnwick-mpi -f FILE -x")
    manifest = yaml.safe_load((folder / "mpijob.yaml").read_text())
    if manifest.get("apiVersion") != "kubeflow.org/v2beta1" or manifest.get("kind") != "MPIJob":
        problems.append("mpijob.yaml is not a kubeflow.org/v2beta1 MPIJob")
    replicas = manifest.get("spec", {}).get("mpiReplicaSpecs", {})
    if set(replicas) != {"Launcher", "Worker"}:
        problems.append(f"mpijob.yaml has replicas {sorted(replicas)}")
    else:
        command = replicas["Launcher"]["template"]["spec"]["containers"][0]["command"]
        if command[0] != "mpirun" or "tarnwick-mpi" not in command or "-x" not in command or "-f" not in command:
            problems.append(f"the launcher does not run tarnwick-mpi -f FILE -x: {command}")
    hosts = [line.split()[0] for line in (folder / "hostfile").read_text().splitlines()
             if line.strip() and not line.startswith("#")]
    if not hosts:
        problems.append("the hostfile names no host")
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
