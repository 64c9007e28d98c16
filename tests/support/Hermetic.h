#pragma once
// Gives a test its own HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and TMPDIR under
// a fresh temporary folder, and QUORVEL_SYSLOG_FILE (the system log of a
// program the test starts), and puts the old values back afterwards.
#include <map>
#include <optional>
#include <string>
#include <vector>

// How the variables are set and removed. Qt tests pass Qt's qputenv and
// qunsetenv: they take the lock under which Qt Test's watchdog thread reads
// the environment as each test function starts, and a plain setenv beside
// that read can crash it.
struct EnvironmentWriter {
    void (*set)(const char* name, const char* value);
    void (*unset)(const char* name);
};
EnvironmentWriter PlainEnvironment();

class HermeticEnv {
public:
    explicit HermeticEnv(EnvironmentWriter writer = PlainEnvironment());
    ~HermeticEnv();
    HermeticEnv(const HermeticEnv&) = delete;
    HermeticEnv& operator=(const HermeticEnv&) = delete;

    const std::string& root() const { return root_; }
    std::string home() const { return root_ + "/home"; }
    std::string dataHome() const { return root_ + "/home/.local/share"; }
    std::string configHome() const { return root_ + "/home/.config"; }
    std::string tmp() const { return root_ + "/tmp"; }
    std::string syslogFile() const { return root_ + "/syslog.log"; }

private:
    EnvironmentWriter writer_;
    std::string root_;
    std::map<std::string, std::optional<std::string>> saved_;
};

// Small file helpers for tests.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
// The names in a folder, in the order the system lists them.
std::vector<std::string> FolderEntries(const std::string& dir);
// The inode of the file (0 when there is none): a replaced file gets a new one.
unsigned long InodeOf(const std::string& path);
// Creates the folder and its parents; the path.
std::string MakeFolder(const std::string& path);
