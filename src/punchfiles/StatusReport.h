#pragma once
// What `quorvel-config status` tells monitoring tools about a terminal: the
// facts (settings, status file, punches not yet delivered), their judgement
// by the monitoring-plugin conventions (Nagios, Icinga, Checkmk, Zabbix's
// agents: exit 0 OK, 1 WARNING, 2 CRITICAL, 3 UNKNOWN), and the three texts:
// the plugin's summary line with performance data and the details, JSON,
// and the Prometheus text format for node_exporter's textfile collector.
#include "punchfiles/TerminalStatus.h"

#include <cstdint>
#include <string>
#include <vector>

struct StatusFacts {
    std::int64_t now = 0;          // Unix seconds
    std::string settingsFile;      // the setup.ini read
    std::string problem;           // why the facts are incomplete (UNKNOWN); empty when they are not
    std::int32_t mode = 1;         // Modalita: 0 Online, 1 Semi Online, 2 Offline
    bool firstRunPending = false;  // PrimoAvvio: the wizard has not been finished
    bool ftpSending = false;       // ExportFTP
    std::string pathTrsn;
    TerminalStatus status;
    bool terminalRunning = false;
    std::uint64_t undelivered = 0;       // lines of the sending and transactions files
    std::int64_t oldestUndelivered = 0;  // the first such line's punch time; 0: none
    std::string installationFile;        // the installation file in use; empty: none found
    std::string version;
};

// Reads the facts of the terminal whose settings file is `setupIni`; its
// status file lies beside it. Only reads: nothing is created or changed.
StatusFacts GatherStatusFacts(const std::string& setupIni, const std::vector<std::string>& installationCandidates,
                              std::int64_t now, const std::string& version);

// The age of the oldest undelivered punch beyond which the terminal is
// WARNING and CRITICAL; the defaults fit a six-hourly sending.
struct StatusThresholds {
    std::int64_t warning = 7 * 3600;
    std::int64_t critical = 25 * 3600;
};

enum class StatusVerdict { Ok = 0, Warning = 1, Critical = 2, Unknown = 3 };

struct StatusJudgement {
    StatusVerdict verdict = StatusVerdict::Ok;
    std::string summary;  // one line, UTF-8, no control character
};

StatusJudgement JudgeStatus(const StatusFacts& facts, const StatusThresholds& thresholds);

// "QUORVEL OK - <summary> | pending=... oldest_age=...", then one line per fact.
std::string StatusPluginText(const StatusFacts& facts, const StatusThresholds& thresholds,
                             const StatusJudgement& judgement);
// One JSON object with the same facts (the key names are documented in the manual page).
std::string StatusJsonText(const StatusFacts& facts, const StatusJudgement& judgement);
// The Prometheus text exposition format: HELP, TYPE and the samples.
std::string StatusPrometheusText(const StatusFacts& facts);

// "90", "90s", "45m", "7h", "2d": seconds; -1 when not such a text.
std::int64_t ParseDuration(const std::string& text);

// The name of a mode: "Online", "Semi Online", "Offline", else "mode <n>".
std::string ModeName(std::int32_t mode);
