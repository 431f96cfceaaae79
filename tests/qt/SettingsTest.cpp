/*
 * Checks that QtSettings brings values back unchanged from its file and that a value survives a
 * kill once its Save has been acknowledged. The kill test starts a writer process that saves
 * bursts of three values and prints each burst's number after the save. AckReader turns that
 * output into numbers, the parent kills the writer at a varying point, and a new QtSettings on the
 * same file must then hold each acknowledged burst of this run and the earlier ones.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "platform/qt/QtSettings.h"

namespace nolvi::qttest {
namespace {

TEST(QtSettingsTest, ValuesRoundTripAndSurviveReopening) {
    TempFolder dir;
    const auto file = dir.Path() / "settings.ini";
    // Texts that an ini file could confuse with its own syntax: separators, comment signs,
    // escapes, a leading @, outer spaces, a line break, an empty value and UTF-8 letters.
    const std::vector<std::string> texts = {
        "",           "plain",      "a, b, c",           "@Variant(x)",
        "line\nnext", "  spaced  ", "\xC3\xA9t\xC3\xA9", "semi;colon=equals#hash",
        "back\\slash"};
    // Compared for exact equality after reopening, so the stored form has to keep enough digits to
    // give back the same float.
    const std::vector<float> floats = {0.1f, -3.5f, 1e-7f, 123456.789f,
                                       std::numeric_limits<float>::max()};
    {
        QtSettings s(file);
        for (std::size_t i = 0; i < texts.size(); ++i)
            s.SetString("text " + std::to_string(i), texts[i]);
        for (std::size_t i = 0; i < floats.size(); ++i)
            s.SetFloat("float" + std::to_string(i), floats[i]);
        s.SetInt("APIManager - CurrentApiNameKey", -42);
        s.SetInt("gui_set0", std::numeric_limits<int>::max());
        s.SetString("login", "rider@example.org");
        s.Save();
    }
    // The writing object has been destroyed, so everything read from here on comes from the file.
    QtSettings s(file);
    EXPECT_TRUE(s.Healthy());
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(s.GetString("text " + std::to_string(i)), texts[i]) << i;
    for (std::size_t i = 0; i < floats.size(); ++i)
        EXPECT_EQ(s.GetFloat("float" + std::to_string(i)), floats[i]) << i;
    EXPECT_EQ(s.GetInt("APIManager - CurrentApiNameKey"), -42);
    EXPECT_EQ(s.GetInt("gui_set0"), std::numeric_limits<int>::max());

    // Missing keys and values of another type give the fallback.
    EXPECT_FALSE(s.HasKey("absent"));
    EXPECT_EQ(s.GetInt("absent", 9), 9);
    EXPECT_EQ(s.GetString("absent", "fb"), "fb");
    EXPECT_EQ(s.GetInt("login", 5), 5);
    EXPECT_EQ(s.GetFloat("login", 2.5f), 2.5f);

    s.DeleteKey("login");
    EXPECT_FALSE(s.HasKey("login"));
    EXPECT_TRUE(s.HasKey("gui_set0"));
    s.DeleteAll();
    s.Save();
    EXPECT_FALSE(s.HasKey("gui_set0"));
    // A new object on the same file shows that the deletion was saved and not just made in memory.
    EXPECT_FALSE(QtSettings(file).HasKey("text 1"));
}

// Reads acknowledged burst numbers ("<n>\n") from the child's pipe.
class AckReader {
public:
    // The descriptor is borrowed: the caller closes it after the last read.
    explicit AckReader(int fd) : fd_(fd) {}
    // Blocks until a full line arrives; false at the end of the pipe.
    bool Next(int& value) {
        for (;;) {
            // Buffered lines are served before the next read, since one read may bring several:
            // "3\n4\n" gives 3 now and 4 on the next call without blocking.
            if (auto nl = buffer_.find('\n'); nl != std::string::npos) {
                value = std::stoi(buffer_.substr(0, nl));
                buffer_.erase(0, nl + 1);
                return true;
            }
            char chunk[256];
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            // Zero is the end of the pipe and a negative result an error; a line without its
            // newline is dropped, as it was never fully acknowledged.
            if (n <= 0) return false;
            buffer_.append(chunk, std::size_t(n));
        }
    }

private:
    int fd_;
    std::string buffer_;
};

TEST(QtSettingsTest, KillInTheMiddleOfWriteBurstsLosesNoAcknowledgedValue) {
    TempFolder dir;
    const std::string file = (dir.Path() / "settings.ini").string();
    // The fixed seed gives the same sequence of kill points on each execution, though the exact
    // moment of a kill still depends on timing.
    std::mt19937 random(20240611);
    std::vector<std::pair<std::string, int>> acknowledged;  // prefix, burst number
    for (int run = 0; run < 10; ++run) {
        const std::string prefix = "run" + std::to_string(run) + "-";
        int fds[2];
        // O_CLOEXEC closes both pipe ends in the writer at exec. The copy that dup2 makes as its
        // stdout does not inherit the flag and stays open.
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        std::vector<char*> argv = {const_cast<char*>(NOLVI_SETTINGS_WRITER),
                                   const_cast<char*>(file.c_str()),
                                   const_cast<char*>(prefix.c_str()), nullptr};
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        // The parent has closed its own write end, without which the reader would never see the
        // end of the pipe after the child's death.
        AckReader acks(fds[0]);
        // A draw of 5 stops the reading loop at last = 4, after five acknowledged bursts.
        const int killAfter = std::uniform_int_distribution<int>(5, 60)(random);
        int n = -1, last = -1;
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(acks.Next(last));
        // A lock left behind by the previous kill must not hold the first write up.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
        while (last + 1 < killAfter && acks.Next(n)) last = n;
        // The child is now inside its next burst of writes.
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // A writer that returned 3 for unhealthy settings, or 127 because exec failed, exits
        // normally and is caught here.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";
        while (acks.Next(n)) last = n;  // acknowledged before the kill
        ::close(fds[0]);
        ASSERT_GE(last, 0);
        // Burst last + 1 may be half written and is left out, since the writer never confirmed it.
        // The list grows over all runs, so a later kill that damages older values is noticed too.
        for (int i = 0; i <= last; ++i) acknowledged.emplace_back(prefix, i);

        QtSettings s(file);
        ASSERT_TRUE(s.Healthy()) << "run " << run;
        for (const auto& [p, i] : acknowledged) {
            const std::string key = p + std::to_string(i);
            // The expected values mirror the writer's formulas. Burst 3 has the text "value 3"
            // followed by 40 x, the number 21 and the ratio 0.375; eighths of such small numbers
            // are exact in a float, so plain equality holds.
            ASSERT_EQ(s.GetString(key + "/text"),
                      "value " + std::to_string(i) + std::string(40, 'x'))
                << key;
            ASSERT_EQ(s.GetInt(key + "/number", -1), i * 7) << key;
            ASSERT_EQ(s.GetFloat(key + "/ratio", -1), float(i) / 8.f) << key;
        }
    }
}

}  // namespace
}  // namespace nolvi::qttest
