/*
 * Builds the status report that monitoring tools read. GatherStatusFacts reads the settings file,
 * the status file beside it and the two files of undelivered punches into a StatusFacts.
 * JudgeStatus turns those facts into a verdict and a one-line summary. StatusPluginText,
 * StatusJsonText and StatusPrometheusText then render the same facts as plugin output, JSON and
 * Prometheus text. A non-empty problem in the facts makes the verdict UNKNOWN and leaves out the
 * plugin's performance data and the punch figures of the JSON and Prometheus texts.
 */
#include "punchfiles/StatusReport.h"

#include "common/AtomicFile.h"
#include "common/FileHelpers.h"
#include "common/UniqueFd.h"
#include "config/ScrambledIni.h"
#include "platform/SystemLog.h"
#include "punchfiles/TransactionsFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Counts the lines of one file of undelivered punches and reads the time of
// its first line; a missing file has none. Throws when it cannot be read.
void CountLines(const std::string& path, std::uint64_t& lines, std::string& firstLine) {
    // A missing file (ENOENT) adds nothing. Any other open failure throws, and GatherStatusFacts
    // reports it as the problem.
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0) {
        if (errno == ENOENT) return;
        throw std::runtime_error("Cannot read " + path + ": " + std::strerror(errno));
    }
    UniqueFd file(fd);
    char buffer[65536];
    bool lineOpen = false;  // bytes after the last line feed
    // Decided once per call. GatherStatusFacts passes the same string for both files, so the
    // transactions file supplies the first line only when the sending file gave none, because it
    // was missing or empty.
    const bool wantFirst = firstLine.empty();
    for (;;) {
        const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        // An interrupted read is retried instead of ending the count.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw std::runtime_error("Cannot read " + path + ": " + std::strerror(errno));
        if (n == 0) break;
        const std::string_view chunk(buffer, static_cast<std::size_t>(n));
        // Only the first 32 bytes are kept, enough for the date and time prefix PunchTime reads.
        // They may come from more than one chunk.
        if (wantFirst && firstLine.size() < 32) firstLine.append(chunk.substr(0, 32 - firstLine.size()));
        lines += static_cast<std::uint64_t>(std::count(chunk.begin(), chunk.end(), '\n'));
        // Only the final byte of the last chunk matters here. A file "a\nb" has one line feed and
        // an open tail, so it counts 2 lines.
        lineOpen = chunk.back() != '\n';
    }
    if (lineOpen) ++lines;
}

// "yyyymmdd,hhnnss,..." as Unix seconds (local time); 0 when it is not that.
std::int64_t PunchTime(const std::string& line) {
    // Bytes 0-7 must be the date digits, byte 8 a comma and bytes 9-14 the time digits. Nothing
    // after byte 14 is looked at.
    if (line.size() < 15 || line[8] != ',') return 0;
    const auto digits = [&line](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            // Any non-digit makes the whole field -1, which the range check below turns into 0.
            if (line[i] < '0' || line[i] > '9') return -1;
            value = value * 10 + (line[i] - '0');
        }
        return value;
    };
    std::tm t{};
    t.tm_year = digits(0, 4) - 1900;
    t.tm_mon = digits(4, 2) - 1;
    t.tm_mday = digits(6, 2);
    t.tm_hour = digits(9, 2);
    t.tm_min = digits(11, 2);
    t.tm_sec = digits(13, 2);
    // A -1 field ends up below zero after its offset: a year of -1 becomes -1901 and a month of -1
    // becomes -2. So one bad digit rejects the whole line.
    if (t.tm_year < 0 || t.tm_mon < 0 || t.tm_mday <= 0 || t.tm_hour < 0 || t.tm_min < 0 || t.tm_sec < 0) return 0;
    // -1 lets mktime decide whether daylight saving applied at that local time.
    t.tm_isdst = -1;
    const std::time_t time = std::mktime(&t);
    return time == static_cast<std::time_t>(-1) ? 0 : static_cast<std::int64_t>(time);
}

std::string LocalTime(std::int64_t time) {
    // 0 is the status file's value for never.
    if (time == 0) return "never";
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&t, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %z", &local);
    return text;
}

std::string Duration(std::int64_t seconds) {
    // Units are whole and truncated: 90061 s gives "1d 1h", 3725 s gives "1h 2m" and 59 s gives
    // "59s". A negative value shows as "0s".
    if (seconds < 0) seconds = 0;
    const std::int64_t d = seconds / 86400, h = seconds % 86400 / 3600, m = seconds % 3600 / 60;
    if (d > 0) return std::to_string(d) + "d " + std::to_string(h) + "h";
    if (h > 0) return std::to_string(h) + "h " + std::to_string(m) + "m";
    if (m > 0) return std::to_string(m) + "m";
    return std::to_string(seconds) + "s";
}

