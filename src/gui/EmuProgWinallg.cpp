#include "gui/EmuProgWinallg.h"

#include "app/ChangedFile.h"
#include "app/ImageLoad.h"
#include "app/OptionRules.h"
#include "app/OutcomeText.h"
#include "app/ProgressText.h"
#include "app/Send.h"
#include "app/SettingsFile.h"
#include "core/Checksum.h"
#include "core/Digits.h"
#include "core/EpromTypes.h"
#include "core/IntText.h"
#include "gui/DialogueWorker.h"
#include "gui/EpromComboBox.h"
#include "gui/FileFollower.h"
#include "gui/GrowingLayout.h"
#include "gui/HexGrid.h"
#include "gui/ImageMapBar.h"
#include "gui/RadioGroup.h"
#include "gui/SystemText.h"
#include "gui/TransferLook.h"
#include "gui/WindowMenus.h"
#include "link/TestConnection.h"
#include "os/SettledChange.h"
#include "ports/net/NetPortFactory.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QCloseEvent>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <atomic>
#include <exception>
#include <stdexcept>

namespace marbek::gui {
namespace {

constexpr int kPageEpromEmulator = 0;
constexpr int kPageRamEmulator = 1;
constexpr int kPageUpdateFirmware = 2;

// Fields a load sets that no start-up value may leave behind.
void ClearTransferFields(sMemory& record) {
    record.Crc16 = 0;
    record.Offset = 0;
    record.StartAddress = 0;
    record.ByteCount = 0;
    record.EpromSize = 0;
    record.ImageNo = 0;
}

} // namespace

TForm1::TForm1(FormServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), worker_(new DialogueWorker(this)) {
    CreateControls();
    CreateRoom();
    ConnectHandlers();
    ConnectRoom();
    Guarded([this] { FormCreate(); });
}

TForm1::~TForm1() {
    FormDestroy();
}

// ---------------------------------------------------------------------------
// Start-up and end

void TForm1::FormCreate() {
    FillPortList();
    lastImageIndex_ = kNoEntryApplied;
    firmwareBuf_.assign(kFirmwareSize, kErasedByte);
    // The records exist from here on but are not valid yet: setting the
    // selector from the settings must not apply an entry to the controls.
    images_.Mem(1).Magic = 0;
    images_.Mem(2).Magic = 0;
    ReadSettingsIntoWindow();
    ButtonReloadFile->setEnabled(false);
    for (const int imageNo : {1, 2}) {
        ClearTransferFields(images_.Mem(imageNo));
        images_.Mem(imageNo).Magic = kMemoryMagic;
    }
    timing_ = LinkTiming{}; // the link's standard waits
    EraseImage(images_.Buffer(1));
    EraseImage(images_.Buffer(2));
}

void TForm1::ReadSettingsIntoWindow() {
    SettingsValues values;
    values.box = MemoryRadioGroup->ItemIndex();
    if (services_.settingsPath.empty()) {
        // Nowhere to keep them: the defaults of a missing file, and nothing
        // written at close.
        settingsLeftUnchanged_ = true;
        (void)ParseSettingsText({}, values, images_.Mem(1), images_.Mem(2));
        if (!services_.settingsNotKept.empty()) {
            Memo1->appendPlainText(FromSystemText(services_.settingsNotKept));
        }
    } else {
        try {
            // A file that is not the window's to read leaves defaults in both
            // records and the selector where it was; start-up goes on.
            const SettingsReadResult result =
                ReadSettings(services_.settingsPath, values, images_.Mem(1), images_.Mem(2));
            // Said here, once: when the close leaves the file alone, the memo
            // can no longer be seen.
            settingsLeftUnchanged_ = !result.leftUnchanged.empty();
            if (settingsLeftUnchanged_) {
                Memo1->appendPlainText(QStringLiteral("Settings file %1 left unchanged: %2")
                                           .arg(FromSystemText(services_.settingsPath),
                                                FromSystemText(result.leftUnchanged)));
            }
            for (const std::string& line : result.unreadValues) {
                Memo1->appendPlainText(FromSystemText(line));
            }
        } catch (const std::exception&) {
            ApplyDefaultOptions(images_.Mem(1));
            ApplyDefaultOptions(images_.Mem(2));
        }
    }
    MemoryRadioGroup->SetItemIndex(values.box);
    SelectStoredPort(values.port);
    for (const std::string& file : values.recentFiles) {
        recentFiles_.push_back(PathFromSystem(file));
    }
    Menus->SetRecentFiles(recentFiles_);
    RestorePlace(values.window);
}

void TForm1::FormActivate() {
    const int entry = MemoryRadioGroup->ItemIndex();
    ShowImage(DumpImageAtActivation(entry));
    if (images_.Mem(1).Magic == kMemoryMagic && images_.Mem(2).Magic == kMemoryMagic) {
        ApplyImageOptions();
    }
}

void TForm1::FormClose() {
    // A file found at start not to be the window's stays as it was, even if
    // it has changed since: the run began from defaults, not from the file.
    if (!settingsLeftUnchanged_) {
        TakeTypedBase(); // a base typed and not yet taken is the user's too
        SettingsValues values;
        values.box = MemoryRadioGroup->ItemIndex();
        // No interface is no choice, and a port that only this run offers
        // (the simulated box) is none to come back to: the port stored
        // before stays.
        if (const PortChoice port = CurrentPortChoice();
            port.itemIndex >= 0 && (!services_.ports || services_.ports->Remembered(port.text))) {
            values.port = port.text;
        }
        values.window = CurrentPlace();
        for (const QString& file : recentFiles_) {
            values.recentFiles.push_back(PathToSystem(file));
        }
        // A file or folder that cannot be written loses this run's options,
        // silently: the window closes as usual.
        (void)WriteSettings(services_.settingsPath, values, images_.Mem(1), images_.Mem(2));
    }
    // Ports live within one dialogue on the worker thread; none is open once
    // the dialogue has ended, which closeEvent waits for.
}

void TForm1::FormDestroy() {
    // Stops a running dialogue and waits for it; its lines are dropped with
    // the window.
    RequestStop();
    delete worker_;
    worker_ = nullptr;
}

bool TForm1::event(QEvent* event) {
    // The first showing does the first activation's work: without a window
    // manager, or with focus-stealing prevention, the window may be shown and
    // never activated, and the dump and the option controls must still show
    // what the settings file holds before anything is sent.
    const bool firstShowing = event->type() == QEvent::Show && !shownOnce_;
    if (firstShowing || event->type() == QEvent::WindowActivate) {
        shownOnce_ = true;
        Guarded([this] { FormActivate(); });
    }
    return QWidget::event(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (DialogueRunning()) {
        // The dialogue is stopped at its next step; the window closes once
        // it has ended (DialogueFinished), its settings written then.
        RequestStop();
        closePending_ = true;
        event->ignore();
        return;
    }
    Guarded([this] { FormClose(); });
    event->accept();
}

void TForm1::Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        ShowError(FromSystemText(e.what()));
    } catch (...) {
        ShowError(QString());
    }
}

