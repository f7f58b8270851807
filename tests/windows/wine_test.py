#!/usr/bin/env python3
"""End-to-end tests of the Windows build of fsm-explain, run under wine.

Every case runs fsm-explain.exe under wine in a fresh directory and checks
output.txt, standard output, standard error and the exit code byte for byte:
either against the Linux build run on the same input (the two must agree,
except for the executable's name and the code offset, which depend on the
build), or against what Windows itself makes the run meet: another program
holding input.txt open for writing, output.txt that is input.txt under
another name, a read-only output.txt, and an executable whose name needs the
OEM code page on the console. One case looks the code offset of a failure up
with addr2line, as the README says, and checks the routine it names.

    wine_test.py --windows-build build-windows --linux-program build/fsm-explain

The wine prefix lives in the Windows build directory (wine-prefix/); its first
start takes a while and is made once, up front. The helper that holds a file
open is built with the cross compiler recorded in that build directory.
Prints one line per case (a skipped case as TAP writes one, "ok   NAME # SKIP
reason") and a closing "N passed, N failed, N skipped" line; exits with 1
when any case failed.
"""

import argparse
import os
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import traceback

HERE = pathlib.Path(__file__).resolve().parent
SOURCE = HERE.parent.parent
WINE = pathlib.Path("/usr/lib/wine/wine64")
WINESERVER = pathlib.Path("/usr/lib/wine/wineserver")
RUN_TIMEOUT = 120  # seconds for one run of a program under wine
BOOT_TIMEOUT = 300  # seconds for the first start of a new prefix

REPORT = re.compile(rb"\AException (\w+) in module (.+) at ([0-9A-F]{8})\.\r\n(.*)\r\n\r\n\Z", re.S)


class Skip(Exception):
    """A case that cannot run on this machine; the message says why."""


class Run:
    """What one run of a program left behind."""

    def __init__(self, exit_code, stdout, stderr, output):
        self.exit_code = exit_code
        self.stdout = stdout
        self.stderr = stderr
        self.output = output  # bytes of output.txt, or None when there is none

    def __repr__(self):
        return "exit %r, stdout %r, stderr %r, output.txt %s" % (
            self.exit_code,
            self.stdout,
            self.stderr,
            "absent" if self.output is None else "%d bytes" % len(self.output),
        )


class Wine:
    """Runs Windows programs in a private prefix.

    As root every file is writable whatever its mode, so a read-only file
    could not be tested; every wine process (and so the wineserver, which is
    the one that opens files) then runs without the capability that
    overrides file permissions.
    """

    def __init__(self, prefix, locale_dir):
        self.prefix = prefix
        self.locale_dir = locale_dir
        self.launcher = []
        self.permissions_hold = os.geteuid() != 0
        if os.geteuid() == 0 and shutil.which("setpriv"):
            caps = "-dac_override,-dac_read_search"
            launcher = ["setpriv", "--inh-caps=" + caps, "--bounding-set=" + caps, "--"]
            # Dropping a capability needs one of its own, which a container may lack.
            if subprocess.run(launcher + ["true"], capture_output=True).returncode == 0:
                self.launcher = launcher
                self.permissions_hold = True

    def environment(self, lang="C.UTF-8"):
        env = {k: v for k, v in os.environ.items() if not k.startswith("LC_") and k not in ("LANGUAGE", "DISPLAY")}
        env.update(
            WINEPREFIX=str(self.prefix),
            WINEDEBUG="-all",
            WINEDLLOVERRIDES="mscoree=;mshtml=",  # no Mono or Gecko installer at the first start
            LANG=lang,
        )
        if self.locale_dir:
            env["LOCPATH"] = str(self.locale_dir)
        return env

    def command(self, program, *args):
        return self.launcher + [str(WINE), str(program), *map(str, args)]

    def stop_server(self):
        subprocess.run(
            [str(WINESERVER), "-k"],
            env=self.environment(),
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
            timeout=60,
        )

    def boot(self):
        self.prefix.mkdir(parents=True, exist_ok=True)
        # A server left from an earlier run may hold every permission.
        self.stop_server()
        result = subprocess.run(
            self.command("wineboot", "-i"),
            env=self.environment(),
            stdin=subprocess.DEVNULL,
            capture_output=True,
            timeout=BOOT_TIMEOUT,
        )
        if result.returncode != 0:
            raise RuntimeError("wineboot -i failed: %r" % result.stderr[-2000:])
        print("wine prefix %s ready" % self.prefix, flush=True)

    def start(self, program, *args, cwd, lang="C.UTF-8"):
        return subprocess.Popen(
            self.command(program, *args),
            cwd=cwd,
            env=self.environment(lang),
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
        )


