"""Whole paths through the running quorvel program, as a person walks them:
one scenario per window, each answering every box with its OK and checking
that the terminal still runs afterwards.

    scenarios.py --program P --config-tool C --crontab S --ftp-server F --source D NAME
"""
import argparse
import os
import sys
import time

from program_session import ScenarioFailure, Session

SCENARIOS = {}


def scenario(function):
    SCENARIOS[function.__name__] = function
    return function


def expect(condition, message):
    if not condition:
        raise ScenarioFailure(message)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def working_terminal(s, args, settings=None):
    """A terminal past its first start, sending nothing by FTP on its own."""
    s.installation(passwords_from=os.path.join(args.source, "data", "installation.ini"))
    s.setting("Generale", "PrimoAvvio", "0")
    s.setting("FTP", "ExportFTP", "0")
    for (section, key), value in (settings or {}).items():
        s.setting(section, key, value)
    s.start()
    return s.window("Quorvel")


def punch(s, main, code, button="ENTRATA"):
    """Types the badge, presses the button and reads the outcome."""
    field = s.find(s.atspi.ROLE_TEXT, within=main, what="the badge field")
    s.click(field)
    s.key("ctrl+a")
    s.type(code)
    s.click(s.find(s.atspi.ROLE_PUSH_BUTTON, button, within=main))
    outcome = s.window("Esito Timbratura")
    s.find(s.atspi.ROLE_LABEL, "Timbratura Corretta", within=outcome)
    # The outcome stays until its close box: it covers the main window's menu.
    s.close_window("Esito Timbratura")
    s.gone(outcome, "the outcome window")
    s.still_running("closing the outcome window")


@scenario
def punch_online(s, args):
    address, requests = s.http_server({"/": "ok", "/punch.php": "esito=true\r\nscreen=Buongiorno|Mario"})
    main = working_terminal(s, args, {("Generale", "Modalita"): "0", ("Generale", "OrigineTime"): "0",
                                        ("HTTP", "Master"): address + "/",
                                        ("HTTP", "OnlneMessage"): "punch.php?trsn=$trsn$&id=$id$",
                                        ("Timbrature", "Checkbadge"): "0"})
    punch(s, main, "4711")
    expect(any("trsn=" in r and "4711" in r for r in requests), "no punch request for 4711: %r" % requests)
    s.still_running("the punch")


@scenario
def badge_area(s, args):
    main = working_terminal(s, args)
    s.menu(main, "Opzioni", "Badge")
    s.password("Area Badge", "sbagliata")
    s.box("Password errata")
    s.menu(main, "Opzioni", "Badge")
    s.password("Area Badge", "vrusk")
    badges = s.window("Quorvel - Lista badge")
    badge_file = s.data_file("badge.txt")

    def field(name):
        node = s.find(s.atspi.ROLE_TEXT, name, within=badges)
        s.click(node)
        s.key("ctrl+a")
        return node

    field("BADGE")
    s.type("4711")
    field("COGNOME")
    s.type("ROSSI")
    field("NOME")
    s.type("MARIO")
    # Tab to INSERISCI and Enter presses it.
    s.key("Tab", "Return")
    s.box("BADGE 4711 INSERITO")
    expect(b"4711;ROSSI;MARIO" in read(badge_file), "badge.txt after INSERISCI: %r" % read(badge_file))

    # The new row is the current one: change its surname.
    field("COGNOME")
    s.type("BIANCHI")
    s.click(s.find(s.atspi.ROLE_PUSH_BUTTON, "MODIFICA", within=badges))
    s.box("BADGE 4711 MODIFICATO")
    expect(b"4711;BIANCHI;MARIO" in read(badge_file) and b"ROSSI" not in read(badge_file),
           "badge.txt after MODIFICA: %r" % read(badge_file))

    s.click(s.find(s.atspi.ROLE_PUSH_BUTTON, "CANCELLA", within=badges))
    s.box("BADGE 4711 CANCELLATO")
    expect(b"4711" not in read(badge_file), "badge.txt after CANCELLA: %r" % read(badge_file))

    # Import: the warning, Qt's own open dialog in Italian, the outcome.
    source = os.path.join(s.tmp, "nuovi.csv")
    with open(source, "wb") as f:
        f.write(b"BADGE;COGNOME;NOME\r\n900;VERDI;ANNA\r\n901;NERI;LUCA\r\n")
    s.menu(badges, "Opzioni", "Importa da file")
    s.box("la procedura cancellerà la lista attuale")
    dialog = s.find(s.atspi.ROLE_DIALOG, what="the open-file dialog")
    s.find(s.atspi.ROLE_PUSH_BUTTON, "Annulla", within=dialog, what="Qt's Italian 'Annulla' button")
    s.point_at(dialog)
    s.type(source)
    s.key("Return")
    s.box("File importato con successo")
    expect(b"900;VERDI;ANNA" in read(badge_file) and b"901;NERI;LUCA" in read(badge_file),
           "badge.txt after the import: %r" % read(badge_file))

    s.close_window("Quorvel - Lista badge")
    s.gone(badges, "the badge list")
    s.window("Quorvel")
    s.still_running("closing the badge list")