void TForm1::ShowError(const QString& message) {
    if (services_.showError) {
        services_.showError(this, message);
    }
}

// ---------------------------------------------------------------------------
// Open and reload

void TForm1::FileOpenButtonClick() {
    Memo1->clear();
    const QString path =
        services_.chooseFile ? services_.chooseFile(OpenHexFileDialog()) : QString();
    if (path.isEmpty()) {
        return;
    }
    OpenPath(path);
}

void TForm1::EditFileNameReturnPressed() {
    Memo1->clear();
    const QString path = EditFileName->text();
    if (path.isEmpty()) {
        return;
    }
    OpenPath(path);
}

void TForm1::OpenAtStart(const QString& path) {
    // Image 1, with its own options in the controls, as if the user had
    // picked its entry before opening.
    MemoryRadioGroup->SetItemIndex(0);
    ApplyImageOptions();
    Memo1->clear();
    OpenPath(path);
}

void TForm1::OpenPath(const QString& path) {
    if (!QFileInfo::exists(path)) {
        ShowError(QStringLiteral("File does not exist."));
        return;
    }
    // Stored whole, so that a reload or the next run finds the same file
    // wherever the program is started from.
    const QString whole = QFileInfo(path).isRelative() ? QFileInfo(path).absoluteFilePath() : path;
    EditFileName->setText(whole);
    RememberRecent(whole);
    LoadIntoSelectedImage(FileSystemPath(whole));
    ShowFirstDataRow();
}

