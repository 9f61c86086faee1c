// marbek.INI in the page: the options of the four selector entries written
// as the window's settings file, and a settings file read back into them.
// The text is the core's (ParseSettingsText, UpdateSettingsText); the page
// only carries it to and from the user's disk.
#include "PageBindings.h"
#include "app/OptionRules.h"
#include "core/Checksum.h"
#include "core/Digits.h"
#include "core/EpromTypes.h"
#include "core/Settings.h"

#include <emscripten.h>
#include <string>

using namespace marbek;
using namespace marbek::web;

extern "C" {

// The option controls of a selector entry, as the page shows them, into
// the entry's record (an image entry's type, base and checksum, the switch
// options of a switch entry). A checksum text that is no checksum leaves
// the record's as it was, as the window's field does.
EMSCRIPTEN_KEEPALIVE void marbek_set_entry_options(int entry, int epromItem, int verify,
                                                   int logging, int reset, const char* resetTime,
                                                   const char* baseText, const char* checksumText) {
    ImageSet& images = Session().Images();
    const EntryFields fields = FieldsForEntry(images.Mem(1), images.Mem(2), entry);
    if (fields.kind == EntryKind::None) {
        return;
    }
    *fields.logFlag = logging != 0 ? 1 : 0;
    *fields.resetFlag = reset != 0 ? 1 : 0;
    if (const auto ms = ReadResetTime(resetTime)) {
        *fields.resetTime = *ms;
    }
    if (fields.kind == EntryKind::Image) {
        *fields.verify = verify != 0 ? 1 : 0;
        ApplyEpromIndex(*fields.record, epromItem);
        fields.record->BaseAddress = ReadBaseField(baseText).base;
        if (const ChecksumFieldReading checksum = ReadChecksumField(checksumText);
            checksum.Readable()) {
            fields.record->Checksum = checksum.checksum;
        }
    }
}

// The entry's options from its record, one a line: EPROM type box item
// (-1: none), verify, logfile, target reset, reset time, base address,
// checksum.
EMSCRIPTEN_KEEPALIVE const char* marbek_entry_options(int entry) {
    ImageSet& images = Session().Images();
    const EntryFields fields = FieldsForEntry(images.Mem(1), images.Mem(2), entry);
    if (fields.kind == EntryKind::None) {
        return Returned({});
    }
    const sMemory& record = *fields.record;
    const auto flag = [](const std::uint32_t* value) {
        return value != nullptr && *value != 0 ? "1" : "0";
    };
    const std::string base = record.BaseAddress ? HexText(*record.BaseAddress, 4) : "";
    const std::string checksum =
        fields.kind == EntryKind::Image && record.Checksum ? ChecksumText(*record.Checksum) : "";
    return Returned(
        std::to_string(EpromItemForType(record.EpromType).value_or(-1)) + "\n" +
        flag(fields.verify) + "\n" + flag(fields.logFlag) + "\n" + flag(fields.resetFlag) + "\n" +
        std::to_string(ShownResetTime(*fields.resetTime)) + "\n" + base + "\n" + checksum + "\n");
}

// The settings file's text for the records, with entry as the chosen one.
EMSCRIPTEN_KEEPALIVE const char* marbek_settings_text(int entry) {
    SettingsValues values;
    values.box = entry;
    ImageSet& images = Session().Images();
    return Returned(UpdateSettingsText("", values, images.Mem(1), images.Mem(2)).value_or(""));
}

// Reads a settings file's text into the records; the chosen entry, or -2
// when the text is not a settings file of this program (the status line
// says why).
EMSCRIPTEN_KEEPALIVE int marbek_read_settings(const char* text) {
    SettingsValues values;
    ImageSet& images = Session().Images();
    sMemory& mem1 = images.Mem(1);
    sMemory& mem2 = images.Mem(2);
    // A refused file leaves the page's options as they were.
    const sMemory kept1 = mem1;
    const sMemory kept2 = mem2;
    if (!ParseSettingsText(text, values, mem1, mem2)) {
        mem1 = kept1;
        mem2 = kept2;
        SetOutcome({"Not a settings file of MARBEK: nothing imported", true});
        return -2;
    }
    SetOutcome({"Settings imported", false});
    return values.box;
}

} // extern "C"
