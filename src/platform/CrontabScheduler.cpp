#include "platform/CrontabScheduler.h"

#include "platform/RunProgram.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace {

const std::string kTagPrefix = " # Quorvel task ";

struct Task {
    bool create = false;
    std::string name;
    std::string program;    // create only
    std::string arguments;  // create only, as written after the quoted path
    std::string schedule;   // create only: the cron time fields or "@reboot"
};

// "/sc ONLOGON ..." -> "@reboot"; "/sc MINUTE /mo N ..." for N dividing an
// hour or N whole hours dividing a day -> the matching fields; else empty.
std::string CronSchedule(const std::string& text) {
    if (text.starts_with("ONLOGON")) return "@reboot";
    const std::string minute = "MINUTE /mo ";
    if (!text.starts_with(minute)) return {};
    int n = 0;
    std::size_t i = minute.size();
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && n < 100000; ++i) n = n * 10 + (text[i] - '0');
    if (n <= 0 || i == minute.size() || (i < text.size() && text[i] != ' ')) return {};
    if (n < 60 && 60 % n == 0) return "*/" + std::to_string(n) + " * * * *";
    if (n % 60 == 0 && 24 % (n / 60) == 0) return n == 60 ? "0 * * * *" : "0 */" + std::to_string(n / 60) + " * * *";
    return {};
}

// Reads the two shapes SetSendTasks builds:
//   /delete /f /tn "<name>"
//   /create /tn "<name>" /tr "\"<path>\" "<arguments>  /sc <schedule> /ru "System"
std::optional<Task> ParseTask(const std::string& text) {
    const std::string del = "/delete /f /tn \"";
    const std::string create = "/create /tn \"";
    Task task;
    if (text.starts_with(del) && text.size() > del.size() && text.back() == '"') {
        task.name = text.substr(del.size(), text.size() - del.size() - 1);
        return task.name.find('"') == std::string::npos ? std::optional(task) : std::nullopt;
    }
    if (!text.starts_with(create)) return std::nullopt;
    const std::size_t nameEnd = text.find('"', create.size());
    const std::string tr = "\" /tr \"\\\"";
    if (nameEnd == std::string::npos || text.compare(nameEnd, tr.size(), tr) != 0) return std::nullopt;
    task.create = true;
    task.name = text.substr(create.size(), nameEnd - create.size());
    const std::size_t pathStart = nameEnd + tr.size();
    const std::size_t sc = text.rfind(" /sc ");
    const std::size_t pathEnd = sc == std::string::npos ? std::string::npos : text.rfind("\\\" \"", sc);
    if (pathEnd == std::string::npos || pathEnd < pathStart) return std::nullopt;
    task.program = text.substr(pathStart, pathEnd - pathStart);
    task.arguments = text.substr(pathEnd + 4, sc - pathEnd - 4);
    while (!task.arguments.empty() && task.arguments.back() == ' ') task.arguments.pop_back();
    task.schedule = CronSchedule(text.substr(sc + 5));
    if (task.schedule.empty()) return std::nullopt;
    return task;
}

bool IsPlainWord(const std::string& word) {
    for (unsigned char c : word)
        if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == '/' || c == '=' || c == ',')) return false;
    return !word.empty();
}

