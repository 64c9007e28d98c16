#pragma once
// The certificates of the TLS tests, made at run time in a folder of the
// test's by tests/support/make_test_certs.py (python3-openssl), all for
// 127.0.0.1: an authority and its server certificates, one of them for
// another name, and a second authority with a server of its own.
#include <stdexcept>
#include <string>

#include "ChildProcess.h"
#include "Hermetic.h"

struct TestCertificates {
    explicit TestCertificates(const std::string& folder) : folder(MakeFolder(folder)) {
        const pid_t pid = StartChild({"/usr/bin/python3", MAKE_TEST_CERTS, folder}, EnvironmentWith({}));
        if (ExitStatusOf(pid) != 0) throw std::runtime_error("could not make the test certificates in " + folder);
    }

    std::string Authority() const { return folder + "/ca.pem"; }          // the authority a test trusts by CaFile
    std::string Server() const { return folder + "/server.pem"; }         // 127.0.0.1, from Authority()
    std::string WrongName() const { return folder + "/wrong-name.pem"; }  // another name, from Authority()
    std::string Expired() const { return folder + "/expired.pem"; }       // 127.0.0.1, from Authority(), expired
    std::string Stranger() const { return folder + "/stranger.pem"; }     // 127.0.0.1, from the second authority
    // A store holding only the second authority, as the system's store would.
    std::string SystemStore() const { return folder + "/system"; }

    std::string folder;
};