// Mode 0 is Online, which keeps no file of punches. Every other value, known or not, is treated as
// a mode with files.
bool IsFileMode(std::int32_t mode) { return mode != 0; }

// The last sending failed, and no success came after it.
bool LastSendingFailed(const TerminalStatus& s) { return s.lastSendingFailure > s.lastSendingSuccess; }

const char* VerdictName(StatusVerdict verdict) {
    switch (verdict) {
        case StatusVerdict::Ok: return "OK";
        case StatusVerdict::Warning: return "WARNING";
        case StatusVerdict::Critical: return "CRITICAL";
        case StatusVerdict::Unknown: break;
    }
    return "UNKNOWN";
}

// Bytes as UTF-8 for JSON and Prometheus: valid UTF-8 stays, any other byte
// becomes U+FFFD.
std::string ValidUtf8(std::string_view bytes) {
    std::string out;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // The lead byte gives the sequence length: 1 for ASCII, 2 for 110xxxxx, 3 for 1110xxxx, 4
        // for 11110xxx. A continuation byte or a byte above 0xF7 gives 0 and is replaced.
        std::size_t length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        // Lead bytes 0xC0 and 0xC1 are rejected, as they could only encode ASCII in two bytes. A
        // sequence cut off by the end of the text is replaced too.
        bool ok = length > 0 && i + length <= bytes.size() && !(length == 2 && b < 0xC2);
        for (std::size_t k = 1; ok && k < length; ++k) ok = (static_cast<unsigned char>(bytes[i + k]) >> 6) == 0x2;
        if (ok) {
            out.append(bytes.substr(i, length));
            i += length;
        } else {
            // Only the lead byte is replaced and scanning resumes at the next byte, so each bad
            // byte becomes its own U+FFFD.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

std::string Json(std::string_view text) {
    std::string out = "\"";
    // Validating first means every byte copied below belongs to valid UTF-8.
    for (const char c : ValidUtf8(text)) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

// Never (0) becomes JSON null instead of the epoch.
std::string JsonTime(std::int64_t time) { return time == 0 ? "null" : std::to_string(time); }

// Escapes backslash, double quote and line feed, the three characters the Prometheus text format
// escapes in label values.
std::string PrometheusLabel(std::string_view text) {
    std::string out;
    for (const char c : ValidUtf8(text)) {
        if (c == '\\') out += "\\\\";
        else if (c == '"') out += "\\\"";
        else if (c == '\n') out += "\\n";
        else out += c;
    }
    return out;
}

}  // namespace

// Unknown numbers stay visible, e.g. 7 gives "mode 7".
std::string ModeName(std::int32_t mode) {
    switch (mode) {
        case 0: return "Online";
        case 1: return "Semi Online";
        case 2: return "Offline";
        default: return "mode " + std::to_string(mode);
    }
}

std::int64_t ParseDuration(const std::string& text) {
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    // At most nine digits keeps stoll and the day multiplication well inside int64, and at most
    // one suffix character may follow. "45m" gives 2700 and "2d" gives 172800; "", "h" and "1h5"
    // give -1.
    if (digits == 0 || digits > 9 || text.size() > digits + 1) return -1;
    const std::int64_t value = std::stoll(text.substr(0, digits));
    if (digits == text.size()) return value;
    switch (text[digits]) {
        case 's': return value;
        case 'm': return value * 60;
        case 'h': return value * 3600;
        case 'd': return value * 86400;
        default: return -1;
    }
}

// Each step may set problem, and a later one overwrites an earlier one, so a settings-file problem
// replaces a status-file problem. Facts filled before a return stay filled.
StatusFacts GatherStatusFacts(const std::string& setupIni, const std::vector<std::string>& installationCandidates,
                              std::int64_t now, const std::string& version) {
    StatusFacts f;
    f.now = now;
    f.settingsFile = setupIni;
    f.version = version;
    for (const std::string& candidate : installationCandidates) {
        // The first candidate present wins, so the order of the list is its priority.
        if (IsFilePresent(candidate)) {
            f.installationFile = candidate;
            break;
        }
    }
    const std::string folder = SplitPath(setupIni).folder;
    // A status file that cannot be read is recorded as the problem but does not stop the
    // gathering.
    if (const auto status = ReadTerminalStatus(StatusFilePath(folder))) {
        f.status = *status;
        f.terminalRunning = IsTerminalRunning(f.status);
    } else {
        f.problem = "cannot read the status file " + StatusFilePath(folder);
    }
    std::string bytes;
    switch (ReadRegularFile(setupIni, bytes)) {
        // Without a settings file, mode and the other settings keep their StatusFacts defaults and
        // no punches are counted.
        case ReadResult::Missing: f.problem = "no settings file " + setupIni + ": the terminal never started"; return f;
        case ReadResult::Unreadable: f.problem = "cannot read the settings file " + setupIni; return f;
        case ReadResult::Read: break;
    }
    try {
        const SettingsFile ini(setupIni);
        // Missing keys take the defaults given here: Semi Online, wizard pending, FTP sending on,
        // and transactions.txt in the settings folder.
        f.mode = ini.ReadInteger("Generale", "Modalita", 1);
        f.firstRunPending = ini.ReadBool("Generale", "PrimoAvvio", true);
        f.ftpSending = ini.ReadBool("FTP", "ExportFTP", true);
        f.pathTrsn = ini.ReadString("FILE", "PathTrsn", folder + "/transactions.txt");
    } catch (const std::exception& error) {
        f.problem = "cannot read the settings file " + setupIni + ": " + error.what();
        return f;
    }
    // Online mode has no files to count, so undelivered stays 0 and no oldest time is read.
    if (!IsFileMode(f.mode)) return f;
    try {
        std::string first;
        // The sending file is counted first. Its lines were moved out of the transactions file
        // before the newer punches arrived, so its first line is the oldest.
        CountLines(SendingFilePath(f.pathTrsn), f.undelivered, first);
        CountLines(f.pathTrsn, f.undelivered, first);
        if (f.undelivered > 0) {
            f.oldestUndelivered = PunchTime(first);
            // A first line that gives no time: the age is not known, so the
            // file's own time stands in for it.
            struct stat st {};
            // The sending file's modification time is preferred. The transactions file's time is
            // used only when the sending file cannot be stat'ed.
            if (f.oldestUndelivered == 0 &&
                (::stat(SendingFilePath(f.pathTrsn).c_str(), &st) == 0 || ::stat(f.pathTrsn.c_str(), &st) == 0))
                f.oldestUndelivered = st.st_mtime;
        }
    } catch (const std::exception& error) {
        // A read failure of either file makes JudgeStatus return UNKNOWN. Any lines counted before
        // the failure stay in undelivered.
        f.problem = error.what();
    }
    return f;
}

StatusJudgement JudgeStatus(const StatusFacts& f, const StatusThresholds& thresholds) {
    // Any problem ends the judgement at once as UNKNOWN, with the problem as the summary, and
    // skips every other check.
    if (!f.problem.empty()) return {StatusVerdict::Unknown, PrintableLine(f.problem)};
    StatusJudgement j;
    std::vector<std::string> said;
    const auto raise = [&j, &said](StatusVerdict verdict, std::string text) {
        // Relies on the enum order Ok < Warning < Critical < Unknown. A worse verdict takes over
        // and its text moves to the front; an equal or milder one is appended. For example, a
        // first-run warning followed by a critical backlog gives CRITICAL with the backlog text
        // first.
        if (verdict > j.verdict) {
            j.verdict = verdict;
            said.insert(said.begin(), std::move(text));  // the worst first
        } else {
            said.push_back(std::move(text));
        }
    };
    const TerminalStatus& s = f.status;
    if (f.firstRunPending) raise(StatusVerdict::Warning, "the first-run wizard has not been finished");
    if (!IsFileMode(f.mode)) {
        // In Online mode only the last online exchange is judged, and a failed one is CRITICAL.
        if (s.onlineExchange.time == 0)
            raise(StatusVerdict::Ok, "Online mode, no file to deliver; no online exchange yet");
        else if (s.onlineExchange.ok)
            raise(StatusVerdict::Ok, "Online mode, no file to deliver; last online exchange " +
                                         Duration(f.now - s.onlineExchange.time) + " ago succeeded");
        else
            raise(StatusVerdict::Critical,
                  "last online exchange failed: " + PrintableLine(s.onlineExchange.reason) + " (Online mode)");
    } else {
        // Login and certificate failures are CRITICAL whatever the backlog. Other kinds only add
        // an OK note after the backlog line, whose age then decides the verdict.
        if (LastSendingFailed(s) && s.lastSendingFailureKind != FtpFailure::Other)
            raise(StatusVerdict::Critical,
                  std::string("last sending failed (") +
                      (s.lastSendingFailureKind == FtpFailure::Login ? "login" : "certificate") +
                      "): " + PrintableLine(s.lastSendingFailureReason));
        std::string pending =
            std::to_string(f.undelivered) + (f.undelivered == 1 ? " punch" : " punches") + " undelivered";
        const std::int64_t age = f.undelivered > 0 ? f.now - f.oldestUndelivered : 0;
        if (f.undelivered > 0) pending += ", the oldest " + Duration(age) + " old";
        if (!f.ftpSending && f.undelivered > 0) pending += " (FTP sending is off)";
        // Ages must be strictly older than the threshold. With the defaults, exactly 7h is OK, 7h
        // plus one second is WARNING, and over 25h is CRITICAL. An empty backlog is OK.
        if (f.undelivered > 0 && age > thresholds.critical) raise(StatusVerdict::Critical, pending);
        else if (f.undelivered > 0 && age > thresholds.warning) raise(StatusVerdict::Warning, pending);
        else raise(StatusVerdict::Ok, pending);
        if (LastSendingFailed(s) && s.lastSendingFailureKind == FtpFailure::Other)
            raise(StatusVerdict::Ok, "last sending failed: " + PrintableLine(s.lastSendingFailureReason));
    }
    // Texts are joined with "; " in the order of said, so the worst comes first.
    for (const std::string& text : said) j.summary += (j.summary.empty() ? "" : "; ") + text;
    return j;
}

std::string StatusPluginText(const StatusFacts& f, const StatusThresholds& t, const StatusJudgement& j) {
    const TerminalStatus& s = f.status;
    // The first line is the status word and the summary, then after " | " the performance data.
    std::string text = std::string("QUORVEL ") + VerdictName(j.verdict) + " - " + j.summary;
    if (f.problem.empty()) {
        // Performance data is written as label=value;warn;crit;min. oldest_age carries the warning
        // and critical thresholds in seconds, and a punch time after now shows as 0s.
        const std::int64_t age = f.undelivered > 0 ? std::max<std::int64_t>(0, f.now - f.oldestUndelivered) : 0;
        text += " | pending=" + std::to_string(f.undelivered) + ";;;0 oldest_age=" + std::to_string(age) + "s;" +
                std::to_string(t.warning) + ";" + std::to_string(t.critical) + ";0";
        // last_success_age appears only once a successful sending has been recorded.
        if (s.lastSendingSuccess != 0)
            text += " last_success_age=" + std::to_string(std::max<std::int64_t>(0, f.now - s.lastSendingSuccess)) +
                    "s;;;0";
    }
    text += "\n";
    const auto line = [&text](const std::string& name, const std::string& value) {
        text += name + ": " + value + "\n";
    };
    const auto outcome = [](const LastOutcome& o) {
        if (o.time == 0) return std::string("never");
        return LocalTime(o.time) + (o.ok ? ", succeeded" : ", failed: " + PrintableLine(o.reason));
    };
    // Then one "name: value" line per fact. The punch lines appear only in the modes that keep
    // files.
    line("mode", ModeName(f.mode) + (IsFileMode(f.mode) ? "" : " (no file to deliver)"));
    line("terminal running", f.terminalRunning ? "yes" : "no");
    if (IsFileMode(f.mode)) {
        line("undelivered punches", std::to_string(f.undelivered) +
                                        (f.undelivered > 0 ? ", the oldest of " + LocalTime(f.oldestUndelivered) : ""));
        line("FTP sending", f.ftpSending ? "on" : "off");
    }
    line("last successful sending", LocalTime(s.lastSendingSuccess));
    line("last failed sending", s.lastSendingFailure == 0 ? "never"
                                                          : LocalTime(s.lastSendingFailure) + ": " +
                                                                PrintableLine(s.lastSendingFailureReason));
    line("last online exchange", outcome(s.onlineExchange));
    line("last time-server reading", outcome(s.timeServerReading));
    line("settings file", PrintableLine(f.settingsFile));
    line("installation file", f.installationFile.empty() ? "none found" : PrintableLine(f.installationFile));
    line("version", f.version);
    return text;
}

std::string StatusJsonText(const StatusFacts& f, const StatusJudgement& j) {
    const TerminalStatus& s = f.status;
    const bool known = f.problem.empty();
    std::string out = "{";
    bool first = true;
    const auto field = [&out, &first](const char* key, const std::string& value) {
        out += first ? "\n  " : ",\n  ";
        first = false;
        out += Json(key) + ": " + value;
    };
    const auto boolean = [](bool value) { return std::string(value ? "true" : "false"); };
    // A reason is written only for a failure. Otherwise it is null, even when old reason text
    // remains in the status.
    const auto reason = [&](const std::string& text, bool failed) {
        return failed ? Json(PrintableLine(text)) : "null";
    };
    field("status", Json(VerdictName(j.verdict)));
    // exit_code is the verdict's enum number, 0 to 3, the same as the plugin exit status.
    field("exit_code", std::to_string(static_cast<int>(j.verdict)));
    field("summary", Json(j.summary));
    field("mode", Json(ModeName(f.mode)));
    field("mode_number", std::to_string(f.mode));
    field("first_run_pending", boolean(f.firstRunPending));
    field("ftp_sending", boolean(f.ftpSending));
    field("terminal_running", boolean(f.terminalRunning));
    // null rather than 0 when the count is unknown, or when Online mode keeps no files.
    field("undelivered_punches", known && IsFileMode(f.mode) ? std::to_string(f.undelivered) : "null");
    field("oldest_undelivered_punch_timestamp", JsonTime(f.undelivered > 0 ? f.oldestUndelivered : 0));
    field("oldest_undelivered_punch_age_seconds",
          f.undelivered > 0 ? std::to_string(std::max<std::int64_t>(0, f.now - f.oldestUndelivered)) : "null");
    field("last_successful_sending_timestamp", JsonTime(s.lastSendingSuccess));
    field("last_failed_sending_timestamp", JsonTime(s.lastSendingFailure));
    field("last_failed_sending_reason", reason(s.lastSendingFailureReason, s.lastSendingFailure != 0));
    field("last_failed_sending_kind",
          s.lastSendingFailure != 0 ? Json(FtpFailureName(s.lastSendingFailureKind)) : "null");
    // null until any sending has been recorded. After that it is true unless the last failure is
    // newer than the last success.
    field("last_sending_success",
          s.lastSendingSuccess == 0 && s.lastSendingFailure == 0 ? "null" : boolean(!LastSendingFailed(s)));
    const auto outcome = [&](const char* name, const LastOutcome& o) {
        const std::string key(name);
        field((key + "_timestamp").c_str(), JsonTime(o.time));
        // Each outcome gives three keys, e.g. last_online_exchange_timestamp,
        // last_online_exchange_success and last_online_exchange_reason. The success and reason
        // keys are null before the first attempt.
        field((key + "_success").c_str(), o.time == 0 ? "null" : boolean(o.ok));
        field((key + "_reason").c_str(), reason(o.reason, o.time != 0 && !o.ok));
    };
    outcome("last_online_exchange", s.onlineExchange);
    outcome("last_time_server_reading", s.timeServerReading);
    field("settings_file", Json(f.settingsFile));
    field("installation_file", f.installationFile.empty() ? "null" : Json(f.installationFile));
    field("version", Json(f.version));
    field("time", std::to_string(f.now));
    return out + "\n}\n";
}

std::string StatusPrometheusText(const StatusFacts& f) {
    const TerminalStatus& s = f.status;
    std::string out;
    const auto metric = [&out](const char* name, const char* help, const std::string& sample) {
        out += std::string("# HELP ") + name + " " + help + "\n# TYPE " + name + " gauge\n";
        // An empty sample leaves only the HELP and TYPE lines, so the series is absent instead of
        // reading 0.
        if (!sample.empty()) out += name + sample + "\n";
    };
    const auto value = [](std::int64_t v) { return " " + std::to_string(v); };
    // Punch figures are exported only when the facts are complete and the mode keeps files.
    const bool known = f.problem.empty() && IsFileMode(f.mode);
    metric("quorvel_undelivered_punches", "Punches in the transactions and sending files, not yet delivered.",
           known ? value(static_cast<std::int64_t>(f.undelivered)) : "");
    metric("quorvel_oldest_undelivered_punch_timestamp_seconds",
           "Time of the oldest punch not yet delivered (none when all are delivered).",
           known && f.undelivered > 0 ? value(f.oldestUndelivered) : "");
    metric("quorvel_last_successful_sending_timestamp_seconds",
           "Time of the last successful FTP sending of the transactions file.",
           s.lastSendingSuccess != 0 ? value(s.lastSendingSuccess) : "");
    metric("quorvel_last_sending_success", "1 when the last FTP sending succeeded, 0 when it failed.",
           s.lastSendingSuccess == 0 && s.lastSendingFailure == 0 ? "" : value(LastSendingFailed(s) ? 0 : 1));
    metric("quorvel_terminal_running", "1 while the terminal runs with its windows.", value(f.terminalRunning ? 1 : 0));
    // quorvel_info carries the version and the mode as labels, with the constant value 1.
    metric("quorvel_info", "The terminal's program version and mode.",
           "{version=\"" + PrometheusLabel(f.version) + "\",mode=\"" + PrometheusLabel(ModeName(f.mode)) + "\"} 1");
    return out;
}
