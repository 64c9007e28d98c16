// The real program on a fresh account, on a virtual X display (Xvfb), driven
// from outside as a person would, with xdotool: the first start shows the
// wizard and hides the main window, ESCI ends the program without leaving
// first-run mode, and the next start shows the wizard again. The program has
// its own HOME and XDG folders, a stand-in crontab first on PATH and
// installation settings that point at 127.0.0.1 only.
#include "ChildProcess.h"
#include "Hermetic.h"
#include "StoredSettings.h"

#include "config/ScrambledIni.h"
#include "platform/RunProgram.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <signal.h>
#include <string>

namespace fs = std::filesystem;

namespace {

// The windows of the display with exactly this title that are on screen.
std::vector<std::string> VisibleWindows(const std::string& display, const std::string& title) {
    const ProgramResult found = RunProgram(
        {"env", "DISPLAY=" + display, "xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}, "");
    std::vector<std::string> ids;
    for (std::size_t at = 0, end; (end = found.out.find('\n', at)) != std::string::npos; at = end + 1)
        ids.push_back(found.out.substr(at, end - at));
    return ids;
}

bool Xdotool(const std::string& display, std::vector<std::string> args) {
    args.insert(args.begin(), {"env", "DISPLAY=" + display, "xdotool"});
    return RunProgram(args, "").exitStatus == 0;
}

class FirstStartProgramTest : public testing::Test {
protected:
    FirstStartProgramTest() : root_(std::getenv("TMPDIR")), bin_(root_ + "/bin") {
        fs::create_directories(bin_);
        fs::copy_file(CRONTAB_STANDIN, bin_ + "/crontab");
        fs::permissions(bin_ + "/crontab", fs::perms::owner_all);
        // Nothing listens at these addresses: no server outside this machine
        // is ever contacted.
        WriteFileBytes(root_ + "/installation.ini",
                       "[Defaults]\nHttpHost=127.0.0.1:9\nFtpHost=127.0.0.1\nFtpPassword=x\n");
        StartDisplay();
    }
    ~FirstStartProgramTest() override {
        if (program_ > 0) KillChild(program_);
        if (xvfb_ > 0) KillChild(xvfb_);
    }

    // A virtual display on a free number, which Xvfb writes to a pipe once it
    // is ready. -noreset: without it the server resets whenever its last
    // client leaves, and a program started just then cannot connect.
    void StartDisplay() {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        ::fcntl(ready[0], F_SETFD, FD_CLOEXEC);
        ::fcntl(ready[1], F_SETFD, FD_CLOEXEC);
        xvfb_ = StartChild(
            {"Xvfb", "-displayfd", std::to_string(ready[1]), "-nolisten", "tcp", "-noreset", "-screen", "0",
             "1024x768x24"},
            EnvironmentWith({}), root_ + "/xvfb.log", ready[1]);
        ::close(ready[1]);
        std::string number;
        char c;
        while (::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(ready[0]);
        ASSERT_FALSE(number.empty()) << ReadFileBytes(root_ + "/xvfb.log");
        display_ = ":" + number;
    }

    void StartProgram() {
        program_ = StartChild({QUORVEL_PROGRAM},
                              EnvironmentWith({{"PATH", bin_ + ":" + std::getenv("PATH")},
                                               {"DISPLAY", display_},
                                               {"WAYLAND_DISPLAY", ""},
                                               {"QT_QPA_PLATFORM", ""},
                                               {"QUORVEL_INSTALLATION_FILE", root_ + "/installation.ini"}}),
                              root_ + "/stderr-" + std::to_string(starts_++));
    }

    // Waits until the wizard is the program's one window on screen and
    // answers its id. A box in the way (the start-up FTP sending finds no
    // server, and says so) is answered with Enter, as a person would.
    std::string WizardOnScreen() {
        std::vector<std::string> wizard;
        const bool shown = WaitFor([&] {
            wizard = VisibleWindows(display_, "Quorvel - Primo Avvio");
            const std::vector<std::string> others = VisibleWindows(display_, "Quorvel");
            if (wizard.size() == 1 && others.empty()) return true;
            if (wizard.empty() && others.size() == 1)
                Xdotool(display_, {"windowfocus", "--sync", others[0], "key", "Return"});
            return false;
        });
        return shown ? wizard[0] : std::string();
    }

    std::string Stored(const char* section, const char* key) {
        return StoredValue(std::string(std::getenv("XDG_DATA_HOME")) + "/Quorvel/setup.ini", section, key);
    }

    std::string root_, bin_, display_;
    pid_t xvfb_ = -1, program_ = -1;
    int starts_ = 0;
};

TEST_F(FirstStartProgramTest, FreshAccountShowsTheWizardUntilItIsFinished) {
    ASSERT_FALSE(display_.empty());
    for (int start = 0; start < 2; ++start) {
        StartProgram();
        const std::string wizard = WizardOnScreen();
        ASSERT_FALSE(wizard.empty()) << "start " << start << ": "
                                     << ReadFileBytes(root_ + "/stderr-" + std::to_string(start));
        EXPECT_EQ(Stored("Generale", "PrimoAvvio"), "1");
        // ESCI, at the bottom left of the first page (the wizard's own test
        // checks that this point is the button).
        ASSERT_TRUE(Xdotool(display_, {"mousemove", "--window", wizard, "60", "162", "click", "1"}));
        EXPECT_EQ(ExitStatusOf(program_), 0)
            << "start " << start << ": " << ReadFileBytes(root_ + "/stderr-" + std::to_string(start));
        program_ = -1;
        EXPECT_EQ(Stored("Generale", "PrimoAvvio"), "1");
    }
}

// A crontab that hangs when the settings are saved: ESCI still ends the
// program, the hanging crontab with it, and the next start opens its window.
TEST_F(FirstStartProgramTest, AHangingCrontabDoesNotHoldTheEnd) {
    ASSERT_FALSE(display_.empty());
    WriteFileBytes(bin_ + "/hang", "");
    StartProgram();
    const std::string wizard = WizardOnScreen();
    ASSERT_FALSE(wizard.empty()) << ReadFileBytes(root_ + "/stderr-0");
    ASSERT_TRUE(WaitFor([&] { return fs::exists(bin_ + "/hanging"); }));
    const pid_t hanging = std::stoi(ReadFileBytes(bin_ + "/hanging"));
    ASSERT_TRUE(Xdotool(display_, {"mousemove", "--window", wizard, "60", "162", "click", "1"}));
    EXPECT_EQ(ExitStatusOf(program_), 0) << ReadFileBytes(root_ + "/stderr-0");
    program_ = -1;
    EXPECT_EQ(::kill(hanging, 0), -1);  // ended with the program

    fs::remove(bin_ + "/hang");
    StartProgram();
    EXPECT_FALSE(WizardOnScreen().empty()) << ReadFileBytes(root_ + "/stderr-1");
}

}  // namespace
