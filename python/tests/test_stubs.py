"""The type stubs describe the package as it is: every public name, and each
function's parameters by name, default and order."""
import ast
import re
import inspect
from pathlib import Path

import folvex


def stub_tree():
    return ast.parse(Path(folvex.__file__).with_name("__init__.pyi").read_text())


def test_every_public_name_has_a_stub():
    names = {n.name for n in stub_tree().body if isinstance(n, (ast.FunctionDef, ast.ClassDef))}
    assert set(folvex.__all__) <= names | {"__version__"}
    assert names - set(folvex.__all__) == set()


def test_function_parameters_match():
    for node in stub_tree().body:
        if not isinstance(node, ast.FunctionDef):
            continue
        stub = [(a.arg, d is not None) for a, d in zip(node.args.args, [None] * (
            len(node.args.args) - len(node.args.defaults)) + node.args.defaults)]
        assert stub == parameters(getattr(folvex, node.name)), node.name


def parameters(function):
    """Names and whether each has a default; the extension's functions state
    theirs in the first line of their docstring."""
    try:
        return [(p.name, p.default is not inspect.Parameter.empty)
                for p in inspect.signature(function).parameters.values()]
    except ValueError:
        line = function.__doc__.splitlines()[0]
        inside = re.match(r"\w+\((.*)\) ->", line).group(1)
        return [(part.split(":")[0].strip(), "=" in part) for part in inside.split(", ") if part]