void TForm1::ButtonReloadFileClick() {
    Memo1->clear();
    const auto slot = images_.SlotForEntry(MemoryRadioGroup->ItemIndex());
    if (!slot || slot->record.FileName.empty()) {
        return;
    }
    LoadIntoSelectedImage(slot->record.FilePath());
}

LoadReport TForm1::LoadIntoSelectedImage(const std::filesystem::path& path) {
    const auto slot = images_.SlotForEntry(MemoryRadioGroup->ItemIndex());
    // A checksum's text that is no checksum would send an image without it.
    if (const ChecksumFieldReading checksum = ReadChecksumField(ToSystemText(EditChecksum->text()));
        slot && !checksum.Readable()) {
        ShowError(FromSystemText(checksum.problem));
        return {};
    }
    const LoadOptions options =
        slot ? ShownLoadOptions(static_cast<int>(slot->imageNo)) : LoadOptions{};
    LoadReport report = LoadImageFile(path, slot, options);
    for (const std::string& line : report.lines) {
        Memo1->appendPlainText(FromSystemText(line));
    }
    if (slot && report.outcome != LoadOutcome::NotRun) {
        overlaps_.at(slot->imageNo) = report.overlaps;
        names_.at(slot->imageNo) = report.names;
        NoteLoad(static_cast<int>(slot->imageNo), report, options);
    }
    if (report.redrawDump && slot) {
        ShowImage(static_cast<int>(slot->imageNo));
    } else if (slot && static_cast<int>(slot->imageNo) == shownImage_) {
        RefreshMap(); // the record's span may have changed without the bytes
    }
    if (slot) {
        ShowOutcome({LoadOutcomeText(report, path, slot->record),
                     !LoadProblemText(report, path).empty(), !report.warnings.empty()});
        FollowFile(static_cast<int>(slot->imageNo));
    }
    if (report.error) {
        ShowError(FromSystemText(*report.error));
    }
    return report;
}

void TForm1::FollowFile(int imageNo) {
    FileFollower*& follower = followers_.at(static_cast<std::size_t>(imageNo - 1));
    const std::string& path = images_.Mem(imageNo).FileName;
    if (follower != nullptr && follower->Path() == path) {
        return;
    }
    delete follower;
    follower = nullptr;
    if (path.empty()) {
        return;
    }
    const QString shown = FromSystemText(ShownName(FileNamePart(images_.Mem(imageNo).FilePath())));
    try {
        follower = new FileFollower(path, os::kSettleTime, this);
    } catch (const std::exception& e) {
        // The load has said what is wrong with the file; this only says
        // that its changes will not be seen.
        Memo1->appendPlainText(QStringLiteral("%1 cannot be followed on disk: %2")
                                   .arg(shown, FromSystemText(e.what())));
        return;
    }
    connect(follower, &FileFollower::Settled, this,
            [this, imageNo] { Guarded([&] { FileChangedOnDisk(imageNo); }); });
    connect(follower, &FileFollower::Lost, this, [this, imageNo, shown](const QString& why) {
        Memo1->appendPlainText(
            QStringLiteral("%1 is no longer followed on disk: %2").arg(shown, why));
        // Opened again, the file is followed again.
        FileFollower*& lost = followers_.at(static_cast<std::size_t>(imageNo - 1));
        lost->deleteLater();
        lost = nullptr;
    });
}

