// A network port typed into the window's port box: the dialogue talks to it
// over TCP (here to a loopback server in ser2net's place), not to a serial
// device of that name.

#include "FakeNetServer.h"
#include "WindowFixture.h"
#include "gui/SystemPortFactory.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

namespace marbek::test {
namespace {

class NetworkPortBox : public WindowTest {
  protected:
    // A window over the real port factory instead of TestPorts.
    void StartWithSerialFactory() {
        gui::FormServices services;
        services.settingsPath = settingsPath;
        services.chooseFile = [this](QFileDialog&) { return chosen; };
        services.showError = [this](QWidget*, const QString& message) {
            errors.push_back(message);
        };
        services.ports = std::make_shared<gui::SystemPortFactory>();
        form = std::make_unique<gui::TForm1>(std::move(services));
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    }
};

TEST_F(NetworkPortBox, TypedAddressIsReachedOverTcp) {
    for (const auto kind : {FakeNetServer::Kind::Raw, FakeNetServer::Kind::Rfc2217}) {
        // The box's ACK to "D"; the firmware query "2" then goes unanswered.
        FakeNetServer::Answers answers;
        answers.ackFor = "D";
        FakeNetServer server(kind, answers);
        StartWithSerialFactory();
        form->ComboPortBox->setEditText(QString::fromStdString(server.Url()));
        Click(form->ConnectButton);
        EXPECT_TRUE(server.AwaitReceived("2")) << server.Url();
        ASSERT_TRUE(WaitForDialogue());
        EXPECT_TRUE(errors.empty());
        form.reset();
    }
}

} // namespace
} // namespace marbek::test
