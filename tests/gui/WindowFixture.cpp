#include "WindowFixture.h"

#include "core/Crc16.h"
#include "gui/EpromComboBox.h"
#include "gui/HexGrid.h"
#include "sim/InMemoryPort.h"

#include <QtCore/QMimeData>
#include <QtGui/QDropEvent>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace marbek::test {
namespace {

// Forwards to the in-memory port, with the test's two hooks.
class HookedPort final : public ComPort {
  public:
    // Keeps a reference to ports, so the TestPorts must outlive each port it made.
    HookedPort(std::unique_ptr<ComPort> inner, TestPorts& ports)
        : inner_(std::move(inner)), ports_(ports) {}

    [[nodiscard]] std::string DeviceName() const override { return inner_->DeviceName(); }
    void SetLine(const LineSettings& line) override { inner_->SetLine(line); }
    void SetTimeouts(const PortTimeouts& timeouts) override { inner_->SetTimeouts(timeouts); }
    [[nodiscard]] PortTimeouts Timeouts() const override { return inner_->Timeouts(); }
    void Open() override {
        // Waits before the inner port opens, so while the gate is shut the box has seen nothing of
        // this dialogue.
        ports_.openGate.Pass();
        inner_->Open();
    }
    void Close() override { inner_->Close(); }
    [[nodiscard]] bool IsOpen() const override { return inner_->IsOpen(); }
    void WriteChar(char c) override {
        ThrowWhenAsked();
        inner_->WriteChar(c);
    }
    void WriteString(std::string_view text) override {
        ThrowWhenAsked();
        inner_->WriteString(text);
    }
    void WaitForReadCompletion() override { inner_->WaitForReadCompletion(); }
    [[nodiscard]] std::uint8_t ReadChar() override { return inner_->ReadChar(); }
    [[nodiscard]] std::string ReadUntil(char terminator, std::size_t maxLength) override {
        return inner_->ReadUntil(terminator, maxLength);
    }
    [[nodiscard]] std::size_t InputCount() override { return inner_->InputCount(); }
    void ClearDTR() override { inner_->ClearDTR(); }
    void SetDTR() override { inner_->SetDTR(); }

  private:
    // Runs before the write is forwarded, so a failing write leaves no character in the inner
    // port. The flag is atomic because a test may set it while another thread writes.
    void ThrowWhenAsked() const {
        if (ports_.throwOnWrite) {
            throw std::runtime_error("wire on fire");
        }
    }

    std::unique_ptr<ComPort> inner_;
    TestPorts& ports_;
};

sim::BoxOptions Quick(sim::BoxOptions options) {
    options.verifyDelayMs = 20; // on the driven clock: costs no real time either way
    return options;
}

} // namespace

void Gate::Close() {
    const std::lock_guard lock(mutex_);
    open_ = false;
}

void Gate::Open() {
    {
        // The flag changes under the mutex, so a thread between its check and its wait cannot miss
        // the wake-up; the lock ends before the notify so that woken threads can take it at once.
        const std::lock_guard lock(mutex_);
        open_ = true;
    }
    opened_.notify_all();
}

void Gate::Pass() {
    std::unique_lock lock(mutex_);
    // The predicate lets an open gate pass without waiting and sends a spurious wake-up back to
    // sleep.
    opened_.wait(lock, [this] { return open_; });
}

TestPorts::TestPorts(sim::BoxOptions options) : box(Quick(std::move(options))) {}

std::vector<gui::PortEntry> TestPorts::PortEntries() {
    std::vector<gui::PortEntry> entries;
    for (std::size_t i = 0; i < names.size(); ++i) {
        entries.push_back({names[i], i < descriptions.size() ? descriptions[i] : std::string()});
    }
    return entries;
}

std::unique_ptr<ComPort> TestPorts::MakePort(const PortChoice& /*choice*/) {
    ++portsMade;
    // Every port shares the one box and clock, so the state of the box carries over from one port
    // to the next.
    return std::make_unique<HookedPort>(std::make_unique<sim::InMemoryPort>(box, clock), *this);
}

