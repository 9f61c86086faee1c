#pragma once

#include "app/ImageSet.h"
#include "gui/FormServices.h"
#include "link/DownloadImage.h"
#include "link/Link.h"
#include "link/TransferLog.h"

#include <QtWidgets/QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QFileDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;

namespace marbek::gui {

class DialogueWorker;
class EpromComboBox;
class HexGrid;
class RadioGroup;

// The main window "MARBEK beta <major>.<minor>": a fixed 843 x 574 client area with the
// page control (hex dump, image selector, option group) above and the panel
// (memo, port row, test and reset, file row, progress and send) below.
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
    QLineEdit* EditResetTime = nullptr;
    EpromComboBox* ComboBoxEprom = nullptr;
    QLineEdit* EditOffset = nullptr;
    QLineEdit* EditBaseAddress = nullptr;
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
    QFileDialog* OpenHexFile = nullptr;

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

    // Device dialogues; each returns at once and runs on the worker thread.
    void SendButtonClick();
    void ConnectButtonClick();
    void ButtonResetClick();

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
    void EditResetTimeChange();
    // "Base address" of an image entry: a typed address (ParseAddressText)
    // is stored in the record at once, empty or 0 as no base; other text
    // leaves the record as it was, and a load of a record file refuses it.
    void EditBaseAddressChange();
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

  signals:
    // A device dialogue has ended and the controls are unlocked again.
    void DialogueEnded();

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    // How the controls come back after a dialogue.
    enum class Unlock {
        EnableAll,       // the send: every locked control enabled
        RestorePrevious, // test and reset: as they were before
    };
    using DialogueJob =
        std::function<void(Link& link, const MemoSink& memo, const ProgressSink& progress)>;

    void CreateControls();
    void CreatePageControl();
    void CreateOptionGroup(QWidget* page, int groupWidth);
    void CreatePanel();
    void ConnectHandlers();
    // Runs a handler; an exception that leaves it goes to the error box.
    void Guarded(const std::function<void()>& handler);
    void ShowError(const QString& message);

    void ReadSettingsIntoWindow();
    void FillPortList();
    // The port stored in the settings file: its item when listed, else typed.
    void SelectStoredPort(const std::string& port);
    // Open File's work once a path is known: a missing file is an error.
    void OpenPath(const QString& path);
    void LoadIntoSelectedImage(const std::string& path);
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
};

} // namespace marbek::gui
