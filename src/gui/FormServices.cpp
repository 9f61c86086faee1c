#include "gui/FormServices.h"

#include "app/SettingsFile.h"
#include "gui/SerialPortFactory.h"
#include "gui/SimulatorPortFactory.h"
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
    services.settingsPath = SettingsPathFor(PathToSystem(QCoreApplication::applicationFilePath()));
    services.chooseFile = [](QFileDialog& dialog) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return QString();
        }
        return dialog.selectedFiles().constFirst();
    };
    services.showError = ShowErrorBox;
    std::unique_ptr<PortFactory> serial = std::make_unique<SerialPortFactory>();
    if (simulator) {
        services.ports = std::make_shared<SimulatorPortFactory>(std::move(serial));
    } else {
        services.ports = std::move(serial);
    }
    return services;
}

} // namespace marbek::gui