@scenario
def settings_area(s, args):
    ftp_port = s.ftp_server(args.ftp_server)
    address, _ = s.http_server({"/time": "05/03/2014 08.07.09"})
    main = working_terminal(s, args, {("FTP", "Host"): "127.0.0.1", ("FTP", "Port"): str(ftp_port),
                                      ("FTP", "Username"): "utente", ("FTP", "Password"): "segreta",
                                      ("FTP", "PassiveMode"): "1", ("FTP", "ExportFTP"): "1",
                                      ("Generale", "Modalita"): "1",
                                      ("Generale", "OrigineTime"): "0", ("Timbrature", "Checkbadge"): "0",
                                      ("Generale", "OrigineTimeServer"): address + "/time"})
    # A prompt cancelled opens nothing.
    s.menu(main, "Opzioni", "Impostazioni")
    prompt = s.window("Area Impostazioni")
    s.click(s.find(s.atspi.ROLE_PUSH_BUTTON, "Cancel", within=prompt))
    s.gone(prompt, "the cancelled password prompt")
    s.box("Password errata")

    s.menu(main, "Opzioni", "Impostazioni")
    s.password("Area Impostazioni", "52RtQm")
    settings = s.window("Quorvel - Impostazioni")
    # The time server's test ("!") says the time it read.
    s.click(s.find(s.atspi.ROLE_PAGE_TAB, "Generale", within=settings))
    s.click(s.find(s.atspi.ROLE_PUSH_BUTTON, "!", within=settings))
    s.box("05/03/2014 08.07.09")

    s.click(s.find(s.atspi.ROLE_PAGE_TAB, "Timbrature", within=settings))
    # The list opens under the pointer; the arrow key and Enter choose.
    s.click(s.find(s.atspi.ROLE_COMBO_BOX, "Semi Online", within=settings, what="the Modalita list"))
    s.key("Down", "Return")
    s.find(s.atspi.ROLE_COMBO_BOX, "Offline", within=settings, what="Offline chosen in the Modalita list")
    s.click(s.find(s.atspi.ROLE_PUSH_BUTTON, "SALVA", within=settings))
    s.box("Impostazione Salvata")
    expect(s.stored("Generale", "Modalita") == "2", "Modalita stored: %r" % s.stored("Generale", "Modalita"))

    # The next punch follows the new mode: kept in the transactions file,
    # which the menu's FTP sending then delivers.
    main = s.window("Quorvel")
    punch(s, main, "4711", "USCITA")
    trsn = read(s.data_file("transactions.txt"))
    expect(b"4711" in trsn, "transactions.txt after an Offline punch: %r" % trsn)
    s.menu(main, "Timbrature", "Esporta", "FTP")
    s.box("Operazione Completata con successo")
    uploaded = [read(os.path.join(s.root, "ftp-home", n)) for n in os.listdir(os.path.join(s.root, "ftp-home"))]
    expect(trsn in uploaded, "the FTP server holds %r" % uploaded)

    s.menu(main, "Opzioni", "Impostazioni")
    s.password("Area Impostazioni", "52RtQm")
    settings = s.window("Quorvel - Impostazioni")
    s.click(s.find(s.atspi.ROLE_PAGE_TAB, "Generale", within=settings))
    s.click(s.find(s.atspi.ROLE_PUSH_BUTTON, "PRIMO AVVIO", within=settings, exact=False))
    s.box("PRIMO AVVIO \" abilitta")
    s.find(s.atspi.ROLE_PUSH_BUTTON, "SALVA", within=settings)