def read_output(directory):
    path = directory / "output.txt"
    return path.read_bytes() if path.is_file() else None


def finish(process, directory):
    try:
        stdout, stderr = process.communicate(timeout=RUN_TIMEOUT)
    except subprocess.TimeoutExpired:
        process.kill()
        process.communicate()
        raise AssertionError("no end after %d s" % RUN_TIMEOUT)
    return Run(process.returncode, stdout, stderr, read_output(directory))


def run_linux(program, directory):
    process = subprocess.Popen(
        [str(program)], cwd=directory, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE
    )
    return finish(process, directory)


def check(condition, what, *details):
    if not condition:
        raise AssertionError(what + "".join("\n    " + str(d) for d in details))


def image_base(exe):
    """The preferred base address in the PE optional header of a 64-bit image."""
    data = exe.read_bytes()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    check(struct.unpack_from("<H", data, pe + 24)[0] == 0x20B, "%s is not a 64-bit PE image" % exe)
    return struct.unpack_from("<Q", data, pe + 24 + 24)[0]


def code_sections(exe):
    """The (start, end) offsets from the image base of the image's code sections."""
    data = exe.read_bytes()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    check(data[pe : pe + 4] == b"PE\0\0", "%s is not a PE image" % exe)
    sections, optional_size = struct.unpack_from("<H12xH", data, pe + 6)
    table = pe + 24 + optional_size
    ranges = []
    for i in range(sections):
        size, address = struct.unpack_from("<II", data, table + 40 * i + 8)
        flags = struct.unpack_from("<I", data, table + 40 * i + 36)[0]
        if flags & 0x20000000:  # IMAGE_SCN_MEM_EXECUTE
            ranges.append((address, address + size))
    return ranges


