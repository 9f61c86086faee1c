#pragma once

#include "app/ImageNames.h"
#include "app/ImageSet.h"
#include "core/AddressRange.h"
#include "core/Settings.h"
#include "gui/FormServices.h"
#include "link/DownloadImage.h"
#include "link/Link.h"
#include "link/TransferLog.h"

#include <QtCore/QStringList>
#include <QtWidgets/QWidget>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QFileDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace marbek::gui {

class DialogueWorker;
class EpromComboBox;
class GrowingLayout;
class FileFollower;
class HexGrid;
class ImageMapBar;
class RadioGroup;
class WindowMenus;

// The main window "MARBEK beta <major>.<minor>": the page control (hex dump,
// image selector, option group) above the panel (memo, port row, test and
// reset, file row, progress and send), placed at fixed pixels in an area of
// 843 x 574; around them the menu bar, the map of the shown image and the
// status line (WindowRoom.cpp). The window can be resized and maximised,
// never below its first size: the dump's rows, the map and the memo take the
// extra room, the dump's columns, the option panel and the buttons keep
// their size, and a wide window puts the panel beside the page control
// (GrowingLayout). A file dropped on the window opens as Open File opens it.
//
// The window owns the two image records and buffers, the firmware buffer,
// the link timing and its controls for its whole life. Every control carries
// the object name of its field. Handlers are public so that a test can call
// one directly; the controls call them through their signals:
//   - a check box's state or an edit's text set from code fires its handler
//     whenever the value changes, as a user's change does;
//   - ComboBoxEprom's handler runs each time its list closes, never when an
//     item is selected from code.
// An exception that leaves a handler is shown in the error box
// (FormServices::showError) and the window goes on.
//
// Device dialogues (test, reset, send) run on one worker thread. While one
// runs, the controls that could start another or change what it reads are
// disabled (LockedControls), all but SendButton, which reads "Stop" and
// stops the dialogue at its next step ("Transfer cancelled"); its lines
// reach Memo1 in order. Closing the window stops it the same way, waits for
// it to end and then closes.
class TForm1 final : public QWidget {
    Q_OBJECT

  public:
    // Builds the controls, then runs FormCreate. `services` says where the
    // settings file is, how a file is chosen, how errors are shown and where
    // the dialogues talk to (see FormServices).
    explicit TForm1(FormServices services, QWidget* parent = nullptr);
    // FormDestroy: waits for a running dialogue to end.
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    static constexpr std::size_t kFirmwareSize = 32768;
    static constexpr int kNoEntryApplied = 4;
    static constexpr const char* kSendCaption = "Send ORBA";
    static constexpr const char* kStopCaption = "Stop";
    static constexpr const char* kBaseAddressHint =
        "Address in a HEX or S-record file that becomes the EPROM's address 0";

    // Controls, named as their object names.
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QWidget* TabSheet3 = nullptr;
    QWidget* TabSheet4 = nullptr;
    QLabel* Label5 = nullptr;
    HexGrid* StringGrid1 = nullptr;
    RadioGroup* MemoryRadioGroup = nullptr;
    QGroupBox* GroupBoxOption = nullptr;
    QCheckBox* CheckBoxClearMemory = nullptr;
    QCheckBox* CheckBoxVerify = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QCheckBox* CheckBoxReset = nullptr;
    QCheckBox* CheckBoxSendOnChange = nullptr;
    QLineEdit* EditResetTime = nullptr;
    EpromComboBox* ComboBoxEprom = nullptr;
    QLineEdit* EditOffset = nullptr;
    QLineEdit* EditBaseAddress = nullptr;
    QLineEdit* EditChecksum = nullptr;
    HexGrid* StringGridUpdate = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* Label3 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLabel* Label4 = nullptr;
    QComboBox* ComboPortBox = nullptr;
    QPushButton* ButtonRefresh = nullptr;
    QPushButton* ConnectButton = nullptr;
    QPushButton* ButtonReset = nullptr;
    QLineEdit* EditFileName = nullptr;
    QPushButton* ButtonReloadFile = nullptr;
    QPushButton* FileOpenButton = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* SendButton = nullptr;
    // The file dialog, made when first asked for (OpenHexFileDialog).
    QFileDialog* OpenHexFile = nullptr;
    [[nodiscard]] QFileDialog& OpenHexFileDialog();
    // Around the controls above.
    WindowMenus* Menus = nullptr;
    ImageMapBar* MapBar = nullptr;
    QLabel* StatusLine = nullptr;

    // The area the controls above were placed in.
    static constexpr int kClassicWidth = 843;
    static constexpr int kClassicHeight = 574;

    // Start-up and end.
    void FormCreate();
    // Runs at the first showing, whether or not the window is ever
    // activated, and at each activation.
    void FormActivate();
    void FormClose();
    void FormDestroy();

