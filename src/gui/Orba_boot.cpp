// The entry point of marbek, the window.
//
//   marbek [--simulator] [FILE]
//
// FILE is opened into image 1 at start, as Open File opens it. --help and
// --version answer without a display; an unknown option or a second file
// is an error (exit 2). --simulator adds the simulated box to the port list as "ORBA simulator",
// selected at start. A hidden option, --screenshot OUT.png FILE, shows the
// window with FILE opened into image 1 as a 27512, saves it as OUT.png and
// ends (scripts/screenshot); it reads and writes no settings file of the user's. Another,
// --first-frame, ends once the window's first frame is painted, for the
// benchmarks (no settings file of the user's either).

#include "app/About.h"
#include "gui/EmuProgWinallg.h"
#include "gui/FirstFrame.h"
#include "gui/FormServices.h"
#include "gui/MarbekApplication.h"
#include "gui/Screenshot.h"
#include "gui/SessionEndClose.h"
#include "gui/StopSignalClose.h"
#include "gui/SystemText.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>

namespace {

using marbek::gui::FormServices;
using marbek::gui::PathFromSystem;
using marbek::gui::PathToSystem;

// Points the window at a settings file in a folder of its own that goes
// with the program's run.
void UseScratchSettings(FormServices& services, const QTemporaryDir& settingsDir) {
    services.settingsPath = PathToSystem(settingsDir.filePath(QStringLiteral("marbek.INI")));
}

// The benchmark times spawn to exit, so the process ends at the first
// frame without taking the window down: under Wine with no window manager,
// hiding a window waits 2 s for a withdrawal that nobody confirms, which is
// no part of the first frame. Only the scratch settings are cleared first.
[[noreturn]] void RunFirstFrame(FormServices services) {
    QTemporaryDir settingsDir;
    UseScratchSettings(services, settingsDir);
    marbek::gui::TForm1 form(std::move(services));
    (void)marbek::gui::ShowUntilFirstFrame(form);
    (void)settingsDir.remove();
    std::fflush(nullptr);
    std::_Exit(0);
}

int RunScreenshot(FormServices services, const QString& outPath, const QString& file) {
    const QTemporaryDir settingsDir;
    UseScratchSettings(services, settingsDir);
    // Image 1 as a 27512, so that the whole 64 KB of its map lies inside the
    // EPROM; every other option at its default.
    QFile settings(PathFromSystem(services.settingsPath));
    if (settings.open(QIODevice::WriteOnly)) {
        settings.write("[Memory1]\nMem1EpromType=6\n");
        settings.close();
    }
    services.chooseFile = [file](QFileDialog&) { return file; };
    services.showError = [](QWidget*, const QString& message) {
        std::fprintf(stderr, "marbek: %s\n", message.toLocal8Bit().constData());
    };
    marbek::gui::TForm1 form(std::move(services));
    return marbek::gui::SaveScreenshot(form, outPath);
}

// The program's options. Parsed twice: once before the application object
// exists, so that --help and --version need no display, and once after it
// has taken its own (Qt's -platform and the like) out of the arguments.
struct StartOptions {
    QCommandLineParser parser;
    QCommandLineOption simulator{
        QStringLiteral("simulator"),
        QStringLiteral("Offer the built-in simulated box as \"ORBA simulator\".")};
    QCommandLineOption screenshot{QStringLiteral("screenshot"), QString(),
                                  QStringLiteral("OUT.png")};
    QCommandLineOption firstFrame{QStringLiteral("first-frame"), QString()};
    QCommandLineOption help = parser.addHelpOption();
    QCommandLineOption version = parser.addVersionOption();