@scenario
def export(s, args):
    trsn = (b"20240229,170000,U,0,4711,00,0,1,mac\r\n20240301,080000,E,0,4711,00,0,1,mac\r\n"
            b"20240331,170000,U,0,4711,00,0,1,mac\r\n20240401,080000,E,0,4711,00,0,1,mac\r\n")
    os.makedirs(os.path.dirname(s.data_file("transactions.txt")), exist_ok=True)
    with open(s.data_file("transactions.txt"), "wb") as f:
        f.write(trsn)
    target = os.path.join(s.home, "marzo.txt")
    with open(target, "wb") as f:
        f.write(b"old")
    main = working_terminal(s, args)
    s.menu(main, "Timbrature", "Esporta", "File")
    window = s.window("Esporta Timbrature")
    # The dates typed from the keyboard right after the window opened.
    s.point_at(window)
    s.type("01032024")
    s.key("Tab")
    s.type("31032024")
    s.key("Tab")
    first, last = [s.text_of(n) for n in s.atspi.findAllDescendants(window, lambda n: n.getRole() == s.atspi.ROLE_TEXT)]
    expect((first, last) == ("01/03/2024", "31/03/2024"), "dates typed: %r %r" % (first, last))
    s.click(s.find(s.atspi.ROLE_PUSH_BUTTON, "Esporta", within=window))
    dialog = s.find(s.atspi.ROLE_DIALOG, "Salvataggio timbrature esportate", what="the save dialog")
    s.point_at(dialog)
    s.type(target)
    s.key("Return")
    # Qt's question before replacing the file, in Italian.
    s.find(s.atspi.ROLE_LABEL, "marzo.txt", exact=False, what="the question before replacing marzo.txt")
    s.click(s.find(s.atspi.ROLE_PUSH_BUTTON, "Sì", what="Qt's Italian 'Sì' button"))
    s.box("Operazione completata: 2 timbrature esportate")
    s.opened_with_desktop(s.home)  # the folder of the saved file: no file manager on the bus
    expect(read(target) == trsn.split(b"\r\n", 1)[1].rsplit(b"\r\n", 2)[0] + b"\r\n",
           "the exported file: %r" % read(target))

    # Leaving a half-typed date through Indietro keeps the window.
    fields = s.atspi.findAllDescendants(window, lambda n: n.getRole() == s.atspi.ROLE_TEXT)
    s.click(fields[0])
    s.key("Home")
    s.type("0203")
    s.key("shift+End", "BackSpace")
    s.click(s.find(s.atspi.ROLE_PUSH_BUTTON, "Indietro", within=window))
    s.box("Data Non Corretta : Premere ESC per annullare")
    expect(s._showing(window), "the export window went after a refused exit:\n" + s.screen())
    s.point_at(window)
    s.key("Escape")
    s.click(s.find(s.atspi.ROLE_PUSH_BUTTON, "Indietro", within=window))
    s.gone(window, "the export window after Indietro")
    s.window("Quorvel")
    s.still_running("Indietro")


@scenario
def first_run_wizard(s, args):
    s.installation()
    s.setting("FTP", "ExportFTP", "0")  # the first start sends nothing
    s.start()
    wizard = s.window("Quorvel - Primo Avvio")
    s.click(s.find(s.atspi.ROLE_PUSH_BUTTON, "Avanti", within=wizard))
    # Typed straight away: the page's first field has the focus.
    s.find(s.atspi.ROLE_LABEL, "Digitare il codice seriale", exact=False, within=wizard)
    s.type("PC07")
    s.click(s.find(s.atspi.ROLE_PUSH_BUTTON, "Avanti", within=wizard))
    s.find(s.atspi.ROLE_LABEL, "Database di destinazione online", within=wizard)
    s.key("Tab")
    s.type("stipendi")
    s.click(s.find(s.atspi.ROLE_PUSH_BUTTON, "Avanti", within=wizard))
    s.find(s.atspi.ROLE_CHECK_BOX, within=wizard, what="the badge check of page 4")
    s.click(s.find(s.atspi.ROLE_PUSH_BUTTON, "Avanti", within=wizard))
    s.click(s.find(s.atspi.ROLE_PUSH_BUTTON, "FINE", within=wizard))
    s.gone(wizard, "the wizard after FINE")
    s.window("Quorvel")
    expect(s.stored("Generale", "Seriale") == "PC07", "Seriale stored: %r" % s.stored("Generale", "Seriale"))
    expect(s.stored("HTTP", "Database") == "stipendi", "Database stored: %r" % s.stored("HTTP", "Database"))
    expect(s.stored("Generale", "PrimoAvvio") == "0", "PrimoAvvio stored: %r" % s.stored("Generale", "PrimoAvvio"))
    s.still_running("FINE")


