"""Checks of the desktop files and of the .deb that scripts/package makes.

  check_package.py metadata SOURCE_DIR VERSION  desktop entry, metainfo, versions
  check_package.py contents DEB                 file list, conffiles, control fields
  check_package.py lintian DEB                  no lintian error
  check_package.py root DEB VERSION FTP_SERVER  the package unpacked into a
                                                temporary root, its programs run

Every folder a check makes is a temporary one, removed at its end.
"""
import os
import re
import shutil
import subprocess
import sys
import tarfile
import tempfile

APP_ID = "it.quorvel.Quorvel"
FILES = {
    "etc/quorvel/installation.ini",
    "usr/bin/quorvel",
    "usr/bin/quorvel-config",
    "usr/bin/quorvel-hash-password",
    "usr/lib/quorvel/windows/quorvel-windows.so",
    "usr/share/applications/%s.desktop" % APP_ID,
    "usr/share/doc/quorvel/changelog.gz",
    "usr/share/doc/quorvel/copyright",
    "usr/share/icons/hicolor/48x48/apps/quorvel.png",
    "usr/share/icons/hicolor/256x256/apps/quorvel.png",
    "usr/share/icons/hicolor/scalable/apps/quorvel.svg",
    "usr/share/man/man1/quorvel.1.gz",
    "usr/share/man/man1/quorvel-config.1.gz",
    "usr/share/man/man1/quorvel-hash-password.1.gz",
    "usr/share/metainfo/%s.metainfo.xml" % APP_ID,
    "usr/share/quorvel/installation.ini",
    "usr/share/quorvel/quorvel-logo.svg",
}


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


def output(args):
    r = run(args)
    if r.returncode != 0:
        fail("%s exited with %d: %s" % (args, r.returncode, r.stderr))
    return r.stdout


def check_metadata(source_dir, version):
    packaging = os.path.join(source_dir, "packaging")
    desktop = os.path.join(packaging, APP_ID + ".desktop")
    metainfo = os.path.join(packaging, APP_ID + ".metainfo.xml")
    r = run(["desktop-file-validate", desktop])
    if r.returncode != 0 or r.stdout or r.stderr:
        fail("desktop-file-validate: " + r.stdout + r.stderr)
    r = run(["appstreamcli", "validate", "--no-net", metainfo])
    if r.returncode != 0 or re.search(r"^[EWI]: ", r.stdout, re.M):  # pedantic hints (P:) allowed
        fail("appstreamcli validate: " + r.stdout + r.stderr)
    # Every text that names the version names the project's.
    with open(metainfo) as f:
        release = re.search(r'<release version="([^"]+)"', f.read()).group(1)
    with open(os.path.join(packaging, "debian", "changelog")) as f:
        changelog = re.match(r"quorvel \(([^)]+)\)", f.readline()).group(1)
    if release != version or changelog != version:
        fail("version %s, metainfo release %s, changelog %s" % (version, release, changelog))


def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")


def check_contents(deb):
    tar = subprocess.run(["dpkg-deb", "--fsys-tarfile", deb], capture_output=True, check=True).stdout
    with tempfile.TemporaryFile() as f:
        f.write(tar)
        f.seek(0)
        with tarfile.open(fileobj=f) as archive:
            members = archive.getmembers()
            files = {m.name.lstrip("./"): m for m in members if m.isfile()}
            if set(files) != FILES:
                fail("unexpected files %s, missing %s" % (sorted(set(files) - FILES), sorted(FILES - set(files))))
            for m in members:
                name = m.name.lstrip("./")
                if name and not re.match(r"(usr|etc)(/|$)", name):
                    fail("outside /usr and /etc: " + m.name)
                if m.uid != 0 or m.gid != 0:
                    fail("not owned by root: " + m.name)
            for size in (48, 256):
                data = archive.extractfile(files["usr/share/icons/hicolor/%dx%d/apps/quorvel.png" % (size, size)])
                if png_size(data.read()) != (size, size):
                    fail("the %d pixel icon has another size" % size)
            for name in ("usr/bin/quorvel", "usr/bin/quorvel-config", "usr/bin/quorvel-hash-password"):
                if files[name].mode & 0o755 != 0o755:
                    fail(name + " is not executable")
    if output(["dpkg-deb", "--info", deb, "conffiles"]).split() != ["/etc/quorvel/installation.ini"]:
        fail("conffiles is not /etc/quorvel/installation.ini")
    fields = {}
    for key in ("Package", "Maintainer", "Depends", "Recommends", "Description", "Section", "Priority"):
        fields[key] = output(["dpkg-deb", "--field", deb, key]).strip()
    if fields["Package"] != "quorvel" or not re.fullmatch(r".+ <[^@ ]+@[^@ ]+\.[a-z]+>", fields["Maintainer"]):
        fail("Package or Maintainer: %s" % fields)
    # Computed from the binaries: libraries no one wrote down by hand.
    for library in ("libc6 (>=", "libqt6widgets6 (>=", "libcurl4 (>=", "libsodium23 (>=", "libgumbo1 (>=",
                    "qt6-qpa-plugins", "qt6-translations-l10n"):
        if library not in fields["Depends"]:
            fail("Depends lacks %s: %s" % (library, fields["Depends"]))
    # The scheduled sending needs crontab.
    if "cron" not in fields["Recommends"].split(", "):
        fail("Recommends lacks cron: " + fields["Recommends"])
    # The windows' library is private: no maintainer script, no ldconfig call.
    scripts = [name for name in ("postinst", "postrm", "preinst", "prerm")
               if run(["dpkg-deb", "--info", deb, name]).returncode == 0]
    if scripts:
        fail("maintainer scripts: %s" % scripts)
    if len(fields["Description"].splitlines()) < 3:
        fail("no long description: " + fields["Description"])


