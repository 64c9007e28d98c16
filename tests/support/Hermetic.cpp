/*
 * Gives each test its own environment and offers plain file helpers. The constructor saves the
 * current value, or absence, of each variable in kVars. It then makes a fresh mkdtemp folder with
 * its data, config and tmp subfolders and points the variables there through the given writer. The
 * destructor restores the variables through that same writer and deletes the folder.
 */
#include "Hermetic.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {
// Only these names are saved and restored, so a variable the constructor sets must also be listed
// here.
const char* const kVars[] = {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "TMPDIR", "QUORVEL_SYSLOG_FILE"};
}

EnvironmentWriter PlainEnvironment() {
    return {[](const char* name, const char* value) { ::setenv(name, value, 1); },
            [](const char* name) { ::unsetenv(name); }};
}

HermeticEnv::HermeticEnv(EnvironmentWriter writer) : writer_(writer) {
    for (const char* name : kVars) {
        const char* value = std::getenv(name);
        // nullopt records an unset variable, so the destructor unsets it instead of leaving it
        // empty.
        saved_[name] = value ? std::optional<std::string>(value) : std::nullopt;
    }
    std::string base = fs::temp_directory_path().string() + "/quorvel-test-XXXXXX";
    // mkdtemp rewrites the trailing XXXXXX in place, hence the writable data() buffer.
    if (!mkdtemp(base.data())) throw std::runtime_error("mkdtemp failed");
    root_ = base;
    fs::create_directories(dataHome());
    fs::create_directories(configHome());
    fs::create_directories(tmp());
    writer_.set("HOME", home().c_str());
    writer_.set("XDG_DATA_HOME", dataHome().c_str());
    writer_.set("XDG_CONFIG_HOME", configHome().c_str());
    writer_.set("TMPDIR", tmp().c_str());
    // A program started by a test logs into this file, never to syslog.
    writer_.set("QUORVEL_SYSLOG_FILE", syslogFile().c_str());
}

HermeticEnv::~HermeticEnv() {
    for (const auto& [name, value] : saved_) {
        if (value) writer_.set(name.c_str(), value->c_str());
        else writer_.unset(name.c_str());
    }
    std::error_code ignored;
    // Owner rights come back first so remove_all can enter folders a test locked; errors are
    // ignored so the destructor never throws.
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
}

std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out << bytes;
}

std::vector<std::string> FolderEntries(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    return names;
}

unsigned long InodeOf(const std::string& path) {
    struct stat st {};
    // A failed stat yields 0, the same as the header's "no file".
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::string MakeFolder(const std::string& path) {
    fs::create_directories(path);
    return path;
}
