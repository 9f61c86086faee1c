#include "ConsoleOutput.h"

#include <cstdio>
#include <iostream>
#include <unistd.h>

namespace marbek::cli {

MemoSink StdoutMemo() {
    return [](const std::string& line) { std::cout << line << std::endl; };
}

ProgressSink TerminalProgress() {
    if (::isatty(STDERR_FILENO) == 0) {
        return {};
    }
    return [](int percent) {
        std::fprintf(stderr, "\r%3d%%%s", percent, percent >= 100 ? "\n" : "");
        std::fflush(stderr);
    };
}

} // namespace marbek::cli
