// The entry point of marbek, the window.
//
//   marbek [--simulator]
//
// --simulator adds the simulated box to the port list as "ORBA simulator",
// selected at start. A hidden option, --screenshot OUT.png FILE, shows the
// window with FILE opened, saves it as OUT.png and ends (scripts/screenshot);
// it reads and writes no settings file of the user's. Another,
// --first-frame, ends once the window's first frame is painted, for the
// benchmarks (no settings file of the user's either).

#include "gui/EmuProgWinallg.h"
#include "gui/FirstFrame.h"
#include "gui/FormServices.h"
#include "gui/MarbekApplication.h"
#include "gui/Screenshot.h"
#include "gui/StopSignalClose.h"

#include <QtCore/QCommandLineParser>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <cstdio>
#include <exception>

namespace {

using marbek::gui::FormServices;

// Points the window at a settings file in a folder of its own that goes
// with the program's run.
void UseScratchSettings(FormServices& services, const QTemporaryDir& settingsDir) {
    services.settingsPath = QFile::encodeName(settingsDir.filePath(QStringLiteral("marbek.INI"))).toStdString();
}

int RunFirstFrame(FormServices services) {
    const QTemporaryDir settingsDir;
    UseScratchSettings(services, settingsDir);
    marbek::gui::TForm1 form(std::move(services));
    return marbek::gui::ShowUntilFirstFrame(form);
}

int RunScreenshot(FormServices services, const QString& outPath, const QString& file) {
    const QTemporaryDir settingsDir;
    UseScratchSettings(services, settingsDir);
    services.chooseFile = [file](QFileDialog&) { return file; };
    services.showError = [](QWidget*, const QString& message) {
        std::fprintf(stderr, "marbek: %s\n", message.toLocal8Bit().constData());
    };
    marbek::gui::TForm1 form(std::move(services));
    return marbek::gui::SaveScreenshot(form, outPath);
}

} // namespace

int main(int argc, char** argv) {
    marbek::gui::MarbekApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("marbek"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MARBEK_VERSION));
    try {
        QCommandLineParser parser;
        parser.setApplicationDescription(QStringLiteral("MARBEK: load EPROM images and send them to the ORBA"));
        parser.addHelpOption();
        parser.addVersionOption();
        const QCommandLineOption simulator(QStringLiteral("simulator"),
                                           QStringLiteral("Offer the built-in simulated box as \"ORBA simulator\"."));
        QCommandLineOption screenshot(QStringLiteral("screenshot"), QString(), QStringLiteral("OUT.png"));
        screenshot.setFlags(QCommandLineOption::HiddenFromHelp);
        QCommandLineOption firstFrame(QStringLiteral("first-frame"), QString());
        firstFrame.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(simulator);
        parser.addOption(screenshot);
        parser.addOption(firstFrame);
        parser.process(app);

        // Only the screenshot takes a file (undocumented, like the option).
        const QStringList files = parser.positionalArguments();
        if (files.size() != (parser.isSet(screenshot) ? 1 : 0)) {
            std::fprintf(stderr, "marbek: %s\n",
                         parser.isSet(screenshot) ? "--screenshot needs one file to open" : "no arguments expected");
            return 1;
        }
        FormServices services = marbek::gui::DefaultFormServices(parser.isSet(simulator));
        if (parser.isSet(screenshot)) {
            return RunScreenshot(std::move(services), parser.value(screenshot), files.front());
        }
        if (parser.isSet(firstFrame)) {
            return RunFirstFrame(std::move(services));
        }
        marbek::gui::TForm1 form(std::move(services));
        // SIGTERM, SIGHUP and SIGINT close the window as its close button
        // does, so that its settings are kept.
        const marbek::gui::StopSignalClose stopSignals(form);
        form.show();
        (void)QApplication::exec();
    } catch (const std::exception& e) {
        marbek::gui::ShowErrorBox(nullptr, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        marbek::gui::ShowErrorBox(nullptr, QString());
    }
    return 0;
}