void TForm1::FileChangedOnDisk(int imageNo) {
    if (DialogueRunning()) {
        changeWaiting_.at(static_cast<std::size_t>(imageNo - 1)) = true;
        return;
    }
    const bool reloaded = ReloadChangedFile(imageNo);
    const int entry = MemoryRadioGroup->ItemIndex();
    if (reloaded && entry == ImageEntryFor(imageNo) && images_.Mem(imageNo).SendOnChange == 1) {
        StartSend();
    }
}

bool TForm1::ReloadChangedFile(int imageNo) {
    const LoadOptions options = ShownLoadOptions(imageNo);
    const ChangedFileReload reload = marbek::ReloadChangedFile(images_, imageNo, options);
    for (const std::string& line : reload.lines) {
        Memo1->appendPlainText(FromSystemText(line));
    }
    if (!reload.taken) {
        return false;
    }
    const LoadReport& report = reload.report;
    overlaps_.at(static_cast<std::size_t>(imageNo)) = report.overlaps;
    names_.at(static_cast<std::size_t>(imageNo)) = report.names;
    NoteLoad(imageNo, report, options);
    const EntryFields shown =
        FieldsForEntry(images_.Mem(1), images_.Mem(2), MemoryRadioGroup->ItemIndex());
    if (shown.kind != EntryKind::None && shown.imageNo == imageNo) {
        ShowImage(imageNo); // the dump and the map
    }
    return true;
}

// ---------------------------------------------------------------------------
// Device dialogues

bool TForm1::DialogueRunning() const noexcept {
    return !lockedStates_.empty();
}

std::vector<QWidget*> TForm1::LockedControls() const {
    return {ButtonReset,      ButtonReloadFile, ButtonRefresh, FileOpenButton, SendButton,
            MemoryRadioGroup, GroupBoxOption,   ConnectButton, ComboPortBox};
}

PortChoice TForm1::CurrentPortChoice() const {
    return PortChoiceFromBox(ComboPortBox->currentIndex(), PathToSystem(CurrentPortDevice()));
}

QString TForm1::CurrentPortDevice() const {
    const int item = ComboPortBox->currentIndex();
    QString text = ComboPortBox->currentText();
    // A listed item as it stands names its device; any other text is a
    // device typed by hand.
    if (item >= 0 && text == ComboPortBox->itemText(item)) {
        return ComboPortBox->itemData(item).toString();
    }
    return text;
}

void TForm1::SelectStoredPort(const std::string& port) {
    if (port.empty()) {
        return; // none stored: the first entry, as always
    }
    const QString device = PathFromSystem(port);
    if (const int item = ComboPortBox->findData(device); item >= 0) {
        ComboPortBox->setCurrentIndex(item);
        return;
    }
    if (IsNetworkPortText(port)) {
        // A network port is never listed: typed, as the user typed it.
        ComboPortBox->setCurrentIndex(-1);
        ComboPortBox->setEditText(device);
        return;
    }
    // Not there now (an adapter unplugged): still the user's choice, shown
    // as absent; a send names the device in its failure.
    ComboPortBox->insertItem(0, device + QString::fromLatin1(kAbsentPortMark), device);
    ComboPortBox->setCurrentIndex(0);
}

void TForm1::LockControls(Unlock unlock) {
    unlock_ = unlock;
    lockedStates_.clear();
    for (QWidget* control : LockedControls()) {
        lockedStates_.emplace_back(control, control->isEnabled());
        control->setEnabled(false);
    }
}

void TForm1::UnlockControls() {
    Menus->SetDialogueRunning(false);
    SendButton->setText(QString::fromLatin1(kSendCaption));
    for (const auto& [control, wasEnabled] : lockedStates_) {
        control->setEnabled(unlock_ == Unlock::EnableAll || wasEnabled);
    }
    lockedStates_.clear();
}

void TForm1::OfferStop() {
    SendButton->setText(QString::fromLatin1(kStopCaption));
    SendButton->setEnabled(true);
    Menus->SetDialogueRunning(true);
}

void TForm1::RequestStop() {
    if (stopRequested_) {
        stopRequested_->store(true);
    }
}