    // Open and reload. Return in EditFileName opens the path typed there as
    // Open File opens a chosen one; OpenAtStart opens a file named on the
    // command line into image 1 (its entry selected).
    void FileOpenButtonClick();
    void EditFileNameReturnPressed();
    void OpenAtStart(const QString& path);
    void ButtonReloadFileClick();
    // The file loaded into image 1 or 2 has changed on disk and settled
    // (FileFollower): reloaded as the reload button would, when the load is
    // of a whole file (TakesChangedFile; else the memo says why, once), and
    // then sent when it is the selected image and its "Send on change" is
    // ticked. While a dialogue runs, this waits until it has ended.
    void FileChangedOnDisk(int imageNo);

    // Device dialogues; each returns at once and runs on the worker thread.
    void SendButtonClick();
    void ConnectButtonClick();
    void ButtonResetClick();

    // Recent files (File menu), Help > About, the map's "Go to".
    void OpenRecent(const QString& path);
    void ShowAbout();
    [[nodiscard]] QString AboutText() const;
    void GoToAddress(std::uint32_t address);
    // The files opened last, newest first (at most kMaxRecentFiles).
    [[nodiscard]] const QStringList& RecentFiles() const noexcept { return recentFiles_; }
    // The image the dump and the map show: 1 or 2.
    [[nodiscard]] int ShownImage() const noexcept { return shownImage_; }

    // Port list and page tabs.
    void ButtonRefreshClick();
    void PageControl1Change();

    // Image selector and option controls.
    void MemoryRadioGroupClick();
    void ApplyImageOptions();
    void ShowResetTime(std::int32_t& time);
    void CheckBoxVerifyClick();
    void CheckBox3Click();
    void CheckBoxResetClick();
    void CheckBoxSendOnChangeClick();
    void EditResetTimeChange();
    // "Base address" of an image entry, checked as it changes: text that is
    // no address (ParseAddressText) turns red with the reason in the tool
    // tip, leaves the record as it was, and is refused by a load of a record
    // file and by a send. An address (empty or 0: no base) set from code is
    // taken at once; typed, once the typing is done (Return, or the focus
    // leaves the field: EditBaseAddressDone). Taken, it is stored in the
    // record, and an image that holds a record file is reloaded with it.
    void EditBaseAddressChange();
    // "Checksum" of an image entry: a checksum's text (ParseChecksumText) is
    // stored in the record at once, empty as none; other text leaves the
    // record as it was, and a load refuses it.
    void EditChecksumChange();
    void EditBaseAddressDone();
    // "Offset Address" belongs to the next binary load: the status line says
    // so while it differs from the offset the shown binary image has.
    void EditOffsetChange();
    void ComboBoxEpromCloseUp();

    // State, for the handlers' callers and for tests.
    [[nodiscard]] ImageSet& Images() noexcept { return images_; }
    [[nodiscard]] std::span<const std::uint8_t> FirmwareBuf() const noexcept {
        return firmwareBuf_;
    }
    [[nodiscard]] int LastImageIndex() const noexcept { return lastImageIndex_; }
    [[nodiscard]] const LinkTiming& Timing() const noexcept { return timing_; }
    [[nodiscard]] const std::string& SettingsPath() const noexcept {
        return services_.settingsPath;
    }
    // True from the start of a device dialogue until its controls are unlocked.
    [[nodiscard]] bool DialogueRunning() const noexcept;
    // What a dialogue disables while it runs, in the order it disables them;
    // SendButton is enabled again at once, as the dialogue's Stop.
    [[nodiscard]] std::vector<QWidget*> LockedControls() const;
    // The port box as the link will see it at the next dialogue.
    [[nodiscard]] PortChoice CurrentPortChoice() const;
    // The device the port box names: a listed item's device (its text also
    // shows the description), or the text typed in the box.
    [[nodiscard]] QString CurrentPortDevice() const;
    // What a port stored in the settings file but not present at start shows.
    static constexpr const char* kAbsentPortMark = " (absent)";

  signals:
    // A device dialogue has ended and the controls are unlocked again.
    void DialogueEnded();

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // How the controls come back after a dialogue.
    enum class Unlock {
        EnableAll,       // the send: every locked control enabled
        RestorePrevious, // test and reset: as they were before
    };
    // What the status line says after a command.
    struct Outcome {
        std::string text; // empty: the line stays as it was
        bool failed = false;
        bool warns = false; // a load with warnings (failed wins)
    };
    using DialogueJob =
        std::function<Outcome(Link& link, const MemoSink& memo, const ProgressSink& progress)>;

    void CreateControls();
    void CreatePageControl();
    void CreateOptionGroup(QWidget* page, int groupWidth);
    void CreatePanel();
    // The menu bar, the map bar and the status line around the controls,
    // and the room the window gives them as it grows.
    void CreateRoom();
    void ConnectRoom();
    void ConnectHandlers();
    // Runs a handler; an exception that leaves it goes to the error box.
    void Guarded(const std::function<void()>& handler);
    void ShowError(const QString& message);

