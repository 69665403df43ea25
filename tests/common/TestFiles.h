#pragma once
// Small helpers of tests that run code or processes and read what they wrote.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace testsupport {

// A fresh, empty folder for the running test: the prefix, the test's name and this process's
// id, so that test programs running side by side (other checkouts, other trees) never share one.
inline std::filesystem::path ScratchFolder(const std::string& prefix) {
    std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                (prefix + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                                 std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// The whole content of a file; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// What `action` writes to standard output (through the descriptor, so C stdio counts too).
template <typename Action>
std::string Captured(Action action) {
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

} // namespace testsupport