void TForm1::StartDialogue(Unlock unlock, DialogueJob job) {
    LockControls(unlock);
    // Everything the dialogue reads is taken now, on this thread: the port
    // box, the timing, and (in the job) the option controls and the images.
    const PortChoice choice = CurrentPortChoice();
    const LinkTiming timing = timing_;
    const std::shared_ptr<PortFactory> ports = services_.ports;
    // A flag of each dialogue's own: a stop asked for one never reaches the
    // next.
    const auto stop = std::make_shared<std::atomic<bool>>(false);
    // Written on the worker, read once the dialogue has ended.
    const auto outcome = std::make_shared<Outcome>();
    const bool started =
        worker_->Start([ports, choice, timing, stop, outcome, job = std::move(job)](
                           const MemoSink& memo, const DialogueWorker::ProgressLineSink& progress) {
            if (!ports) {
                throw std::logic_error("no port factory");
            }
            std::unique_ptr<ComPort> port = ports->MakePort(choice);
            Clock& clock = ports->DialogueClock();
            Link link{port.get(), choice, timing, &clock, [stop] { return stop->load(); }};
            // The rate and the time left on the dialogue's own clock.
            ProgressTimer timer(clock.TickMs());
            const ProgressSink frames = [&](const FrameProgress& frame) {
                progress(frame.percent, timer.Line(frame, clock.TickMs()));
            };
            *outcome = job(link, memo, frames);
        });
    if (!started) {
        UnlockControls();
        return;
    }
    stopRequested_ = stop;
    outcome_ = outcome;
    OfferStop();
}

void TForm1::DialogueFinished() {
    stopRequested_.reset();
    if (outcome_) {
        ShowOutcome(*outcome_);
        outcome_.reset();
    }
    if (sendSucceeded_) {
        // The bar stays where the failed send left it, in red.
        SetBarLook(*ProgressBar1, sendSucceeded_->load() ? BarLook::Running : BarLook::Failed);
        sendSucceeded_.reset();
    }
    UnlockControls();
    emit DialogueEnded();
    if (closePending_) {
        closePending_ = false;
        close();
        return;
    }
    // A change that came meanwhile; one that starts a send leaves the other
    // image's change waiting for that send's end.
    for (const int imageNo : {1, 2}) {
        bool& waiting = changeWaiting_.at(static_cast<std::size_t>(imageNo - 1));
        if (waiting && !DialogueRunning()) {
            waiting = false;
            Guarded([&] { FileChangedOnDisk(imageNo); });
        }
    }
}

void TForm1::SendButtonClick() {
    if (DialogueRunning()) {
        // The button is "Stop" while a dialogue runs.
        RequestStop();
        return;
    }
    StartSend();
}

void TForm1::StartSend() {
    const int entry = MemoryRadioGroup->ItemIndex();
    if (images_.RecordForEntry(entry) == nullptr) {
        // No entry: nothing to send; the controls blink off and on.
        LockControls(Unlock::EnableAll);
        UnlockControls();
        return;
    }
    SendControls controls;
    controls.download.reset = CheckBoxReset->isChecked();
    const std::string resetTimeText = EditResetTime->text().toStdString();
    controls.download.resetTime = ResetTimeFieldFrom(resetTimeText);
    // An image's send takes the time from the field: refused before any
    // byte goes out when it is not a time the box may get.
    if (IsImageEntry(entry) && controls.download.reset) {
        if (const std::string problem = ResetTimeProblem(resetTimeText); !problem.empty()) {
            ShowOutcome({problem, true});
            ShowError(FromSystemText(problem));
            return;
        }
    }
    if (IsImageEntry(entry) && !ImageFollowsShownOptions()) {
        return; // refused, or reloaded into something not worth sending
    }
    controls.download.verify = CheckBoxVerify->isChecked();
    controls.logging = CheckBox3->isChecked();
    // The worker sends a copy: the window's records and buffers stay its own
    // while the transfer runs.
    const auto images = std::make_shared<ImageSet>(images_);
    // Set on the worker, read once the dialogue has ended: an exception
    // leaves it false, a failed send.
    const auto succeeded = std::make_shared<std::atomic<bool>>(false);
    ProgressBar1->setValue(0);
    SetBarLook(*ProgressBar1, BarLook::Running);
    StartDialogue(Unlock::EnableAll,
                  [entry, images, controls, succeeded](Link& link, const MemoSink& memo,
                                                       const ProgressSink& progress) -> Outcome {
                      // The dialogue's lines tell how it went; the status line sums it up.
                      const std::uint32_t start = link.clock->TickMs();
                      const auto result = RunSend(entry, *images, controls, link, memo, progress);
                      const std::uint32_t ms = link.clock->TickMs() - start;
                      succeeded->store(result && result->Succeeded());
                      if (!result) {
                          return {};
                      }
                      return {
                          SendOutcomeText(*result, entry, images->Mem(ImageNoForEntry(entry)), ms),
                          !result->Succeeded()};
                  });
    if (DialogueRunning()) {
        sendSucceeded_ = succeeded;
    }
}