@scenario
def about_and_session_end(s, args):
    # A crontab that hangs: the terminal must not leave it behind.
    with open(os.path.join(s.bin, "hang"), "w"):
        pass
    main = working_terminal(s, args)
    # Docks and task switchers match the window to the menu entry by its class.
    wanted = [l.split("=", 1)[1] for l in open(os.path.join(args.source, "packaging", "it.quorvel.Quorvel.desktop"))
              .read().splitlines() if l.startswith("StartupWMClass=")]
    expect(wanted and '"%s"' % wanted[0] in s.window_property("Quorvel", "WM_CLASS"),
           "WM_CLASS %r, the menu entry's StartupWMClass %r" % (s.window_property("Quorvel", "WM_CLASS"), wanted))
    s.menu(main, "Aiuto", "About...")
    about = s.window("Quorvel - About")
    s.find(s.atspi.ROLE_LABEL, "Prova S.r.l.", within=about)
    s.close_window("Quorvel - About")
    s.gone(about, "the About window")
    main = s.window("Quorvel")
    s.still_running("closing About")
    # No employee can stop the clock: its close box and Alt+F4 do nothing.
    s.close_window("Quorvel")
    s.still_running("the main window's close box")
    s.click(s.find(s.atspi.ROLE_TEXT, within=main, what="the badge field"))
    s.key("alt+F4")
    s.still_running("Alt+F4 on the main window")
    s.window("Quorvel")
    # The session's end ends it, and the hanging crontab with it.
    hanging = os.path.join(s.bin, "hanging")
    expect(os.path.exists(hanging), "the crontab stand-in was never started")
    child = int(open(hanging).read())
    s.terminate()
    expect(s.ended("SIGTERM") == 0, "exit status %s after SIGTERM" % s.process.returncode)
    expect(not os.path.exists("/proc/%d" % child) or " Z " in open("/proc/%d/stat" % child).read(),
           "the crontab %d still runs after the terminal ended" % child)


def ready_for_next_badge(s, field):
    """Waits until the punch has ended: the keyboard back in the badge field
    with the kept code selected. Input during a punch is dropped, as for a
    double click, and a person only comes once the outcome is there."""
    deadline = time.monotonic() + 30
    while True:
        try:
            focused = field.getState().contains(s.atspi.STATE_FOCUSED)
            selected = field.queryText().getNSelections() > 0
        except Exception:
            focused = selected = False
        if focused and selected:
            return
        if time.monotonic() > deadline:
            raise ScenarioFailure("the badge field is not ready for the next badge:\n" + s.screen())
        time.sleep(0.1)


def transactions_lines(s, count):
    """Waits until the transactions file holds `count` lines; answers them."""
    deadline = time.monotonic() + 30
    while True:
        path = s.data_file("transactions.txt")
        lines = read(path).split(b"\r\n")[:-1] if os.path.exists(path) else []
        if len(lines) >= count or time.monotonic() > deadline:
            return lines
        time.sleep(0.1)


@scenario
def queue_at_shift_change(s, args):
    """Four employees in a row with a badge reader and the mouse: each punch is
    the person's own, whether the outcome window was left open, closed, or
    clicked."""
    main = working_terminal(s, args, {("Generale", "Modalita"): "2", ("Generale", "OrigineTime"): "0",
                                      ("Timbrature", "Checkbadge"): "0"})
    field = s.find(s.atspi.ROLE_TEXT, within=main, what="the badge field")
    s.click(field)

    def button(name):
        return s.find(s.atspi.ROLE_PUSH_BUTTON, name, within=main)

    # A: the reader, then ENTRATA; the outcome opens and stays open.
    s.reader("4711")
    s.click(button("ENTRATA"))
    outcome = s.window("Esito Timbratura")
    expect(len(transactions_lines(s, 1)) == 1, "A's punch is not in the file")
    ready_for_next_badge(s, field)
    # B: the reader straight away, then USCITA where it always is.
    s.reader("5555")
    s.click(button("USCITA"))
    expect(len(transactions_lines(s, 2)) == 2, "B's punch is not in the file")
    ready_for_next_badge(s, field)
    # C closes the outcome window first.
    s.close_window("Esito Timbratura")
    s.gone(outcome, "the outcome window")
    s.reader("6666")
    s.click(button("ENTRATA"))
    outcome = s.window("Esito Timbratura")
    expect(len(transactions_lines(s, 3)) == 3, "C's punch is not in the file")
    ready_for_next_badge(s, field)
    # D clicks on the outcome window before the reader.
    s.click(s.find(s.atspi.ROLE_LABEL, "Timbratura Corretta", within=outcome))
    s.reader("8123")
    s.click(button("USCITA"))
    transactions_lines(s, 4)
    time.sleep(1)  # room for a fifth line: a punch nobody made
    lines = transactions_lines(s, 4)
    got = [(l.split(b",")[4], l.split(b",")[2]) for l in lines]
    expect(got == [(b"4711", b"1"), (b"5555", b"0"), (b"6666", b"1"), (b"8123", b"0")],
           "the punches recorded (badge, direction): %r" % got)
    expect(s.text_of(field) == "8123", "the badge field shows %r" % s.text_of(field))
    s.still_running("the queue")


