#pragma once

#include "app/ImageMap.h"
#include "app/ImageSet.h"
#include "app/Send.h"
#include "link/Clock.h"
#include "link/ComPort.h"
#include "link/Link.h"
#include "sim/BoxEngine.h"

#include <array>
#include <filesystem>
#include <memory>
#include <string>

namespace marbek::web {

// The page's status line after a command: the window's words for how it
// ended, and whether that was a failure (shown in red).
struct PageOutcome {
    std::string text;
    bool failed = false;
};

// Which port the page's "COM Port" box has chosen.
enum class PagePort {
    Simulator, // "ORBA simulator": the box compiled into the page
    WebSerial, // the port the browser granted (WebSerialPort)
};

// What the page holds between its calls: the two images, the simulated box
// and the chosen port, and the link over them. The commands are the
// window's, made of the same app calls; the page only draws what they give.
// One command runs at a time (the page locks its buttons while one runs).
class PageSession {
  public:
    // clock: borrowed, must outlive the session. serialPort: the port the
    // browser grants, used when PagePort::WebSerial is chosen.
    PageSession(Clock& clock, std::unique_ptr<ComPort> serialPort);
    ~PageSession();
    PageSession(const PageSession&) = delete;
    PageSession& operator=(const PageSession&) = delete;

    [[nodiscard]] ImageSet& Images() noexcept { return images_; }
    [[nodiscard]] sim::BoxEngine& Box() noexcept { return box_; }

    void UsePort(PagePort port);
    // Asked between the steps and frames of every dialogue.
    void SetStopRequest(StopRequest stopRequested) {
        link_.stopRequested = std::move(stopRequested);
    }

    // Loads path (in the page's file system) into the image of a selector
    // entry, as the window's "Open File" does (a switch entry loads
    // nothing); the memo lines go to memo.
    [[nodiscard]] PageOutcome Load(int entry, const std::filesystem::path& path,
                                   const LoadOptions& options, const MemoSink& memo);
    // Reloads image imageNo's file after it changed and settled, as the
    // window does (ReloadChangedFile); the memo lines go to memo.
    [[nodiscard]] PageOutcome ReloadChanged(int imageNo, const LoadOptions& options,
                                            const MemoSink& memo);
    // The map of image 1 or 2 as its last load left it.
    [[nodiscard]] ImageMap MapOf(int imageNo);
    // The ELF names of image 1 or 2's last load; nullptr for other files.
    [[nodiscard]] const ImageNames* NamesOf(int imageNo) const {
        return names_.at(static_cast<std::size_t>(imageNo - 1)).get();
    }

    // "Send ORBA" for a selector entry (an image or a half switch).
    [[nodiscard]] PageOutcome Send(int entry, const SendControls& controls, const MemoSink& memo,
                                   const ProgressSink& progress);
    // "Test ORBA Con" and "Reset ORBA".
    [[nodiscard]] PageOutcome Test(const MemoSink& memo);
    [[nodiscard]] PageOutcome Reset(const MemoSink& memo);

  private:
    Clock& clock_;
    ImageSet images_;
    sim::BoxEngine box_;
    std::unique_ptr<ComPort> simulatorPort_;
    std::unique_ptr<ComPort> serialPort_;
    Link link_;
    // The runs the last load of each image wrote twice with different values.
    std::array<std::vector<AddressRange>, 2> overlaps_;
    // The ELF names of the last load of each image; null: none.
    std::array<std::shared_ptr<const ImageNames>, 2> names_;
};

} // namespace marbek::web