    void ReadSettingsIntoWindow();
    // The stored place, on a screen that exists now; the first size otherwise.
    void RestorePlace(const std::optional<WindowPlace>& place);
    [[nodiscard]] WindowPlace CurrentPlace() const;
    void RememberRecent(const QString& path);
    // The dump and the map show image imageNo (1 or 2).
    void ShowImage(int imageNo);
    void RefreshMap();
    void ShowDumpRange();
    // The dump's first row shows address (its row); the page stays as it is.
    void ScrollDumpTo(std::uint32_t address);
    // After an open: the dump shows the row of the shown image's first
    // loaded byte.
    void ShowFirstDataRow();
    void ShowOutcome(const Outcome& outcome);
    // The frames of a send: the bar at percent, the status line the
    // progress line (ProgressLineText) with its rate and time left.
    void ShowProgress(int percent, const QString& line);
    // The dropped file, if the drop is one local file the window can open now.
    [[nodiscard]] std::optional<QString> DroppedFile(const QMimeData* data) const;
    void FillPortList();
    // The port stored in the settings file: its item when listed, else typed.
    void SelectStoredPort(const std::string& port);
    // Open File's work once a path is known: a missing file is an error.
    void OpenPath(const QString& path);
    LoadReport LoadIntoSelectedImage(const std::filesystem::path& path);
    // Follows the file of an image's record from now on (FileChangedOnDisk).
    void FollowFile(int imageNo);
    // True when the load was taken into the image.
    [[nodiscard]] bool ReloadChangedFile(int imageNo);
    void StartSend();

    // The load options as the window shows them (WindowLoadOptions.cpp).
    // What every load of image imageNo takes, the one place they are built:
    // for the selected image the option controls (EPROM type, Base address,
    // Offset Address, the clear box); for the other image its record's EPROM
    // type and base, the offset it was loaded with and the clear box.
    [[nodiscard]] LoadOptions ShownLoadOptions(int imageNo);
    // Remembers what a load that ran a reader took, so that a change of the
    // shown options can be told from the image.
    void NoteLoad(int imageNo, const LoadReport& report, const LoadOptions& options);
    // When the selected image holds a record file loaded with another EPROM
    // type or base than the controls show, reloads it as the reload button
    // does. False when that reload was not worth sending.
    [[nodiscard]] bool ReloadForShownOptions();
    // Before a send of the selected image: false, with the reason in the
    // status line and the error box, while the base field is red; else the
    // image brought in step with the shown options (ReloadForShownOptions).
    [[nodiscard]] bool ImageFollowsShownOptions();
    // Stores a typed base in the selected image's record without a reload.
    void TakeTypedBase();
    void ShowBaseFieldCheck();
    // What the status line says about the selected image's options: that
    // "Send on change" waits for a file to be loaded, or that the typed
    // offset applies at the next load; nothing else when neither holds.
    void ShowOptionNotice();

    void LockControls(Unlock unlock);
    void UnlockControls();
    void StartDialogue(Unlock unlock, DialogueJob job);
    // SendButton becomes the running dialogue's Stop.
    void OfferStop();
    // Asks the running dialogue, if any, to stop at its next step.
    void RequestStop();
    void DialogueFinished();

    FormServices services_;
    ImageSet images_;
    std::vector<std::uint8_t> firmwareBuf_;
    LinkTiming timing_;
    int lastImageIndex_ = kNoEntryApplied;

    DialogueWorker* worker_ = nullptr;
    Unlock unlock_ = Unlock::EnableAll;
    std::vector<std::pair<QWidget*, bool>> lockedStates_; // empty: not locked
    bool closePending_ = false;
    std::shared_ptr<std::atomic<bool>>
        stopRequested_; // the running dialogue's; null between dialogues
    std::shared_ptr<std::atomic<bool>>
        sendSucceeded_;                  // the running send's outcome; null for other dialogues
    bool shownOnce_ = false;             // the first showing has done FormActivate's work
    bool settingsLeftUnchanged_ = false; // found at start: not written at close

    std::unique_ptr<GrowingLayout> room_;
    QStringList recentFiles_;
    std::optional<WindowPlace> storedPlace_; // as read at start, for a window never shown
    int shownImage_ = 1;
    // The runs the last load of each image wrote twice (index: image number).
    std::array<std::vector<AddressRange>, 3> overlaps_{};
    // The ELF names of the last load of each image (index: image number); null: none.
    std::array<std::shared_ptr<const ImageNames>, 3> names_{};
    std::shared_ptr<Outcome> outcome_; // the running dialogue's; null between dialogues
    // The files loaded into images 1 and 2, followed on disk; null: none.
    std::array<FileFollower*, 2> followers_{};
    // A change of the file that came while a dialogue ran, taken when it ends.
    std::array<bool, 2> changeWaiting_{};
    // What the last load of images 1 and 2 that ran a reader took (NoteLoad).
    struct LoadedWith {
        bool recordFile = false; // HEX, S-records or ELF; else a binary file
        int epromItemIndex = -1;
        std::optional<std::uint32_t> base;
        std::uint32_t offset = 0; // of a binary file
    };
    std::array<std::optional<LoadedWith>, 2> loadedWith_{};
    std::string shownNotice_; // ShowOptionNotice's text in the status line; empty: none
};

} // namespace marbek::gui
