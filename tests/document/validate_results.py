#!/usr/bin/env python3
"""Checks a results export against docs/results.schema.json.

Usage: validate_results.py SCHEMA INSTANCE
Exit 0: valid. Exit 1: invalid (the errors on stderr). Exit 77: the
jsonschema module (Debian: python3-jsonschema) is missing, so nothing
could be checked.
"""
import json
import sys

try:
    from jsonschema import Draft202012Validator
except ImportError as error:
    print(f"jsonschema with draft 2020-12 support is not installed: {error}", file=sys.stderr)
    sys.exit(77)

with open(sys.argv[1], encoding="utf-8") as f:
    schema = json.load(f)
Draft202012Validator.check_schema(schema)
with open(sys.argv[2], encoding="utf-8") as f:
    # Strict: a duplicate key or a NaN would be a writer's error.
    def no_duplicates(pairs):
        keys = [k for k, _ in pairs]
        if len(keys) != len(set(keys)):
            raise ValueError(f"duplicate key in {keys}")
        return dict(pairs)

    def no_constant(name):
        raise ValueError(f"not JSON: {name}")

    instance = json.load(f, object_pairs_hook=no_duplicates, parse_constant=no_constant)
errors = sorted(Draft202012Validator(schema).iter_errors(instance), key=lambda e: list(e.path))
for error in errors:
    print(f"{list(error.path)}: {error.message}", file=sys.stderr)
sys.exit(1 if errors else 0)