void TForm1::ConnectButtonClick() {
    if (DialogueRunning()) {
        return;
    }
    StartDialogue(Unlock::RestorePrevious,
                  [](Link& link, const MemoSink& memo, const ProgressSink&) -> Outcome {
                      const DialogueResult result = TestConnection(link, memo);
                      return {TestOutcomeText(result), !result.Succeeded()};
                  });
}

void TForm1::ButtonResetClick() {
    if (DialogueRunning()) {
        return;
    }
    StartDialogue(Unlock::RestorePrevious,
                  [](Link& link, const MemoSink& memo, const ProgressSink&) -> Outcome {
                      const DialogueResult result = ResetEmulator(link, memo);
                      return {ResetOutcomeText(result), !result.Succeeded()};
                  });
}

// ---------------------------------------------------------------------------
// Port list and page tabs

void TForm1::FillPortList() {
    if (!services_.ports) {
        return;
    }
    // The item shows the device and its description; the link gets the
    // device alone (CurrentPortDevice).
    for (const PortEntry& entry : services_.ports->PortEntries()) {
        const QString device = PathFromSystem(entry.device);
        const QString text =
            entry.description.empty()
                ? device
                : device + QStringLiteral(" \u2014 ") + QString::fromStdString(entry.description);
        ComboPortBox->addItem(text, device);
    }
    if (ComboPortBox->count() > 0) {
        ComboPortBox->setCurrentIndex(0);
    }
}

void TForm1::ButtonRefreshClick() {
    ComboPortBox->clear();
    ComboPortBox->setCurrentIndex(-1);
    ComboPortBox->setEditText(QString::fromLatin1(kNoInterfaceText));
    FillPortList();
}

void TForm1::PageControl1Change() {
    const int page = PageControl1->currentIndex();
    if (page != kPageEpromEmulator && page != kPageRamEmulator && page != kPageUpdateFirmware) {
        return; // "ORBA-Info" changes nothing
    }
    TabSheet1->setEnabled(page == kPageEpromEmulator);
    TabSheet2->setEnabled(page == kPageRamEmulator);
    TabSheet3->setEnabled(page == kPageUpdateFirmware);
    TabSheet4->setEnabled(false);
    if (page == kPageUpdateFirmware) {
        FillHexGrid(firmwareBuf_, *StringGridUpdate, static_cast<std::uint32_t>(kFirmwareSize));
    }
}

// ---------------------------------------------------------------------------
// Image selector and option controls

void TForm1::MemoryRadioGroupClick() {
    if (images_.Mem(1).Magic == kMemoryMagic && images_.Mem(2).Magic == kMemoryMagic) {
        ApplyImageOptions();
    }
}

void TForm1::ShowResetTime(std::int32_t& time) {
    const std::int32_t shown = ShownResetTime(time);
    time = shown;
    EditResetTime->setText(QString::number(shown));
}