std::string ShellQuote(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// "<schedule> '<path>' <arguments> # Quorvel task <name>", with every "%"
// escaped (cron turns a bare "%" into a line break). Empty when the line
// cannot be written: a line break cannot live inside one crontab line.
std::string CronLine(const Task& task) {
    std::string command = ShellQuote(task.program);
    std::size_t start = 0;
    while (start < task.arguments.size()) {
        std::size_t end = task.arguments.find(' ', start);
        if (end == std::string::npos) end = task.arguments.size();
        const std::string word = task.arguments.substr(start, end - start);
        if (!word.empty()) command += " " + (IsPlainWord(word) ? word : ShellQuote(word));
        start = end + 1;
    }
    const std::string line = task.schedule + " " + command + kTagPrefix + task.name;
    if (line.find_first_of("\r\n", 0) != std::string::npos || line.find('\0') != std::string::npos) return {};
    std::string escaped;
    for (char c : line) {
        if (c == '%') escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// The table without the lines tagged with `name`; other lines unchanged.
std::string WithoutTask(const std::string& crontab, const std::string& name) {
    const std::string tag = kTagPrefix + name;
    std::string kept;
    std::size_t start = 0;
    while (start < crontab.size()) {
        std::size_t end = crontab.find('\n', start);
        const bool hasBreak = end != std::string::npos;
        if (!hasBreak) end = crontab.size();
        std::string_view line(crontab.data() + start, end - start);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (!line.ends_with(tag)) kept.append(crontab, start, end - start + (hasBreak ? 1 : 0));
        start = end + 1;
    }
    return kept;
}

// The table after one task text is applied to it; the table itself when the
// text is not one of the shapes above.
std::string ApplyTaskText(const std::string& crontab, const std::string& parameterText) {
    const std::optional<Task> task = ParseTask(parameterText);
    if (!task) return crontab;
    if (!task->create) return WithoutTask(crontab, task->name);
    const std::string line = CronLine(*task);
    if (line.empty()) return crontab;
    std::string table = WithoutTask(crontab, task->name);  // one line per task
    if (!table.empty() && table.back() != '\n') table += '\n';
    return table + line + "\n";
}

}  // namespace

CrontabScheduler::CrontabScheduler(std::string crontabProgram, int timeoutSeconds)
    : program_(std::move(crontabProgram)), timeoutSeconds_(timeoutSeconds) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) == 0) {
        cancelRead_.Reset(fds[0]);
        cancelWrite_.Reset(fds[1]);
    }
    worker_ = std::thread([this] { Work(); });
}

CrontabScheduler::~CrontabScheduler() {
    {
        std::unique_lock lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
        const bool done = changed_.wait_for(lock, std::chrono::seconds(1), [this] { return queue_.empty() && !busy_; });
        if (!done) {
            queue_.clear();
            ssize_t written;
            do {
                written = ::write(cancelWrite_.get(), "x", 1);
            } while (written < 0 && errno == EINTR);
        }
    }
    worker_.join();
}

void CrontabScheduler::Apply(std::vector<std::string> parameterTexts) {
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(parameterTexts));
    }
    changed_.notify_all();
}

void CrontabScheduler::WaitUntilIdle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.empty() && !busy_; });
}

void CrontabScheduler::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, and nothing left to do
        const std::vector<std::string> texts = std::move(queue_.front());
        queue_.pop_front();
        busy_ = true;
        lock.unlock();
        Carry(texts);
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

void CrontabScheduler::Carry(const std::vector<std::string>& texts) {
    auto applyAll = [&texts](std::string table) {
        for (const std::string& text : texts) table = ApplyTaskText(table, text);
        return table;
    };
    if (failed_ || (known_ && applyAll(*known_) == *known_)) return;

    // Read afresh before a change: the user may have edited the table since.
    const ProgramResult listed = RunProgram({program_, "-l"}, "", timeoutSeconds_, cancelRead_.get());
    if (!listed.started) return;  // no crontab on this machine
    if (listed.exitStatus == 0) {
        known_ = listed.out;
    } else if (listed.out.empty() && listed.err.find("no crontab for") != std::string::npos) {
        known_ = std::string();
    } else {
        // Never replace a table that could not be read; and do not ask again
        // at every save of this run (a user that may not use cron, say).
        failed_ = true;
        return;
    }
    const std::string wanted = applyAll(*known_);
    if (wanted == *known_) return;
    if (RunProgram({program_, "-"}, wanted, timeoutSeconds_, cancelRead_.get()).exitStatus == 0) known_ = wanted;
    else failed_ = true;
}
