#pragma once
// Golden PCM of the audio tests: the committed bytes every build must render exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vxal_test {

// Compares with the committed golden file, or writes it when KW_UPDATE_GOLDENS is set.
inline ::testing::AssertionResult MatchesGolden(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = std::string(KW_VXAL_GOLDEN_DIR) + "/" + name + ".pcm";
    if (std::getenv("KW_UPDATE_GOLDENS")) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
        return ::testing::AssertionSuccess();
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) return ::testing::AssertionFailure() << "missing golden " << path;
    const std::vector<uint8_t> want((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (want.size() != bytes.size()) {
        return ::testing::AssertionFailure() << name << ": " << bytes.size() << " bytes, golden " << want.size();
    }
    for (size_t i = 0; i < want.size(); ++i) {
        if (want[i] != bytes[i]) return ::testing::AssertionFailure() << name << ": first difference at byte " << i;
    }
    return ::testing::AssertionSuccess();
}

} // namespace vxal_test
