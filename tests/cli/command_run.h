// Running the zantiq command from a test, a folder of files for it, session
// scripts run from that folder, and the occurrences of a text counted.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zantiq::testing {

struct CommandRun {
    std::string out;
    std::string err;
    int code = -1;
};

// Runs the command with `arguments` (shell words), capturing both streams.
inline CommandRun Zantiq(const std::string& arguments)
{
    // Tests run in parallel processes, so each run has its own file.
    std::string errPath = ::testing::TempDir() + "zantiq_stderr_XXXXXX";
    int descriptor = mkstemp(errPath.data());
    if (descriptor >= 0)
        close(descriptor);
    std::string command = std::string(ZANTIQ_CLI_PATH) + " " + arguments + " 2>" + errPath;
    CommandRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return run;
    std::array<char, 4096> buffer;
    std::size_t got;
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.out.append(buffer.data(), got);
    int status = pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (FILE* err = fopen(errPath.c_str(), "r")) {
        while ((got = fread(buffer.data(), 1, buffer.size(), err)) > 0)
            run.err.append(buffer.data(), got);
        fclose(err);
    }
    std::remove(errPath.c_str());
    return run;
}

// The whole of the file at `path`; empty when it cannot be read.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// How often `part` stands in `text`, occurrences not overlapping.
inline std::size_t Count(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + std::max<std::size_t>(part.size(), 1)))
        ++count;
    return count;
}

// A folder of the test's own, removed when the test ends.
class FileFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = ::testing::TempDir() + "zantiq_files_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override
    {
        std::error_code status;
        std::filesystem::remove_all(folder_, status);
    }

    // Writes `contents` to the file `name` of the folder; its path.
    std::string Write(const std::string& name, const std::string& contents) const
    {
        std::string path = (folder_ / name).string();
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    // The whole of the file `name` of the folder.
    std::string Read(const std::string& name) const { return ReadFile((folder_ / name).string()); }

    std::filesystem::path folder_;
};

// Session scripts run by "zantiq run" from the test's folder.
class RunScript : public FileFolder {
protected:
    // Runs the script `text`, written to the folder as `name`.
    CommandRun Run(const std::string& text, const std::string& name = "session.zq")
    {
        path_ = Write(name, text);
        return Zantiq("--xll " + std::string(ZANTIQ_XLL_PATH) + " run " + path_);
    }

    std::string path_;
};

}  // namespace zantiq::testing