def check_lintian(deb):
    r = run(["lintian", "--fail-on", "error", "--tag-display-limit", "0", deb])
    print(r.stdout + r.stderr)
    if r.returncode != 0 or re.search(r"^E: ", r.stdout, re.M):
        fail("lintian reports errors")
    if "maintscript-calls-ldconfig" in r.stdout:
        fail("a maintainer script calls ldconfig")


class FtpServer:
    """The tests' FTP server on 127.0.0.1, accepting one user and password."""

    def __init__(self, script, folder, password):
        self.home = os.path.join(folder, "ftp-" + password)
        self.log = self.home + ".log"
        os.makedirs(self.home)
        self.process = subprocess.Popen(
            ["/usr/bin/python3", script, "--home", self.home, "--user", "veltftpuser", "--password", password,
             "--log", self.log], stdout=subprocess.PIPE, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("READY "):
            self.process.kill()
            fail("the FTP server did not start")
        self.port = line.split()[1]

    def close(self):
        self.process.terminate()
        self.process.wait()

    def received(self):
        return os.listdir(self.home)


def check_root(deb, version, ftp_script):
    folder = tempfile.mkdtemp(prefix="quorvel-package-")
    try:
        check_unpacked(deb, version, ftp_script, folder)
    finally:
        shutil.rmtree(folder)


def check_unpacked(deb, version, ftp_script, folder):
    root = os.path.join(folder, "root")
    output(["dpkg-deb", "-x", deb, root])
    home = os.path.join(folder, "home")
    os.makedirs(home)
    env = {"PATH": "/usr/bin:/bin", "HOME": home, "TMPDIR": folder, "LANG": "C.UTF-8"}  # no display, no override
    program = os.path.join(root, "usr/bin/quorvel")
    config = os.path.join(root, "usr/bin/quorvel-config")

    def tool(*args):
        r = run([config] + list(args), env=env)
        if r.returncode != 0:
            fail("quorvel-config %s: %s" % (args, r.stderr))
        return r.stdout

    if tool("--version") != "quorvel-config %s\n" % version:
        fail("quorvel-config --version")
    hashing = run([os.path.join(root, "usr/bin/quorvel-hash-password"), "--version"], env=env)
    if hashing.stdout != "quorvel-hash-password %s\n" % version:
        fail("quorvel-hash-password --version")

    # Which installation settings does the unpacked terminal read? Each copy
    # names the local FTP server and its own password; the server takes one.
    # (The source tree's copy names the maker's server.)
    etc = os.path.join(root, "etc/quorvel/installation.ini")
    share = os.path.join(root, "usr/share/quorvel/installation.ini")
    for path, password in ((etc, "from-etc"), (share, "from-share")):
        with open(path) as f:
            text = f.read()
        text = re.sub(r"(?m)^FtpHost=.*$", "FtpHost=127.0.0.1", text)
        text = re.sub(r"(?m)^FtpPassword=.*$", "FtpPassword=" + password, text)
        with open(path, "w") as f:
            f.write(text)

    # A serial number per round: the name sent carries it and the second, so
    # two rounds within one second do not share a backup name.
    for password, serial, remove in (("from-etc", "T01", etc), ("from-share", "T02", share)):
        server = FtpServer(ftp_script, folder, password)
        try:
            tool("set", "Generale", "Seriale", serial)
            tool("set", "FTP", "Port", server.port)
            if tool("get", "FTP", "Port") != server.port + "\n":
                fail("quorvel-config get FTP Port")
            with open(os.path.join(home, ".local/share/Quorvel/transactions.txt"), "w") as f:
                f.write("20261214,080000,E,%s\n" % serial)
            r = run([program], env=env, timeout=120)
            if r.returncode != 0 or len(server.received()) != 1:
                fail("the terminal did not send with the password %s: %s" % (password, r.stderr))
        finally:
            server.close()
        os.remove(remove)

    r = run([program], env=env, timeout=120)
    expected = "No installation settings found (%s, %s)" % (etc, share)
    if r.returncode != 1 or expected not in r.stderr:
        fail("without the root's files: %d %s" % (r.returncode, r.stderr))


def main():
    command, args = sys.argv[1], sys.argv[2:]
    {"metadata": check_metadata, "contents": check_contents, "lintian": check_lintian, "root": check_root}[command](*args)
    print("ok")


if __name__ == "__main__":
    main()