void TForm1::ApplyImageOptions() {
    const int entry = MemoryRadioGroup->ItemIndex();
    if (entry == lastImageIndex_) {
        return;
    }
    // Each control set here fires its handler when its value changes; the
    // selector already names the new entry, so the handlers write the value
    // just shown back into the same field. The time is shown before
    // "Target Reset" is set, so that handler stores the new entry's time.
    const EntryFields fields = FieldsForEntry(images_.Mem(1), images_.Mem(2), entry);
    if (fields.kind != EntryKind::None) {
        ShowImage(fields.imageNo);
        if (fields.verify != nullptr) {
            CheckBoxVerify->setChecked(*fields.verify == 1);
        }
        CheckBox3->setChecked(*fields.logFlag == 1);
        ShowResetTime(*fields.resetTime);
        CheckBoxReset->setChecked(*fields.resetFlag == 1);
        if (const auto item = EpromItemForType(fields.record->EpromType)) {
            ComboBoxEprom->setCurrentIndex(*item);
        }
        CheckBoxSendOnChange->setChecked(fields.kind == EntryKind::Image &&
                                         fields.record->SendOnChange == 1);
        CheckBoxSendOnChange->setEnabled(fields.kind == EntryKind::Image);
        if (fields.kind == EntryKind::Image) {
            const auto base = fields.record->BaseAddress;
            EditBaseAddress->setText(base ? QString::fromStdString(HexText(*base, 4)) : QString());
            const auto& checksum = fields.record->Checksum;
            EditChecksum->setText(checksum ? QString::fromStdString(ChecksumText(*checksum))
                                           : QString());
            if (!fields.record->FileName.empty()) {
                EditFileName->setText(PathFromSystem(fields.record->FileName));
                ButtonReloadFile->setEnabled(true);
            } else {
                ButtonReloadFile->setEnabled(false);
            }
            EditFileName->setEnabled(true);
            FileOpenButton->setEnabled(true);
        } else {
            ButtonReloadFile->setEnabled(false);
            EditFileName->setEnabled(false);
            FileOpenButton->setEnabled(false);
        }
    }
    lastImageIndex_ = entry;
    ShowOptionNotice();
}

void TForm1::CheckBoxVerifyClick() {
    const EntryFields fields =
        FieldsForEntry(images_.Mem(1), images_.Mem(2), MemoryRadioGroup->ItemIndex());
    if (fields.verify != nullptr) {
        *fields.verify = CheckBoxVerify->isChecked() ? 1 : 0;
    }
}

void TForm1::CheckBox3Click() {
    const EntryFields fields =
        FieldsForEntry(images_.Mem(1), images_.Mem(2), MemoryRadioGroup->ItemIndex());
    if (fields.logFlag != nullptr) {
        *fields.logFlag = CheckBox3->isChecked() ? 1 : 0;
    }
}

void TForm1::CheckBoxResetClick() {
    const EntryFields fields =
        FieldsForEntry(images_.Mem(1), images_.Mem(2), MemoryRadioGroup->ItemIndex());
    if (fields.resetFlag == nullptr) {
        return;
    }
    // The flag is stored before the text is converted: a text that is not a
    // number changes the flag and not the time.
    *fields.resetFlag = CheckBoxReset->isChecked() ? 1 : 0;
    *fields.resetTime = StrToInt(EditResetTime->text().toStdString());
}

void TForm1::CheckBoxSendOnChangeClick() {
    if (const auto slot = images_.SlotForEntry(MemoryRadioGroup->ItemIndex())) {
        slot->record.SendOnChange = CheckBoxSendOnChange->isChecked() ? 1 : 0;
    }
    ShowOptionNotice();
}

void TForm1::EditResetTimeChange() {
    const EntryFields fields =
        FieldsForEntry(images_.Mem(1), images_.Mem(2), MemoryRadioGroup->ItemIndex());
    if (fields.resetTime == nullptr) {
        return;
    }
    const std::int32_t typed = StrToInt(EditResetTime->text().toStdString());
    if (StoresTypedResetTime(typed)) {
        *fields.resetTime = typed;
    }
}

void TForm1::EditBaseAddressChange() {
    ShowBaseFieldCheck();
    // Text set from code is taken at once; typed text once the typing is
    // done (EditBaseAddressDone), so that 0xE on the way to 0xE000 never
    // reloads the image.
    if (!EditBaseAddress->isModified()) {
        EditBaseAddressDone();
    }
}

