"""The built quorvel program on its own virtual X display, seen and driven as
a person meets it.

Each session has its own HOME and XDG folders, a stand-in crontab first on
PATH, a system-log file instead of syslog, an Xvfb display with a window
manager (openbox, which draws title bars with close boxes and gives the
keyboard to the window it chooses) and a D-Bus session bus. Controls are found through the accessibility bus (AT-SPI) by
role and by the text the window shows; input goes through the X server with
xdotool, so real focus, real modal boxes and the program's own event loop
are what the scenario meets. Every wait polls with a generous bound and a
miss names what was looked for and what was on screen.
"""
import ctypes
import http.server
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

WAIT = 30.0  # seconds: a loaded 2-core machine may be slow, never this slow


class ScenarioFailure(AssertionError):
    pass


class Session:
    def __init__(self, program, config_tool, crontab_standin, scale=None):
        self.program = program
        self.config_tool = config_tool
        self.root = tempfile.mkdtemp(prefix="quorvel-scenario-")
        self.home = self._folder("home")
        self.data = self._folder("data")
        self.tmp = self._folder("tmp")
        self.bin = self._folder("bin")
        shutil.copy(crontab_standin, self.bin + "/crontab")
        os.chmod(self.bin + "/crontab", 0o700)
        # What the program hands to the desktop to open is recorded, never opened.
        self.opened = self.root + "/opened.txt"
        with open(self.bin + "/xdg-open", "w") as standin:
            standin.write("#!/bin/sh\nprintf '%%s\\n' \"$*\" >> '%s'\n" % self.opened)
        os.chmod(self.bin + "/xdg-open", 0o700)
        self.env = {
            "PATH": self.bin + ":" + os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "XDG_DATA_HOME": self.data,
            "XDG_CONFIG_HOME": self._folder("config"),
            "XDG_RUNTIME_DIR": self._folder("runtime", 0o700),
            "TMPDIR": self.tmp,
            "QUORVEL_SYSLOG_FILE": self.root + "/syslog.txt",
            "QUORVEL_INSTALLATION_FILE": self.root + "/installation.ini",
            # An English system: Qt's own texts must still be Italian.
            "LANG": "C.UTF-8",
            "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
            "QT_ACCESSIBILITY": "1",
        }
        # Qt tells the accessibility bus where controls are in its own scaled
        # pixels; the X server's are `scale` times as many.
        self.scale = scale or 1
        if scale:
            # A large display scale, as a 4K screen or an accessibility setting gives.
            self.env["QT_SCALE_FACTOR"] = str(scale)
        self.children = []
        self.process = None
        self.servers = []
        self._start_display()
        self._start_window_manager()
        self._start_bus()
        os.environ.update({k: self.env[k] for k in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR")})
        import pyatspi  # only now: it connects to the bus named in the environment
        self.atspi = pyatspi

    def _folder(self, name, mode=0o755):
        path = os.path.join(self.root, name)
        os.makedirs(path, mode=mode, exist_ok=True)
        return path

    def _start_display(self):
        read_end, write_end = os.pipe()
        # -noreset: without it the server resets when its last client leaves.
        xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset", "-screen", "0", "1024x768x24"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=open(self.root + "/xvfb.log", "wb"))
        os.close(write_end)
        self.children.append(xvfb)
        number = os.fdopen(read_end).readline().strip()
        if not number:
            raise ScenarioFailure("Xvfb did not start: " + open(self.root + "/xvfb.log").read())
        self.env["DISPLAY"] = ":" + number

    def _start_window_manager(self):
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=self._child_env(), stdout=subprocess.DEVNULL,
                              stderr=open(self.root + "/openbox.log", "wb"))
        self.children.append(wm)
        # Ready once it names itself on the root window.
        deadline = time.monotonic() + WAIT
        while b"window id" not in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], env=self._child_env(),
                                                  capture_output=True).stdout:
            if wm.poll() is not None or time.monotonic() > deadline:
                raise ScenarioFailure("openbox did not start: " + open(self.root + "/openbox.log").read())
            time.sleep(0.1)

    def _start_bus(self):
        bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=open(self.root + "/dbus.log", "wb"), env=self._child_env())
        self.children.append(bus)
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise ScenarioFailure("dbus-daemon did not start: " + open(self.root + "/dbus.log").read())
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def _child_env(self):
        # No desktop of the machine's own: Qt opens through xdg-open, the stand-in.
        env = {k: v for k, v in os.environ.items()
               if k not in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "SESSION_MANAGER", "XDG_CURRENT_DESKTOP",
                            "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID")}
        env.update(self.env)
        return env

    # --- the program -----------------------------------------------------

    def installation(self, http_host="127.0.0.1:9", ftp_host="127.0.0.1", passwords_from=None):
        """Installation settings that point at this machine only; the area
        passwords are the shipped ones."""
        passwords = ""
        if passwords_from:
            lines = open(passwords_from, encoding="utf-8").read().split("\n")
            start = lines.index("[Passwords]")
            passwords = "\n".join(lines[start:start + 3]) + "\n"
        with open(self.env["QUORVEL_INSTALLATION_FILE"], "w", encoding="utf-8") as out:
            out.write("[Defaults]\nHttpHost=%s\nFtpHost=%s\nFtpPassword=x\n%s"
                      "[About]\nCompany=Prova S.r.l.\nStreet=Via Roma 1\nTown=Bologna\nTelephone=051 1\n"
                      % (http_host, ftp_host, passwords))

    def setting(self, section, key, value):
        # The value on standard input, as the FTP password must be given.
        result = subprocess.run([self.config_tool, "set", section, key, "-"], env=self._child_env(),
                                input=value + "\n", capture_output=True, text=True)
        if result.returncode != 0:
            raise ScenarioFailure("quorvel-config set %s %s: %s" % (section, key, result.stderr))

    def stored(self, section, key):
        result = subprocess.run([self.config_tool, "get", section, key], env=self._child_env(),
                                capture_output=True, text=True)
        return result.stdout.rstrip("\n")

    def ftp_server(self, script, user="utente", password="segreta"):
        """The suite's FTP server on 127.0.0.1; answers its port."""
        home = self._folder("ftp-home")
        server = subprocess.Popen([sys.executable, script, "--home", home,
                                   "--user", user, "--password", password, "--log", self.root + "/ftp.log"],
                                  stdout=subprocess.PIPE, stderr=open(self.root + "/ftp-stderr.txt", "wb"))
        self.servers.append(server)
        ready = server.stdout.readline().decode().split()
        if len(ready) != 2 or ready[0] != "READY":
            raise ScenarioFailure("the FTP server did not start: " + open(self.root + "/ftp-stderr.txt").read())
        return int(ready[1])

    def http_server(self, replies):
        """An HTTP server on 127.0.0.1 answering each path with its reply
        (the path without the query); answers its address and the list of
        requests it received."""
        requests = []

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                requests.append(self.path)
                body = replies.get(self.path.split("?")[0], "").encode("cp1252")
                self.send_response(200 if self.path.split("?")[0] in replies else 404)
                self.send_header("Content-Type", "text/plain")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        return "http://127.0.0.1:%d" % server.server_address[1], requests

    def data_file(self, name):
        return os.path.join(self.data, "Quorvel", name)

    def start(self):
        self.stderr_path = self.root + "/stderr.txt"
        self.process = subprocess.Popen([self.program], env=self._child_env(), stdout=subprocess.DEVNULL,
                                        stderr=open(self.stderr_path, "wb"))

    def still_running(self, after):
        """The program must still run after `after`: a quit that Qt decided
        when a window closed lands within moments, so it is waited for."""
        try:
            status = self.process.wait(timeout=1.5)
        except subprocess.TimeoutExpired:
            return
        raise ScenarioFailure("the program ended (status %s) after %s; stderr: %s"
                              % (status, after, open(self.stderr_path, errors="replace").read()))

    def ended(self, after):
        try:
            return self.process.wait(timeout=WAIT)
        except subprocess.TimeoutExpired:
            raise ScenarioFailure("the program still runs after " + after + "; on screen:\n" + self.screen())

    def close(self):
        for child in [self.process] + self.servers + list(reversed(self.children)):
            if child and child.poll() is None:
                child.kill()
                child.wait()
        if os.environ.get("QUORVEL_KEEP_SCENARIO"):
            print("kept", self.root)
        else:
            shutil.rmtree(self.root, ignore_errors=True)

    # --- what is on screen -----------------------------------------------

    def app(self):
        desktop = self.atspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == self.process.pid:
                    return app
            except Exception:
                continue
        return None

    def _showing(self, node):
        try:
            return node.getState().contains(self.atspi.STATE_SHOWING)
        except Exception:
            return False

    def windows(self):
        app = self.app()
        if app is None:
            return []
        return [app.getChildAtIndex(i) for i in range(app.childCount)
                if app.getChildAtIndex(i) is not None and self._showing(app.getChildAtIndex(i))]

    def _walk(self, node, depth=0):
        yield node, depth
        try:
            count = node.childCount
        except Exception:
            return
        # Large tables list only their first rows.
        for i in range(min(count, 60)):
            child = node.getChildAtIndex(i)
            if child is not None and self._showing(child):
                yield from self._walk(child, depth + 1)

    def screen(self):
        """What a person would read: every showing window with its controls."""
        if self.process.poll() is not None:
            return "(the program has ended, status %s)" % self.process.returncode
        lines = []
        for window in self.windows():
            for node, depth in self._walk(window):
                try:
                    lines.append("  " * depth + "%s %r" % (node.getRoleName(), node.name))
                except Exception:
                    pass
        return "\n".join(lines) or "(no window of the program on screen)"

    def _search(self, role, name, within, exact):
        roots = [within] if within is not None else self.windows()
        for root in roots:
            for node, _ in self._walk(root):
                try:
                    if role is not None and node.getRole() != role:
                        continue
                    text = node.name or ""
                except Exception:
                    continue
                if name is None or (text == name if exact else name in text):
                    return node
        return None

    def find(self, role, name=None, within=None, exact=True, what=None):
        """Waits until a showing control of this role and text is there."""
        deadline = time.monotonic() + WAIT
        while True:
            found = self._search(role, name, within, exact)
            if found is not None:
                return found
            if self.process.poll() is not None or time.monotonic() > deadline:
                raise ScenarioFailure("missed %s; on screen:\n%s"
                                      % (what or "%s %r" % (self.atspi.Role(role) if role else "any", name),
                                         self.screen()))
            time.sleep(0.2)

    def window(self, title):
        return self.find(None, title, what="the window %r" % title)

    def gone(self, node, what):
        deadline = time.monotonic() + WAIT
        while self._showing(node):
            if time.monotonic() > deadline:
                raise ScenarioFailure("%s is still on screen:\n%s" % (what, self.screen()))
            time.sleep(0.2)

    def box(self, text):
        """Waits for a message box that says `text` and answers it: the
        program must still be running after it closed."""
        label = self.find(self.atspi.ROLE_LABEL, text, exact=False, what="a box saying %r" % text)
        dialog = label
        while dialog.getRole() not in (self.atspi.ROLE_DIALOG, self.atspi.ROLE_ALERT, self.atspi.ROLE_FRAME,
                                       self.atspi.ROLE_WINDOW):
            dialog = dialog.parent
        self.click(self.find(self.atspi.ROLE_PUSH_BUTTON, "OK", within=dialog))
        self.gone(dialog, "the box %r" % text)
        self.still_running("OK on the box %r" % text)

    def opened_with_desktop(self, what):
        """Waits until the program handed `what` to xdg-open."""
        deadline = time.monotonic() + WAIT
        while not (os.path.exists(self.opened) and what in open(self.opened).read()):
            if time.monotonic() > deadline:
                shown = open(self.opened).read() if os.path.exists(self.opened) else "nothing"
                raise ScenarioFailure("%r was not opened on the desktop; opened: %s" % (what, shown))
            time.sleep(0.2)

    def text_of(self, node):
        return node.queryText().getText(0, -1)

    # --- input -----------------------------------------------------------

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + list(args), env=self._child_env(), check=True)

    def center(self, node):
        x, y, w, h = self.extents(node)
        return x + w // 2, y + h // 2

    def click(self, node, x_offset=None):
        """A mouse click on the control; x_offset from its left edge. No
        --sync: it waits for a move that never comes when the pointer already
        stands there (a forward button in the same place on the next page)."""
        left, top, width, height = self.extents(node)
        x = left + (width // 2 if x_offset is None else x_offset * self.scale)
        self.xdotool("mousemove", str(x), str(top + height // 2), "click", "1")

    def point_at(self, node):
        """The pointer over a window (the window manager gives the keyboard
        to a window that opens; this keeps the pointer out of the way)."""
        x, y = self.center(node)
        self.xdotool("mousemove", str(x), str(y))

    def reader(self, code):
        """A keyboard-emulating badge reader: the digits at 3 ms a key, then Enter."""
        self.xdotool("type", "--delay", "3", code)
        self.xdotool("key", "Return")

    def extents(self, node):
        """Where the control is on the screen, in the X server's pixels."""
        box = node.queryComponent().getExtents(self.atspi.DESKTOP_COORDS)
        return tuple(int(v * self.scale) for v in (box.x, box.y, box.width, box.height))

    def on_screen(self, node, what):
        """The control lies wholly on the 1024x768 screen."""
        x, y, w, h = self.extents(node)
        if x < 0 or y < 0 or x + w > 1024 or y + h > 768 or w <= 0 or h <= 0:
            raise ScenarioFailure("%s is not wholly on the screen: %d,%d %dx%d" % (what, x, y, w, h))

    def terminate(self):
        """The session's end: SIGTERM, as a logout sends it."""
        self.process.terminate()

    def type(self, text):
        self.xdotool("type", "--delay", "60", text)

    def key(self, *keys):
        self.xdotool("key", "--delay", "60", *keys)

    def menu(self, window, *path):
        """Opens a menu of the window's menu bar and chooses an item."""
        self.click(self.find(self.atspi.ROLE_MENU_ITEM, path[0], within=window))
        for name in path[1:]:
            self.click(self.find(self.atspi.ROLE_MENU_ITEM, name))

    def password(self, title, text):
        prompt = self.window(title)
        edit = self.find(self.atspi.ROLE_PASSWORD_TEXT, within=prompt)
        self.click(edit)
        self.type(text)
        self.key("Return")
        self.gone(prompt, "the password prompt")

    def window_property(self, title, name):
        """An X property of the window with this title, as xprop prints it."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title],
                               env=self._child_env(), capture_output=True, text=True).stdout.split()
        if not found:
            raise ScenarioFailure("no window %r; on screen:\n%s" % (title, self.screen()))
        return subprocess.run(["xprop", "-id", found[0], name], env=self._child_env(), capture_output=True,
                              text=True).stdout

    def close_window(self, title):
        """The close box of the window's title bar: the window manager's
        WM_DELETE_WINDOW message, sent as a window manager would."""
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % title],
                               env=self._child_env(), capture_output=True, text=True).stdout.split()
        if not found:
            raise ScenarioFailure("no window %r to close; on screen:\n%s" % (title, self.screen()))
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

        class ClientMessage(ctypes.Structure):
            _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                        ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 10)]

        display = x11.XOpenDisplay(self.env["DISPLAY"].encode())
        try:
            message = ClientMessage()
            message.type = 33  # ClientMessage
            message.window = int(found[0])
            message.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
            message.format = 32
            message.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
            x11.XSendEvent(display, message.window, 0, 0, ctypes.byref(message))
            x11.XFlush(display)
        finally:
            x11.XCloseDisplay(display)

    def screenshot(self, path):
        """What the display shows, for a look after a failure: ImageMagick's
        import where it is installed, else xwd through netpbm's converters."""
        if shutil.which("import"):
            subprocess.run(["import", "-window", "root", path], env=self._child_env())
        elif all(shutil.which(tool) for tool in ("xwd", "xwdtopnm", "pnmtopng")):
            dump = subprocess.run(["xwd", "-root", "-silent"], env=self._child_env(), capture_output=True).stdout
            pnm = subprocess.run(["xwdtopnm"], input=dump, capture_output=True).stdout
            with open(path, "wb") as png:
                png.write(subprocess.run(["pnmtopng"], input=pnm, capture_output=True).stdout)
