#pragma once

#include "gui/EmuProgWinallg.h"
#include "gui/PortFactory.h"
#include "sim/BoxEngine.h"
#include "sim/SimClock.h"
#include "support/TestFiles.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace marbek::test {

// A door the worker thread waits at until the test opens it.
class Gate {
  public:
    void Close();
    void Open();
    void Pass(); // waits while closed

  private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = true;
};

// The simulated box in memory on a driven clock, as the window's port
// factory, with two things no real box does on request: a port that waits at
// a gate when it opens (so a test sees a dialogue while it runs), and a port
// that throws something other than a port error (a fault in the dialogue).
class TestPorts final : public gui::PortFactory {
  public:
    explicit TestPorts(sim::BoxOptions options = {});

    [[nodiscard]] std::vector<std::string> PortNames() override { return names; }
    [[nodiscard]] std::vector<gui::PortEntry> PortEntries() override;
    [[nodiscard]] std::unique_ptr<ComPort> MakePort(const PortChoice& choice) override;
    [[nodiscard]] Clock& DialogueClock() override { return clock; }

    std::vector<std::string> names{"ORBA simulator"};
    std::vector<std::string> descriptions; // of names, by place; missing ones empty
    sim::SimClock clock;
    sim::BoxEngine box;
    Gate openGate;
    std::atomic<bool> throwOnWrite{false};
    std::atomic<int> portsMade{0};
};

// A window of its own for each test, in a scratch working directory (where
// the log files land), with its own settings file, a file chooser that
// returns `chosen`, an error box that collects `errors`, and TestPorts.
class WindowTest : public testing::Test {
  protected:
    WindowTest();
    ~WindowTest() override;

    // Creates the window (FormCreate) and shows it until it is active
    // (FormActivate).
    gui::TForm1& Start();
    // Creates the window without showing it.
    gui::TForm1& Create();
    // Closes the window (FormClose); false when it stayed open.
    bool Close();

    void WriteSettings(std::string_view text) const { WriteText(settingsPath, text); }
    [[nodiscard]] std::string SettingsText() const { return ReadText(settingsPath); }
    [[nodiscard]] QStringList MemoLines() const;
    [[nodiscard]] sMemory& Mem(int imageNo) const { return form->Images().Mem(imageNo); }
    [[nodiscard]] std::uint8_t Byte(int imageNo, std::size_t at) const {
        return form->Images().Buffer(imageNo)[at];
    }

    // Clicks a button or radio button as the user does.
    static void Click(QWidget* control);
    // Opens path through "Open File".
    void Open(const std::string& path);
    // Opens the EPROM type list, moves to item `item` with the keys and takes
    // it with Return, as a user does.
    void PickEprom(int item) const;
    // Waits (processing events) until the running dialogue has ended.
    [[nodiscard]] bool WaitForDialogue() const;

    std::filesystem::path previousDir;
    TempDir dir;
    std::string settingsPath;
    std::string settingsNotKept; // with an empty settingsPath: the memo's line
    QString chosen;
    std::vector<QString> errors;
    std::shared_ptr<TestPorts> ports;
    // When set, the window's ports instead of `ports` (a real device).
    std::shared_ptr<gui::PortFactory> portFactory;
    std::unique_ptr<gui::TForm1> form;

  private:
    gui::FormServices Services();
};

// Drops urls on the window through the events the platform delivers.
// Returns whether the window took the drop.
bool Drop(QWidget& window, const QList<QUrl>& urls);

// Intel HEX data record of bytes at address, with its checksum.
[[nodiscard]] std::string HexRecord(std::uint16_t address, const Bytes& bytes);
inline constexpr const char* kHexEnd = ":00000001FF\n";

// The load's CRC line for bytes: "CRC16: 0x1234".
[[nodiscard]] QString CrcLine(const Bytes& bytes);

} // namespace marbek::test
