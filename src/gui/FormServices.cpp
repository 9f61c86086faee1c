#include "gui/FormServices.h"

#include "app/SettingsFile.h"
#include "gui/SystemPortFactory.h"
#include "gui/SystemText.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMessageBox>

namespace marbek::gui {

void ShowErrorBox(QWidget* window, const QString& message) {
    QMessageBox::critical(window, QStringLiteral("MARBEK"), message);
}

FormServices DefaultFormServices(bool simulator) {
    FormServices services;
    SettingsPlace settings =
        SettingsPlaceFor(PathToSystem(QCoreApplication::applicationFilePath()));
    services.settingsPath = std::move(settings.path);
    services.settingsNotKept = std::move(settings.notKept);
    services.chooseFile = [](QFileDialog& dialog) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return QString();
        }
        return dialog.selectedFiles().constFirst();
    };
    services.showError = ShowErrorBox;
    SystemPortFactory::Options ports;
    if (simulator) {
        ports.simulator.emplace();
    }
    services.ports = std::make_shared<SystemPortFactory>(std::move(ports));
    return services;
}

} // namespace marbek::gui