    StartOptions() {
        parser.setApplicationDescription(
            QStringLiteral("MARBEK: load EPROM images and send them to the ORBA\n\n%1")
                .arg(QString::fromStdString(marbek::VersionText("marbek"))));
        parser.addPositionalArgument(QStringLiteral("FILE"),
                                     QStringLiteral("Open FILE into image 1 at start."),
                                     QStringLiteral("[FILE]"));
        screenshot.setFlags(QCommandLineOption::HiddenFromHelp);
        firstFrame.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(simulator);
        parser.addOption(screenshot);
        parser.addOption(firstFrame);
    }
};

constexpr int kUsageError = 2;

int UsageError(const QString& message) {
    std::fprintf(stderr, "marbek: %s\nTry 'marbek --help' for more information.\n",
                 message.toLocal8Bit().constData());
    return kUsageError;
}

// The help text with its usage line naming the program as users call it:
// Qt's names the path it was started by, or "<executable_name>" before the
// application object exists.
QString HelpText(const QCommandLineParser& parser) {
    QString text = parser.helpText();
    const QString usage = QStringLiteral("Usage: ");
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    const qsizetype options = text.lastIndexOf(QStringLiteral(" [options]"), lineEnd);
    if (text.startsWith(usage) && options >= usage.size()) {
        text.replace(usage.size(), options - usage.size(), QStringLiteral("marbek"));
    }
    return text;
}

// Prints what --help or --version asks for; nothing when neither was.
std::optional<int> AnswerHelpOrVersion(const StartOptions& options) {
    if (options.parser.isSet(options.help)) {
        std::fputs(HelpText(options.parser).toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (options.parser.isSet(options.version)) {
        std::printf("%s\n", marbek::VersionText("marbek").c_str());
        return 0;
    }
    return std::nullopt;
}

// --help and --version, answered before there is an application object,
// so without a display; nothing when the arguments hold Qt's own options,
// which only the application object understands.
std::optional<int> AnswerWithoutDisplay(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    StartOptions options;
    if (!options.parser.parse(arguments)) {
        return std::nullopt;
    }
    return AnswerHelpOrVersion(options);
}

int RunWindow(FormServices services, const QStringList& files) {
    marbek::gui::TForm1 form(std::move(services));
    if (!files.isEmpty()) {
        form.OpenAtStart(files.front());
    }
    // SIGTERM, SIGHUP and SIGINT, and the end of the desktop session, close
    // the window as its close button does, so that its settings are kept.
    const marbek::gui::StopSignalClose stopSignals(form);
    marbek::gui::CloseOnSessionEnd(form);
    form.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication::setApplicationName(QStringLiteral("marbek"));
    const std::string_view version = marbek::ProgramVersion();
    QCoreApplication::setApplicationVersion(
        QString::fromUtf8(version.data(), static_cast<qsizetype>(version.size())));
    if (const auto answered = AnswerWithoutDisplay(argc, argv)) {
        return *answered;
    }
    marbek::gui::MarbekApplication app(argc, argv);
    try {
        StartOptions options;
        if (!options.parser.parse(QCoreApplication::arguments())) {
            return UsageError(options.parser.errorText());
        }
        if (const auto answered = AnswerHelpOrVersion(options)) {
            return *answered;
        }
        const QStringList files = options.parser.positionalArguments();
        const bool screenshot = options.parser.isSet(options.screenshot);
        if (files.size() > 1 || (screenshot && files.size() != 1)) {
            return UsageError(screenshot ? QStringLiteral("--screenshot needs one file to open")
                                         : QStringLiteral("one file at most"));
        }
        FormServices services =
            marbek::gui::DefaultFormServices(options.parser.isSet(options.simulator));
        if (screenshot) {
            return RunScreenshot(std::move(services), options.parser.value(options.screenshot),
                                 files.front());
        }
        if (options.parser.isSet(options.firstFrame)) {
            RunFirstFrame(std::move(services));
        }
        (void)RunWindow(std::move(services), files);
    } catch (const std::exception& e) {
        marbek::gui::ShowErrorBox(nullptr, marbek::gui::FromSystemText(e.what()));
    } catch (...) {
        marbek::gui::ShowErrorBox(nullptr, QString());
    }
    return 0;
}