WindowTest::WindowTest()
    : previousDir(std::filesystem::current_path()), settingsPath(dir.File("marbek.INI")),
      ports(std::make_shared<TestPorts>()) {
    // Relative paths now land in the scratch folder; previousDir was read in the initialiser list,
    // before this change.
    std::filesystem::current_path(dir.Path());
}

// The order matters: a thread held at the gate is released before the form is destroyed, and the
// form goes while the scratch folder is still the working directory.
WindowTest::~WindowTest() {
    if (ports) {
        ports->openGate.Open(); // never leave the worker waiting
    }
    form.reset();
    std::filesystem::current_path(previousDir);
}

gui::FormServices WindowTest::Services() {
    gui::FormServices services;
    services.settingsPath = settingsPath;
    services.settingsNotKept = settingsNotKept;
    services.chooseFile = [this](QFileDialog&) { return chosen; };
    services.showError = [this](QWidget*, const QString& message) { errors.push_back(message); };
    services.ports = portFactory ? portFactory : std::shared_ptr<gui::PortFactory>(ports);
    return services;
}

gui::TForm1& WindowTest::Create() {
    form = std::make_unique<gui::TForm1>(Services());
    return *form;
}

gui::TForm1& WindowTest::Start() {
    Create();
    form->show();
    form->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    return *form;
}

bool WindowTest::Close() {
    return form->close();
}

QStringList WindowTest::MemoLines() const {
    const QString text = form->Memo1->toPlainText();
    // Splitting an empty string would give one empty line, hence the separate case.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void WindowTest::Click(QWidget* control) {
    // Near the left edge: a check box takes clicks on its box and caption
    // only, not on the empty rest of its width.
    QTest::mouseClick(control, Qt::LeftButton, {},
                      QPoint(std::min(8, control->width() / 2), control->height() / 2));
}

void WindowTest::Open(const std::string& path) {
    chosen = QString::fromStdString(path);
    Click(form->FileOpenButton);
}

void WindowTest::PickEprom(int item) const {
    gui::EpromComboBox& box = *form->ComboBoxEprom;
    box.showPopup();
    QAbstractItemView* list = box.view();
    list->setCurrentIndex(box.model()->index(item, 0));
    QTest::keyClick(list, Qt::Key_Return);
    QCoreApplication::processEvents();
}

bool WindowTest::WaitForDialogue() const {
    // Gives false if the dialogue still runs after 10 seconds.
    return QTest::qWaitFor([this] { return !form->DialogueRunning(); }, 10000);
}

bool Drop(QWidget& window, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint at = window.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    return drop.isAccepted();
}

std::string HexRecord(std::uint16_t address, const Bytes& bytes) {
    std::string line =
        ":" + HexByte(static_cast<std::uint8_t>(bytes.size())) + HexWord(address) + "00";
    // The checksum makes all record bytes add up to 0 modulo 256. For AB CD at 0x0040 the sum is
    // 0x1BA, so the last byte is 0x100 - 0xBA = 0x46. A low byte of 0 gives 0x100, which the cast
    // turns into 00. The length field is one byte, so bytes may hold at most 255.
    unsigned sum = static_cast<unsigned>(bytes.size()) + (address >> 8U) + (address & 0xFFU);
    for (const std::uint8_t byte : bytes) {
        line += HexByte(byte);
        sum += byte;
    }
    return line + HexByte(static_cast<std::uint8_t>(0x100U - (sum & 0xFFU))) + "\n";
}

QString CrcLine(const Bytes& bytes) {
    char text[24];
    std::snprintf(text, sizeof text, "CRC16: 0x%04X", static_cast<unsigned>(Crc16Of(bytes)));
    return QString::fromLatin1(text);
}

} // namespace marbek::test
