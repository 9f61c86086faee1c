#include "CommandOutput.h"

#include "ConsoleOutput.h"
#include "JsonOutput.h"

#include <memory>
#include <utility>

namespace marbek::cli {
namespace {

std::unique_ptr<CommandOutput>& TheOutput() {
    static std::unique_ptr<CommandOutput> output = MakeTextOutput();
    return output;
}

} // namespace

OutputItem LineItem(const std::string& text) {
    return {"line", text, {{"text", text}}};
}

OutputItem WarningItem(const std::string& text) {
    return {"warning", text, {{"text", text}}};
}

void CommandOutput::NoteSummary(std::vector<JsonField> fields) {
    const std::lock_guard lock(notes_);
    summary_ = std::move(fields);
}

void CommandOutput::NoteLastLine(const std::string& words) {
    const std::lock_guard lock(notes_);
    lastLine_ = words;
}

void CommandOutput::EndCommand(const std::string& command, int exitStatus,
                               const std::vector<JsonField>& tag,
                               const std::vector<JsonField>& extra) {
    const bool ok = exitStatus == 0;
    OutputItem result{"result", {}, {{"ok", ok}, {"command", command}}};
    {
        const std::lock_guard lock(notes_);
        if (ok) {
            result.fields.insert(result.fields.end(), summary_.begin(), summary_.end());
        } else {
            result.fields.push_back({"message", lastLine_});
        }
        summary_.clear();
        lastLine_.clear();
    }
    result.fields.push_back({"exit", std::int64_t{exitStatus}});
    result.fields.insert(result.fields.end(), extra.begin(), extra.end());
    Print(result, tag);
}

CommandOutput& Out() {
    return *TheOutput();
}

void SelectOutput(bool json) {
    TheOutput() = json ? MakeJsonOutput() : MakeTextOutput();
}

std::vector<JsonField> BoxTag(const std::string& port, std::uint32_t lane) {
    return {{"port", port}, {"lane", std::int64_t{lane}}};
}

} // namespace marbek::cli