void TForm1::EditChecksumChange() {
    const EntryFields fields =
        FieldsForEntry(images_.Mem(1), images_.Mem(2), MemoryRadioGroup->ItemIndex());
    if (fields.kind != EntryKind::Image) {
        return;
    }
    if (const ChecksumFieldReading checksum = ReadChecksumField(ToSystemText(EditChecksum->text()));
        checksum.Readable()) {
        fields.record->Checksum = checksum.checksum;
    }
}

void TForm1::ComboBoxEpromCloseUp() {
    const EntryFields fields =
        FieldsForEntry(images_.Mem(1), images_.Mem(2), MemoryRadioGroup->ItemIndex());
    if (fields.kind == EntryKind::Image) {
        ApplyEpromIndex(*fields.record, ComboBoxEprom->currentIndex());
        RefreshMap(); // what lies outside the EPROM changes with its type
        (void)ReloadForShownOptions();
    }
}

// ---------------------------------------------------------------------------
// Wiring

void TForm1::ConnectHandlers() {
    auto guard = [this](void (TForm1::*handler)()) {
        return [this, handler] { Guarded([&] { (this->*handler)(); }); };
    };
    connect(FileOpenButton, &QPushButton::clicked, this, guard(&TForm1::FileOpenButtonClick));
    connect(ButtonReloadFile, &QPushButton::clicked, this, guard(&TForm1::ButtonReloadFileClick));
    connect(EditFileName, &QLineEdit::returnPressed, this,
            guard(&TForm1::EditFileNameReturnPressed));
    connect(SendButton, &QPushButton::clicked, this, guard(&TForm1::SendButtonClick));
    connect(ConnectButton, &QPushButton::clicked, this, guard(&TForm1::ConnectButtonClick));
    connect(ButtonReset, &QPushButton::clicked, this, guard(&TForm1::ButtonResetClick));
    connect(ButtonRefresh, &QPushButton::clicked, this, guard(&TForm1::ButtonRefreshClick));
    connect(PageControl1, &QTabWidget::currentChanged, this, guard(&TForm1::PageControl1Change));
    connect(MemoryRadioGroup, &RadioGroup::Clicked, this, guard(&TForm1::MemoryRadioGroupClick));
    connect(CheckBoxVerify, &QCheckBox::toggled, this, guard(&TForm1::CheckBoxVerifyClick));
    connect(CheckBox3, &QCheckBox::toggled, this, guard(&TForm1::CheckBox3Click));
    connect(CheckBoxReset, &QCheckBox::toggled, this, guard(&TForm1::CheckBoxResetClick));
    connect(CheckBoxSendOnChange, &QCheckBox::toggled, this,
            guard(&TForm1::CheckBoxSendOnChangeClick));
    connect(EditResetTime, &QLineEdit::textChanged, this, guard(&TForm1::EditResetTimeChange));
    connect(EditBaseAddress, &QLineEdit::textChanged, this, guard(&TForm1::EditBaseAddressChange));
    connect(EditChecksum, &QLineEdit::textChanged, this, guard(&TForm1::EditChecksumChange));
    connect(EditBaseAddress, &QLineEdit::editingFinished, this,
            guard(&TForm1::EditBaseAddressDone));
    connect(EditOffset, &QLineEdit::textChanged, this, guard(&TForm1::EditOffsetChange));
    connect(ComboBoxEprom, &EpromComboBox::ClosedUp, this, guard(&TForm1::ComboBoxEpromCloseUp));

    connect(worker_, &DialogueWorker::Line, this,
            [this](const QString& line) { AppendDialogueLine(*Memo1, line); });
    connect(worker_, &DialogueWorker::Progress, this, &TForm1::ShowProgress);
    connect(worker_, &DialogueWorker::Failed, this, [this](const QString& message) {
        ShowOutcome({ToSystemText(message), true});
        ShowError(message);
    });
    connect(worker_, &DialogueWorker::Finished, this, &TForm1::DialogueFinished);
}

} // namespace marbek::gui
