#pragma once
// The log's lines while a GlitchLog lives (written up to the given level meanwhile), in a
// folder of its own that goes with it; and a named case checked with it from both seats.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "card_harness.h"
#include "common/log.h"

namespace cards_test {

class GlitchLog {
public:
    explicit GlitchLog(const std::string& name, int level = 2)
        : m_name(name), m_folder(QM_Misc::GetLogFolder()), m_level(QM_Misc::GetLogLevel()) {
        m_dir = std::filesystem::temp_directory_path() /
                (name + "_log_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
        QM_Misc::SetLogFolder(m_dir);
        QM_Misc::SetLogLevel(level);
        QM_Misc::OpenLog(m_name);
    }
    ~GlitchLog() {
        QM_Misc::SetLogLevel(m_level);
        QM_Misc::OpenLog(m_name);
        QM_Misc::SetLogFolder(m_folder);
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    GlitchLog(const GlitchLog&) = delete;
    GlitchLog& operator=(const GlitchLog&) = delete;

    std::vector<std::string> Lines(const std::string& part) const {
        std::vector<std::string> out;
        std::ifstream in(QM_Misc::GetLogName());
        for (std::string line; std::getline(in, line);) {
            if (line.find(part) != std::string::npos) out.push_back(line);
        }
        return out;
    }
    std::vector<std::string> Glitches() const { return Lines("GLITCH"); }

private:
    std::string m_name;
    std::filesystem::path m_folder;
    std::filesystem::path m_dir;
    int m_level;
};

// Plays the named harness case from both seats: every probe holds, the seats' state hashes
// agree step by step, and no GLITCH line is logged.
inline void ExpectCaseHoldsOnBothSeats(const std::string& name) {
    SCOPED_TRACE(name);
    const card_harness::CaseMaker* maker = card_harness::FindCase(name);
    ASSERT_NE(maker, nullptr);
    GlitchLog log(name);
    const card_harness::CaseReport report = card_harness::RunBothSeats((*maker)());
    EXPECT_TRUE(report.ok()) << report.Text();
    ASSERT_EQ(report.runs.size(), 2u);
    EXPECT_EQ(report.runs[0].hashes, report.runs[1].hashes);
    const std::vector<std::string> glitches = log.Glitches();
    EXPECT_TRUE(glitches.empty()) << glitches.front();
}

}  // namespace cards_test
