"""Builds the extension against the library's C interface.

build_ext runs CMake on the repository this folder belongs to, builds only
the static C library (libfolvex.a) there, and links it into the extension,
which includes nothing of the library but include/folvex/. Offline: the
build needs CMake, a C++ compiler, python3-dev and pybind11.

FOLVEX_SANITIZE=1 in the environment builds both, library and extension,
with AddressSanitizer and UBSan instead (in build folders of their own), for
the test command's sanitizer run; such a module loads only with the
sanitizer runtime preloaded.
"""
import os
import re
import shutil
import subprocess
import sys
from pathlib import Path

import pybind11
from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext

HERE = Path(__file__).resolve().parent
REPO = HERE.parent
SANITIZE = os.environ.get("FOLVEX_SANITIZE") == "1"
SANITIZER_FLAGS = ["-fsanitize=address,undefined", "-fno-sanitize-recover=all", "-fno-omit-frame-pointer"]


def project_version():
    text = (REPO / "CMakeLists.txt").read_text(encoding="utf-8")
    match = re.search(r"project\(folvex\s+VERSION\s+([0-9]+\.[0-9]+\.[0-9]+)", text)
    if not match:
        sys.exit(f"setup.py: no project(folvex VERSION ...) in {REPO / 'CMakeLists.txt'}")
    return match.group(1)


class CMakeBuildExt(build_ext):
    def finalize_options(self):
        super().finalize_options()
        if SANITIZE:
            self.build_temp += "-sanitize"
        # The module in the build folder may be the other kind (sanitized or
        # not): always link it anew rather than trust its date.
        self.force = True

    def build_extension(self, ext):
        build = Path(self.build_temp).resolve() / "folvex-cmake"
        configure = ["cmake", "-S", str(REPO), "-B", str(build), "-DCMAKE_BUILD_TYPE=RelWithDebInfo",
                     "-DFOLVEX_BUILD_TESTS=OFF", "-DFOLVEX_BUILD_ARM_COUNT=OFF",
                     f"-DFOLVEX_SANITIZE={'ON' if SANITIZE else 'OFF'}"]
        if not (build / "CMakeCache.txt").exists() and shutil.which("ninja"):
            configure += ["-G", "Ninja"]
        subprocess.run(configure, check=True, stdout=subprocess.DEVNULL)
        jobs = os.environ.get("CMAKE_BUILD_PARALLEL_LEVEL") or str(os.cpu_count() or 1)
        subprocess.run(["cmake", "--build", str(build), "--target", "folvex_archive", "-j", jobs], check=True)
        ext.extra_objects = [str(build / "libfolvex.a")]
        ext.depends = ext.extra_objects
        super().build_extension(ext)


native = Extension(
    "folvex._native",
    sources=["src/folvex/_native.cc"],
    include_dirs=[str(REPO / "include"), pybind11.get_include()],
    language="c++",
    extra_compile_args=["-std=c++17", "-O2", "-fvisibility=hidden", "-Wall", "-Wextra", "-Werror",
                        "-fstack-protector-strong"],
    # Like the library's other shared objects: the C++ runtime inside and
    # hidden, full RELRO, no executable stack. The unwinder stays in the
    # system's libgcc_s: the static one needs glibc 2.34 and 2.35 symbols,
    # and the module must load on glibc 2.17 (tests/library/check_glibc.sh).
    extra_link_args=["-static-libstdc++", "-Wl,--exclude-libs,ALL", "-Wl,-z,relro",
                     "-Wl,-z,now", "-Wl,-z,noexecstack", "-Wl,--gc-sections",
                     f"-Wl,--version-script={HERE / 'src/folvex/_native.map'}"],
)

if SANITIZE:
    native.extra_compile_args += SANITIZER_FLAGS
    native.extra_link_args = SANITIZER_FLAGS + [a for a in native.extra_link_args if a != "-static-libstdc++"]

setup(version=project_version(), ext_modules=[native], cmdclass={"build_ext": CMakeBuildExt})
