"""What both parsing edges of the lint's ninja file write: a path as the
reader knows it, and an edge's two outputs, its findings (OUT) and the
headers its source read (OUT.d, from clang's depfile)."""
import os


def shown(root, path):
    """A path relative to the tree when it lies inside it."""
    path = os.path.realpath(path)
    return os.path.relpath(path, root) if path.startswith(root + "/") else path


def write_outputs(out, source, clang_depfile, findings):
    """clang names the object it would have made; ninja wants OUT."""
    try:
        with open(clang_depfile) as f:
            deps = f.read().split(":", 1)[1]
    except (OSError, IndexError):
        deps = f" {source}\n"
    with open(out + ".d", "w") as f:
        f.write(f"{out}:{deps}")
    with open(out, "w") as f:
        f.writelines(line + "\n" for line in sorted(set(findings)))
