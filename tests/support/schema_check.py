"""Checks schema documents with an independent draft-07 validator.

Usage: schema_check.py DIR. DIR holds the schema documents (*.json) and
"cases.txt", one case a line: a schema file name, a tab, one JSON instance.
Prints "schema NAME ok" or "schema NAME bad: ..." for every document, then
"case N valid" or "case N invalid: ..." for every case.
"""
import json
import pathlib
import sys

from jsonschema import Draft7Validator
from jsonschema.exceptions import SchemaError

folder = pathlib.Path(sys.argv[1])
schemas = {}
for path in sorted(folder.glob("*.json")):
    document = json.loads(path.read_text(encoding="utf-8"))
    try:
        Draft7Validator.check_schema(document)
    except SchemaError as error:
        print(f"schema {path.name} bad: {error.message}")
        continue
    schemas[path.name] = Draft7Validator(document)
    print(f"schema {path.name} ok")

lines = (folder / "cases.txt").read_text(encoding="utf-8").splitlines()
for number, line in enumerate(lines):
    name, instance = line.split("\t", 1)
    errors = list(schemas[name].iter_errors(json.loads(instance)))
    if errors:
        print(f"case {number} invalid: {errors[0].message}")
    else:
        print(f"case {number} valid")