@scenario
def scale_two_small_screen(s, args):
    """Display scale 2 on a 1024x768 screen: every window and its buttons on
    the screen, the outcome beside the badge field and the buttons."""
    main = working_terminal(s, args, {("Generale", "Modalita"): "2", ("Generale", "OrigineTime"): "0",
                                      ("Timbrature", "Checkbadge"): "0"})
    field = s.find(s.atspi.ROLE_TEXT, within=main, what="the badge field")
    entrata = s.find(s.atspi.ROLE_PUSH_BUTTON, "ENTRATA", within=main)
    s.click(field)
    s.reader("4711")
    s.click(entrata)
    outcome = s.window("Esito Timbratura")
    s.on_screen(s.find(s.atspi.ROLE_LABEL, "Timbratura Corretta", within=outcome), "the outcome's title")
    s.on_screen(outcome, "the outcome window")
    for control, what in ((field, "the badge field"), (entrata, "ENTRATA"),
                          (s.find(s.atspi.ROLE_PUSH_BUTTON, "USCITA", within=main), "USCITA")):
        s.on_screen(control, what)
        x, y, w, h = s.extents(control)
        ox, oy, ow, oh = s.extents(outcome)
        expect(x + w <= ox or ox + ow <= x or y + h <= oy or oy + oh <= y, "the outcome window covers " + what)
    s.close_window("Esito Timbratura")
    s.gone(outcome, "the outcome window")

    s.menu(main, "Opzioni", "Impostazioni")
    s.password("Area Impostazioni", "52RtQm")
    settings = s.window("Quorvel - Impostazioni")
    for name in ("SALVA", "ANNULLA"):
        s.on_screen(s.find(s.atspi.ROLE_PUSH_BUTTON, name, within=settings), name)
    s.click(s.find(s.atspi.ROLE_PUSH_BUTTON, "ANNULLA", within=settings))
    s.gone(settings, "the settings window")

    main = s.window("Quorvel")
    s.menu(main, "Timbrature", "Esporta", "File")
    export = s.window("Esporta Timbrature")
    for name in ("Esporta", "Indietro"):
        s.on_screen(s.find(s.atspi.ROLE_PUSH_BUTTON, name, within=export), name)
    s.click(s.find(s.atspi.ROLE_PUSH_BUTTON, "Indietro", within=export))
    s.gone(export, "the export window")

    s.menu(main, "Opzioni", "Badge")
    s.password("Area Badge", "vrusk")
    badges = s.window("Quorvel - Lista badge")
    # An empty list offers INSERISCI (MODIFICA and CANCELLA come with a row).
    s.on_screen(s.find(s.atspi.ROLE_PUSH_BUTTON, "INSERISCI", within=badges), "INSERISCI")
    s.on_screen(s.find(s.atspi.ROLE_TEXT, "NOME", within=badges), "the NOME field")
    s.still_running("the windows at scale 2")


def main():
    parser = argparse.ArgumentParser()
    for option in ("--program", "--config-tool", "--crontab", "--ftp-server", "--source", "--screenshots"):
        parser.add_argument(option)
    parser.add_argument("name", choices=sorted(SCENARIOS))
    args = parser.parse_args()
    s = Session(args.program, args.config_tool, args.crontab, scale=2 if args.name.startswith("scale_two") else None)
    try:
        SCENARIOS[args.name](s, args)
    except ScenarioFailure as failure:
        if args.screenshots:
            s.screenshot(os.path.join(args.screenshots, args.name + ".png"))
        print("FAILED %s: %s" % (args.name, failure), file=sys.stderr)
        return 1
    except Exception:
        # An error of the driving itself (the accessibility bus, a tool):
        # the screen is still worth a look.
        if args.screenshots:
            s.screenshot(os.path.join(args.screenshots, args.name + ".png"))
        raise
    finally:
        s.close()
    print("PASSED", args.name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