class Suite:
    def __init__(self, args):
        build = pathlib.Path(args.windows_build).resolve()
        self.exe = build / "fsm-explain.exe"
        self.linux = pathlib.Path(args.linux_program).resolve()
        self.work = build / "wine-tests"
        self.code = code_sections(self.exe)
        self.results = {"passed": 0, "failed": 0, "skipped": 0}
        self.russian_locale = None  # the LOCPATH that has ru_RU.UTF-8, "" for the system's
        self.work.mkdir(parents=True, exist_ok=True)
        self.wine = Wine(build / "wine-prefix", None)
        self.cxx, self.link_flags = self.cross_compiler(build)

    # -- setting up -------------------------------------------------------

    @staticmethod
    def cross_compiler(build):
        """The C++ compiler and the link flags that the Windows build was made with."""
        cache = (build / "CMakeCache.txt").read_text(errors="replace")
        flags = re.search(r"^CMAKE_EXE_LINKER_FLAGS:[A-Z]+=(.*)$", cache, re.M)
        # The toolchain file's compiler is recorded with the compiler's checks.
        cxx = "x86_64-w64-mingw32-g++-posix"
        for recorded in sorted(build.glob("CMakeFiles/*/CMakeCXXCompiler.cmake")):
            found = re.search(r'^set\(CMAKE_CXX_COMPILER "([^"]+)"\)', recorded.read_text(errors="replace"), re.M)
            if found:
                cxx = found.group(1)
        return cxx, flags.group(1).split() if flags else []

    def build_helper(self):
        helper = self.work / "hold_open.exe"
        subprocess.run(
            [self.cxx, "-std=c++20", "-O2", "-Wall", "-Wextra", "-Wpedantic", "-Werror", str(HERE / "hold_open.cc"),
             "-o", str(helper), *self.link_flags],
            check=True,
        )
        return helper

    def find_russian_locale(self):
        """Where glibc finds ru_RU.UTF-8: the system, or a copy compiled here."""
        listed = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
        if any(name.lower().replace("-", "") in ("ru_ru.utf8",) for name in listed):
            return ""
        if not shutil.which("localedef"):
            return None
        compiled = self.work / "locale"
        compiled.mkdir(exist_ok=True)
        made = subprocess.run(
            ["localedef", "-i", "ru_RU", "-f", "UTF-8", str(compiled / "ru_RU.UTF-8")], capture_output=True
        )
        # localedef warns with exit code 1 and still writes the locale.
        if made.returncode > 1 or not (compiled / "ru_RU.UTF-8" / "LC_CTYPE").exists():
            return None
        return str(compiled)

    # -- running ----------------------------------------------------------

    def case_dir(self, name):
        return pathlib.Path(tempfile.mkdtemp(prefix=name + "-", dir=self.work))

    def run_windows(self, directory, program=None, lang="C.UTF-8"):
        return finish(self.wine.start(program or self.exe, cwd=directory, lang=lang), directory)

    def check_failure(self, run, class_name, message, module=b"fsm-explain.exe", output=None):
        """run failed with this report and left output.txt as given."""
        check(run.exit_code == 1, "exit code 1 expected", run)
        check(run.stdout == b"", "nothing on standard output expected", run)
        found = REPORT.match(run.stderr)
        check(found is not None, "a failure report expected on standard error", run)
        expected = b"Exception %s in module %s at %s.\r\n%s.\r\n\r\n" % (class_name, module, found.group(3), message)
        check(run.stderr == expected, "failure report differs", "expected %r" % expected, "actual   %r" % run.stderr)
        self.check_offset(found.group(3))
        check(run.output == output, "output.txt afterwards: %r expected, %r found" % (output, run.output))

    def check_offset(self, hex_offset):
        offset = int(hex_offset, 16)
        check(
            any(start <= offset < end for start, end in self.code),
            "code offset %s lies outside the code of %s %r" % (hex_offset.decode(), self.exe.name, self.code),
        )

    def case(self, name, body):
        try:
            body()
        except Skip as skip:
            self.results["skipped"] += 1
            print("ok   %s # SKIP %s" % (name, skip), flush=True)
        except Exception as failure:  # noqa: BLE001 - every fault of a case is that case's failure
            self.results["failed"] += 1
            detail = str(failure) if isinstance(failure, AssertionError) else traceback.format_exc()
            print("FAIL %s: %s" % (name, detail), flush=True)
        else:
            self.results["passed"] += 1
            print("ok   %s" % name, flush=True)

    # -- the cases ----------------------------------------------------------

    def same_as_linux(self, prepare, reference=None):
        """Runs both builds on what prepare(directory) lays out and compares them."""

        def body():
            linux_dir, windows_dir = self.case_dir("linux"), self.case_dir("windows")
            prepare(linux_dir)
            prepare(windows_dir)
            linux = run_linux(self.linux, linux_dir)
            windows = self.run_windows(windows_dir)
            both = ("linux   %r" % linux, "windows %r" % windows)
            check(windows.exit_code == linux.exit_code, "exit codes differ", *both)
            check(windows.stdout == b"" and linux.stdout == b"", "standard output must stay empty", linux, windows)
            check(windows.output == linux.output, "output.txt differs", *both)
            if reference is not None:
                check(windows.output == reference.read_bytes(), "output.txt differs from %s" % reference)
            if linux.stderr == b"":
                check(windows.stderr == b"", "standard error must stay empty", windows)
                return
            on_linux = REPORT.match(linux.stderr)
            on_windows = REPORT.match(windows.stderr)
            check(on_linux is not None, "the Linux build's report has the wrong form", linux)
            check(on_windows is not None, "the Windows build's report has the wrong form", windows)
            check(on_linux.group(2) == b"fsm-explain", "Linux module name", linux)
            check(on_windows.group(2) == b"fsm-explain.exe", "Windows module name", windows)
            check(
                (on_windows.group(1), on_windows.group(4)) == (on_linux.group(1), on_linux.group(4)),
                "failure class or message differs",
                "linux   %r" % linux.stderr,
                "windows %r" % windows.stderr,
            )
            self.check_offset(on_windows.group(3))

        return body

    @staticmethod
    def with_input(data, earlier_output=None):
        def prepare(directory):
            (directory / "input.txt").write_bytes(data)
            if earlier_output is not None:
                (directory / "output.txt").write_bytes(earlier_output)

        return prepare

    @staticmethod
    def without_input(directory):
        (directory / "output.txt").write_bytes(b"from an earlier run\r\n")

    @staticmethod
    def directory_as_input(directory):
        (directory / "input.txt").mkdir()

    def held_for_writing(self):
        """Another program holds input.txt open for writing: a sharing violation, output.txt untouched."""
        directory = self.case_dir("held")
        (directory / "input.txt").write_bytes(b"abab\r\nab\r\n")
        holder = self.wine.start(self.helper, "input.txt", "ready", "release", cwd=directory)
        try:
            deadline = time.monotonic() + RUN_TIMEOUT
            while not (directory / "ready").exists():
                if holder.poll() is not None:
                    raise AssertionError("the helper ended early: %r" % (holder.communicate(),))
                check(time.monotonic() < deadline, "the helper never opened input.txt")
                time.sleep(0.05)
            # No output.txt before: none is made.
            self.check_failure(self.run_windows(directory), b"EInOutError", b"I/O error 32")
            # One from an earlier run keeps its bytes.
            earlier = b"from an earlier run\r\n"
            (directory / "output.txt").write_bytes(earlier)
            self.check_failure(self.run_windows(directory), b"EInOutError", b"I/O error 32", output=earlier)
        finally:
            (directory / "release").write_bytes(b"")
            holder_result = finish(holder, directory)
        check(holder_result.exit_code == 0, "the helper failed", holder_result)
        # Once the other program has let go, the same input runs through.
        (directory / "output.txt").unlink()
        run = self.run_windows(directory)
        check(run.exit_code == 0 and run.stderr == b"" and run.output, "the run after release failed", run)

    def output_is_input(self, link):
        """output.txt is input.txt under another name: refused as a sharing violation, input.txt unchanged."""
        directory = self.case_dir("output-is-input")
        data = b"abab\r\nab\r\n"
        (directory / "input.txt").write_bytes(data)
        link(directory / "input.txt", directory / "output.txt")
        self.check_failure(self.run_windows(directory), b"EInOutError", b"I/O error 32", output=data)
        check((directory / "input.txt").read_bytes() == data, "input.txt changed")

    def offset_lookup(self, data, routine):
        """The README's lookup of a failure's code offset names the routine whose check failed."""
        addr2line = re.sub(r"g\+\+(-posix)?$", "addr2line", self.cxx)
        if not shutil.which(addr2line):
            raise Skip("%s is not installed" % addr2line)
        base = 0x140000000  # the preferred base the README gives
        check(image_base(self.exe) == base, "the image's preferred base is %#x, not %#x" % (image_base(self.exe), base))
        directory = self.case_dir("offset")
        (directory / "input.txt").write_bytes(data)
        run = self.run_windows(directory)
        found = REPORT.match(run.stderr)
        check(found is not None, "a failure report expected", run)
        address = "0x%x" % (base + int(found.group(3), 16))
        recipe = [addr2line, "-f", "-i", "-e", str(self.exe), address]
        answer = subprocess.run(recipe, capture_output=True, text=True, check=True).stdout.splitlines()
        # Name and place alternate, innermost inlined scope first; the last name is the routine.
        names = answer[0::2]
        check(names and routine in names[-1], "%s names %r, not %s" % (" ".join(recipe), answer, routine))

    def read_only_output(self):
        if not self.wine.permissions_hold:
            raise Skip("running as root, and setpriv cannot drop the permission override: "
                       "a read-only file is writable all the same")
        directory = self.case_dir("read-only")
        (directory / "input.txt").write_bytes(b"abab\r\nab\r\n")
        earlier = b"kept\r\n"
        target = directory / "output.txt"
        target.write_bytes(earlier)
        target.chmod(0o444)  # wine shows a file without write permission as read-only
        self.check_failure(self.run_windows(directory), b"EInOutError", b"File access denied", output=earlier)

    def renamed(self, name, lang, oem, ansi):
        """The executable copied as name reports that name in the OEM code page."""
        expected = name.encode(oem)
        check(expected != name.encode(ansi), "the case needs a name that differs between the two code pages")
        directory = self.case_dir("renamed")
        program = directory / name
        shutil.copyfile(self.exe, program)
        run = self.run_windows(directory, program=program, lang=lang)
        self.check_failure(run, b"EInOutError", b"File not found", module=expected)

    def cyrillic_name(self):
        if self.russian_locale is None:
            raise Skip("the locale ru_RU.UTF-8 is not installed and cannot be compiled here "
                       "(no localedef, or no locale sources in /usr/share/i18n)")
        saved = self.wine.locale_dir
        self.wine.locale_dir = self.russian_locale or None
        try:
            self.renamed("программа.exe", "ru_RU.UTF-8", "cp866", "cp1251")
        finally:
            self.wine.locale_dir = saved

    def standalone(self):
        """The .exe imports nothing but Windows' own DLLs."""
        objdump = re.sub(r"g\+\+(-posix)?$", "objdump", self.cxx)
        if not shutil.which(objdump):
            raise Skip("%s is not installed" % objdump)
        dump = subprocess.run([objdump, "-p", str(self.exe)], capture_output=True, text=True, check=True).stdout
        dlls = sorted(set(name.lower() for name in re.findall(r"DLL Name: (\S+)", dump)))
        system = {"kernel32.dll", "user32.dll", "msvcrt.dll", "advapi32.dll", "ntdll.dll"}
        check(dlls and set(dlls) <= system, "DLLs beyond the system's own: %r" % dlls)

    def run_all(self):
        self.wine.boot()
        self.helper = self.build_helper()
        self.russian_locale = self.find_russian_locale()
        abab = SOURCE / "examples" / "abab"
        ananas = SOURCE / "examples" / "ananas" / "input.txt"
        cases = [
            ("standalone executable", self.standalone),
            ("abab and ab", self.same_as_linux(self.with_input((abab / "input.txt").read_bytes()),
                                               abab / "expected-output.txt")),
            ("Russian text and pattern", self.same_as_linux(self.with_input(ananas.read_bytes()))),
            ("line rules: CR, CR LF and byte 26",
             self.same_as_linux(self.with_input(b"ab\rcd\r\r\nxy\x1az\r\n"))),
            ("empty input", self.same_as_linux(self.with_input(b""))),
            ("missing input.txt, earlier output.txt kept", self.same_as_linux(self.without_input)),
            ("directory as input.txt", self.same_as_linux(self.directory_as_input)),
            ("byte 0 in the pattern", self.same_as_linux(self.with_input(b"abcab\r\na\0b\r\n", b"earlier\r\n"))),
            ("byte 0 in the text", self.same_as_linux(self.with_input(b"abab\0ab\r\nab\r\n"))),
            ("pattern of 401 bytes", self.same_as_linux(self.with_input(b"aaaa\r\n" + b"a" * 401 + b"\r\n"))),
            ("pattern of 400 bytes", self.same_as_linux(self.with_input(b"a" * 450 + b"\r\n" + b"a" * 400 + b"\r\n"))),
            # Reports of many buffers, written while the run goes on (the trace in turns where
            # there are processors for them), into room reserved ahead.
            ("report of many buffers", self.same_as_linux(self.with_input(b"abcabxabcabcababcabz" * 10000 + b"\r\nabcab\r\n"))),
            ("byte 0 in the text after many buffers",
             self.same_as_linux(self.with_input(b"abcabxabcabcababcabz" * 5000 + b"\0abc\r\nabcab\r\n"))),
            ("input.txt held open for writing: I/O error 32", self.held_for_writing),
            ("output.txt a symbolic link to input.txt: I/O error 32",
             lambda: self.output_is_input(lambda target, name: name.symlink_to(target.name))),
            ("output.txt a hard link to input.txt: I/O error 32",
             lambda: self.output_is_input(lambda target, name: os.link(target, name))),
            ("read-only output.txt: File access denied", self.read_only_output),
            ("offset of a byte 0 in the pattern names MarkAlphabet",
             lambda: self.offset_lookup(b"abc\r\na\0b\r\n", "MarkAlphabet")),
            ("offset of a byte 0 in the text names ScanText",
             lambda: self.offset_lookup(b"a\0b\r\nab\r\n", "ScanText")),
            ("offset of a pattern of 401 bytes names BuildTransitionTable",
             lambda: self.offset_lookup(b"abc\r\n" + b"a" * 401 + b"\r\n", "BuildTransitionTable")),
            ("name with e-acute in the OEM code page",
             lambda: self.renamed("fsm-explain-é.exe", "C.UTF-8", "cp437", "cp1252")),
            ("Cyrillic name in the OEM code page (ru_RU)", self.cyrillic_name),
        ]
        try:
            for name, body in cases:
                self.case(name, body)
        finally:
            self.wine.stop_server()
        r = self.results
        print("wine: %d passed, %d failed, %d skipped" % (r["passed"], r["failed"], r["skipped"]), flush=True)
        return 1 if r["failed"] else 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--windows-build", required=True, help="build directory of the windows preset")
    parser.add_argument("--linux-program", required=True, help="the Linux build's fsm-explain")
    args = parser.parse_args()
    suite = Suite(args)
    try:
        return suite.run_all()
    finally:
        shutil.rmtree(suite.work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
