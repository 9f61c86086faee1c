// The options every load of the window takes, built in one place from what
// the option controls show, and the image kept in step with them: a change
// of the EPROM type or the base reloads a record file at once, a typed
// offset waits for the next load and the status line says so.

#include "app/ImageLoad.h"
#include "app/OptionRules.h"
#include "core/EpromTypes.h"
#include "gui/EmuProgWinallg.h"
#include "gui/EpromComboBox.h"
#include "gui/RadioGroup.h"
#include "gui/SystemText.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>

namespace marbek::gui {

LoadOptions TForm1::ShownLoadOptions(int imageNo) {
    const sMemory& record = images_.Mem(imageNo);
    LoadOptions options;
    options.clearMemory = CheckBoxClearMemory->isChecked();
    options.baseName = "Base address";
    // The "Checksum" field keeps the record's checksum in step with a valid text.
    options.checksum = record.Checksum;
    if (MemoryRadioGroup->ItemIndex() != ImageEntryFor(imageNo)) {
        // Not shown: what its controls showed when it was, kept in its record.
        options.epromItemIndex = EpromItemForType(record.EpromType).value_or(-1);
        options.offsetText = std::to_string(record.Offset);
        options.base = record.BaseAddress;
        return options;
    }
    options.epromItemIndex = ComboBoxEprom->currentIndex();
    options.offsetText = EditOffset->text().toStdString();
    const BaseFieldReading base = ReadBaseField(EditBaseAddress->text().toStdString());
    options.base = base.base;
    options.baseRefusal = base.problem;
    return options;
}

void TForm1::NoteLoad(int imageNo, const LoadReport& report, const LoadOptions& options) {
    if (report.reader == ReaderKind::None || report.outcome == LoadOutcome::NotRun) {
        return; // nothing of the image changed
    }
    loadedWith_.at(static_cast<std::size_t>(imageNo - 1)) =
        LoadedWith{ReadsRecords(report.reader), options.epromItemIndex, options.base,
                   images_.Mem(imageNo).Offset};
}

bool TForm1::ReloadForShownOptions() {
    const auto slot = images_.SlotForEntry(MemoryRadioGroup->ItemIndex());
    if (!slot) {
        return true;
    }
    const int imageNo = static_cast<int>(slot->imageNo);
    const auto& loaded = loadedWith_.at(static_cast<std::size_t>(imageNo - 1));
    const LoadOptions shown = ShownLoadOptions(imageNo);
    if (!loaded || !loaded->recordFile || !shown.baseRefusal.empty() ||
        (loaded->epromItemIndex == shown.epromItemIndex && loaded->base == shown.base)) {
        return true;
    }
    // As the reload button does it: the memo cleared, then the load's lines.
    Memo1->clear();
    return LoadIntoSelectedImage(slot->record.FilePath()).WorthSending();
}

bool TForm1::ImageFollowsShownOptions() {
    const BaseFieldReading base = ReadBaseField(EditBaseAddress->text().toStdString());
    if (!base.Readable()) {
        ShowOutcome({base.problem, true});
        ShowError(FromSystemText(base.problem));
        return false;
    }
    TakeTypedBase();
    return ReloadForShownOptions();
}

void TForm1::TakeTypedBase() {
    const EntryFields fields =
        FieldsForEntry(images_.Mem(1), images_.Mem(2), MemoryRadioGroup->ItemIndex());
    const BaseFieldReading base = ReadBaseField(EditBaseAddress->text().toStdString());
    if (fields.kind == EntryKind::Image && base.Readable()) {
        fields.record->BaseAddress = base.base;
        EditBaseAddress->setModified(false);
    }
}

void TForm1::EditBaseAddressDone() {
    if (ReadBaseField(EditBaseAddress->text().toStdString()).Readable()) {
        TakeTypedBase();
        (void)ReloadForShownOptions();
    }
}

void TForm1::ShowBaseFieldCheck() {
    const BaseFieldReading base = ReadBaseField(EditBaseAddress->text().toStdString());
    EditBaseAddress->setStyleSheet(base.Readable() ? QString() : QStringLiteral("color: red"));
    EditBaseAddress->setToolTip(base.Readable()
                                    ? QString::fromLatin1(kBaseAddressHint)
                                    : FromSystemText(base.problem) + QStringLiteral(": ") +
                                          FromSystemText(base.why));
}

void TForm1::EditOffsetChange() {
    ShowOptionNotice();
}

void TForm1::ShowOptionNotice() {
    const auto slot = images_.SlotForEntry(MemoryRadioGroup->ItemIndex());
    std::string notice;
    if (slot) {
        const auto index = static_cast<std::size_t>(slot->imageNo - 1);
        const auto& loaded = loadedWith_.at(index);
        if (slot->record.SendOnChange == 1 && !slot->record.FileName.empty() &&
            followers_.at(index) == nullptr) {
            // Nothing follows the file before it is loaded: its rebuilds
            // would go unseen.
            notice = SendOnChangeWaitText(slot->record.FilePath());
        } else if (loaded && !loaded->recordFile) {
            notice = PendingOffsetText(EditOffset->text().toStdString(), loaded->offset);
        }
    }
    if (!notice.empty()) {
        ShowOutcome({notice, false});
    } else if (!shownNotice_.empty() && StatusLine->text() == FromSystemText(shownNotice_)) {
        StatusLine->clear(); // the notice no longer holds
    }
    shownNotice_ = notice;
}

} // namespace marbek::gui
