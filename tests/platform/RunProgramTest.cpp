// A helper program never outlives the terminal: a process that ends by
// exit() while one runs (Qt does so when its display goes away) ends it too.
#include "platform/RunProgram.h"

#include "ChildProcess.h"
#include "Hermetic.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

bool Gone(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string pidField, name, state;
    return !(stat >> pidField >> name >> state) || state == "Z";
}

TEST(RunProgram, AHelperStillRunningEndsWhenTheProgramExits) {
    const std::string pidFile = std::string(std::getenv("TMPDIR")) + "/helper.pid";
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t program = ::fork();
    if (program == 0) {
        std::thread([&pidFile] {
            RunProgram(
                {"sh", "-c",
                 "echo $$ > '" + pidFile + ".new' && mv '" + pidFile + ".new' '" + pidFile + "'; exec sleep 3600"},
                "", 3600);
        }).detach();
        while (::access(pidFile.c_str(), F_OK) != 0) ::usleep(10000);
        // The helper's number to the test, before exit() clears this test's
        // folders as every ending test process does.
        pid_t helper = 0;
        std::ifstream(pidFile) >> helper;
        [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &helper, sizeof helper);
        std::exit(1);  // as Qt's exit(1) when the X server went away
    }
    ::close(pipeFds[1]);
    pid_t helper = 0;
    ASSERT_EQ(::read(pipeFds[0], &helper, sizeof helper), static_cast<ssize_t>(sizeof helper));
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(program, &status, 0), program);
    ASSERT_GT(helper, 0);
    EXPECT_TRUE(WaitFor([helper] { return Gone(helper); })) << "the helper " << helper << " outlived the program";
    if (!Gone(helper)) ::kill(helper, SIGKILL);
}

}  // namespace
