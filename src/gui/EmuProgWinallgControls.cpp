// The controls of TForm1: kinds, object names, places, captions, hints and
// initial states. Places are fixed pixels in the classic 843 x 574 area;
// WindowRoom.cpp moves them below the map and lets them grow with the window.

#include "app/OptionRules.h"
#include "app/ReaderChoice.h"
#include "core/EpromTypes.h"
#include "gui/EmuProgWinallg.h"
#include "gui/EpromComboBox.h"
#include "gui/HexGrid.h"
#include "gui/RadioGroup.h"
#include "gui/ResetTimeValidator.h"
#include "gui/TransferLook.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

namespace marbek::gui {
namespace {

// Text colour of the headings made by Heading; kSkyBlue goes to the dump grid alone, while
// StringGridUpdate is given an invalid QColor instead.
const QColor kNavy(0, 0, 128);
const QColor kSkyBlue(166, 202, 240);

// Hands back the pointer it was given, in its own type, so creating, naming and placing fit in one
// assignment. The place is relative to the control's parent, so the parent must be set before the
// numbers mean anything.
template <typename Control>
Control* Place(Control* control, const char* objectName, int x, int y, int width, int height) {
    control->setObjectName(QString::fromLatin1(objectName));
    control->setGeometry(x, y, width, height);
    return control;
}

// A caption in navy and bold, as over the dump, the memo and the port box.
QLabel* Heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // palette() and font() are read, changed and set back, because editing the local copy alone
    // would not touch the label. Starting from the label's own values keeps every other colour and
    // font property.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kNavy);
    label->setPalette(palette);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    return label;
}

QPushButton* BoldButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    QFont font = button->font();
    font.setBold(true);
    button->setFont(font);
    return button;
}

// The label takes its parent from the buddy, so both share one coordinate system. The buddy must
// therefore already exist inside its group; without a parent, the label would become a window of
// its own.
QLabel* Caption(const QString& text, QWidget* buddy, const char* objectName, int x, int y,
                int width) {
    auto* label = Place(new QLabel(text, buddy->parentWidget()), objectName, x, y, width, 21);
    label->setBuddy(buddy);
    return label;
}

// "*.s19 *.s28 ...": the file dialog's patterns of a reader's extensions.
QString ExtensionPatterns(ReaderKind kind) {
    QStringList patterns;
    for (const std::string_view ext : ExtensionsOf(kind)) {
        // A string_view need not end in a null character, so its size is passed along. The results
        // are joined by spaces, which is how Qt separates the patterns within one filter's
        // parentheses.
        patterns << QStringLiteral("*") +
                        QString::fromLatin1(ext.data(), static_cast<qsizetype>(ext.size()));
    }
    return patterns.join(QLatin1Char(' '));
}

} // namespace

void TForm1::CreateControls() {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral(MARBEK_WINDOW_TITLE));
    // A sizeable window with minimise and maximise (CreateRoom sets its
    // first and least size); the controls are placed for the classic area.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    resize(kClassicWidth, kClassicHeight);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);

    CreatePageControl();
    CreatePanel();
}

QFileDialog& TForm1::OpenHexFileDialog() {
    if (OpenHexFile != nullptr) {
        return *OpenHexFile;
    }
    // Made when first asked for, not with the window: a file dialog writes
    // Qt's own settings file (QtProject.conf, under a lock file) when it is
    // destroyed, and a window that never showed one must not wait at its
    // close for a lock that another program holds.
    OpenHexFile = new QFileDialog(this);
    OpenHexFile->setObjectName(QStringLiteral("OpenHexFile"));
    OpenHexFile->setAcceptMode(QFileDialog::AcceptOpen);
    OpenHexFile->setFileMode(QFileDialog::ExistingFile);
    // Every file a reader takes first (and chosen, so that no format hides
    // another), then each format, then every file: one of another name is
    // read by its content.
    const QString allSupported =
        QStringLiteral("All supported files (%1)").arg(ExtensionPatterns(ReaderKind::None));
    OpenHexFile->setNameFilters(
        {allSupported, QStringLiteral("Binary (*.bin)"), QStringLiteral("Hexfile (*.hex)"),
         QStringLiteral("Z8 Hexfile (*.ihx)"),
         QStringLiteral("S-Record (%1)").arg(ExtensionPatterns(ReaderKind::MotorolaSrec)),
         QStringLiteral("ELF (%1)").arg(ExtensionPatterns(ReaderKind::Elf)),
         QStringLiteral("All files (*)")});
    OpenHexFile->selectNameFilter(allSupported);
    OpenHexFile->setSizeGripEnabled(true);
    return *OpenHexFile;
}

void TForm1::CreatePageControl() {
    // The margins match: 13 pixels on the left, and 13 + 817 = 830 leaves 13 of the 843 on the
    // right. The bottom edge, 8 + 377 = 385, stays above the panel, which starts at 400.
    PageControl1 = Place(new QTabWidget(this), "PageControl1", 13, 8, 817, 377);
    // The pages start without a parent; addTab below gives them to the tab control, which then
    // owns them. The order of the addTab calls sets the page indexes, 0 to 3.
    TabSheet1 = new QWidget;
    TabSheet2 = new QWidget;
    TabSheet3 = new QWidget;
    TabSheet4 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    TabSheet3->setObjectName(QStringLiteral("TabSheet3"));
    TabSheet4->setObjectName(QStringLiteral("TabSheet4"));
    PageControl1->addTab(TabSheet1, QStringLiteral("EPROM-Emulator"));
    PageControl1->addTab(TabSheet2, QStringLiteral("RAM-Emulator"));
    PageControl1->addTab(TabSheet3, QStringLiteral("Update-Firmware"));
    PageControl1->addTab(TabSheet4, QStringLiteral("ORBA-Info"));
    // A disabled page keeps its tab: the user can still pick it.
    TabSheet2->setEnabled(false);
    TabSheet3->setEnabled(false);
    TabSheet4->setEnabled(false);
    PageControl1->setCurrentIndex(0);

    Label5 = Place(Heading(QStringLiteral("Memory Buffer"), TabSheet1), "Label5", 8, 4, 200, 16);
    StringGrid1 = new HexGrid(kSkyBlue, TabSheet1);
    // The grid must exist before it is placed, since its width is asked of the object itself.
    Place(StringGrid1, "StringGrid1", 8, 22, StringGrid1->FullWidth(), 318);

    // The right column begins 10 pixels after the grid and ends at 805. If FullWidth were 500,
    // right would be 518 and rightWidth 287; a grid of 787 or more would leave no width at all.
    const int right = 8 + StringGrid1->FullWidth() + 10;
    const int rightWidth = 805 - right;
    // kNoEntryApplied equals the number of entries here, 4, so an index counted from 0 cannot be
    // mistaken for it. Adding an entry means raising that constant too.
    MemoryRadioGroup = new RadioGroup(QStringLiteral("Memory Image"),
                                      {QStringLiteral("Memory 0x0000 ... 0xFFFF"),
                                       QStringLiteral("Memory 0x10000 .. 1FFFF"),
                                       QStringLiteral("Switch Memory 64KB to 128KB"),
                                       QStringLiteral("Switch Memory 128KB to 64KB")},
                                      TabSheet1);
    Place(MemoryRadioGroup, "MemoryRadioGroup", right, 4, rightWidth, 116);
    // This call assigns GroupBoxOption, so it has to come before the Place that uses it. The box
    // ends at 126 + 214 = 340, level with the bottom of the grid at 22 + 318.
    CreateOptionGroup(TabSheet1, rightWidth);
    Place(GroupBoxOption, "GroupBoxOption", right, 126, rightWidth, 214);

    // Its page is already disabled, and Qt disables a child added to a disabled parent, so this
    // grid starts disabled as well.
    StringGridUpdate = new HexGrid(QColor(), TabSheet3);
    Place(StringGridUpdate, "StringGridUpdate", 8, 8, StringGridUpdate->FullWidth(), 332);
}

void TForm1::CreateOptionGroup(QWidget* page, int groupWidth) {
    GroupBoxOption = new QGroupBox(QStringLiteral("ORBA Optionen"), page);
    QWidget* group = GroupBoxOption;
    const int width = groupWidth - 12;

    CheckBoxClearMemory =
        Place(new QCheckBox(QStringLiteral("Clear memory buffer when loading"), group),
              "CheckBoxClearMemory", 8, 18, width, 20);
    CheckBoxClearMemory->setToolTip(
        QStringLiteral("The memory buffer is cleared when a new file is loaded."));
    CheckBoxClearMemory->setChecked(true);

    // "Send on change" and "Target Reset" share the rows of the short
    // "Logfile" and "ORBA Verify".
    constexpr int besideLogfile = 112;
    CheckBoxVerify = Place(new QCheckBox(QStringLiteral("ORBA Verify"), group), "CheckBoxVerify", 8,
                           40, besideLogfile - 12, 20);
    CheckBoxVerify->setToolTip(QStringLiteral("additionally Verify after loading"));

    CheckBox3 = Place(new QCheckBox(QStringLiteral("Logfile"), group), "CheckBox3", 8, 62,
                      besideLogfile - 12, 20);
    CheckBox3->setToolTip(QStringLiteral("Enable write Log File"));
    CheckBoxSendOnChange =
        Place(new QCheckBox(QStringLiteral("Send on change"), group), "CheckBoxSendOnChange",
              besideLogfile, 62, width - besideLogfile + 8, 20);
    CheckBoxSendOnChange->setToolTip(
        QStringLiteral("Send the image again whenever its file changes on disk"));

    CheckBoxReset = Place(new QCheckBox(QStringLiteral("Target Reset"), group), "CheckBoxReset",
                          besideLogfile, 40, width - besideLogfile + 8, 20);

    EditResetTime = Place(new QLineEdit(QString::number(kDefaultResetTimeMs), group),
                          "EditResetTime", 112, 84, 50, 22);
    EditResetTime->setToolTip(QStringLiteral("Value can be between 1 and 500"));
    EditResetTime->setMaxLength(3);
    EditResetTime->setValidator(new ResetTimeValidator(EditResetTime));
    Caption(QStringLiteral("Resettime in ms"), EditResetTime, "LabelResetTime", 8, 84, 100);

    ComboBoxEprom = Place(new EpromComboBox(group), "ComboBoxEprom", 112, 110, 80, 22);
    for (const EpromType& type : EpromTypes()) {
        ComboBoxEprom->addItem(
            QString::fromLatin1(type.name.data(), static_cast<qsizetype>(type.name.size())));
    }
    ComboBoxEprom->setCurrentIndex(0);
    ComboBoxEprom->setToolTip(QStringLiteral("Eprom Type select"));
    Caption(QStringLiteral("EPROM Type"), ComboBoxEprom, "LabelEpromType", 8, 110, 100);

    EditOffset = Place(new QLineEdit(QStringLiteral("0"), group), "EditOffset", 112, 136, 80, 22);
    EditOffset->setToolTip(QStringLiteral("Offset Address for Binary File"));
    EditOffset->setMaxLength(6);
    Caption(QStringLiteral("Offset Address"), EditOffset, "LabelOffset", 8, 136, 100);

    EditBaseAddress = Place(new QLineEdit(group), "EditBaseAddress", 112, 162, 80, 22);
    EditBaseAddress->setToolTip(QString::fromLatin1(kBaseAddressHint));
    EditBaseAddress->setMaxLength(10);
    EditBaseAddress->setPlaceholderText(QStringLiteral("0"));
    Caption(QStringLiteral("Base address"), EditBaseAddress, "LabelBaseAddress", 8, 162, 100);

    // Its text is longer than an address: the field starts nearer its caption.
    EditChecksum = Place(new QLineEdit(group), "EditChecksum", 72, 188, width - 64, 22);
    EditChecksum->setToolTip(QStringLiteral(
        "Checksum written into the image after loading: KIND@ADDR or KIND@ADDR:FROM-TO, "
        "KIND sum8/16/32, neg8/16/32, not8/16/32, crc16, crc32, -le for little-endian "
        "(neg8@0x1FFF, sum16-le@0x7FFE)"));
    EditChecksum->setMaxLength(40);
    EditChecksum->setPlaceholderText(QStringLiteral("none"));
    Caption(QStringLiteral("Checksum"), EditChecksum, "LabelChecksum", 8, 188, 60);
}

void TForm1::CreatePanel() {
    auto* panel = new QFrame(this);
    Panel1 = Place(panel, "Panel1", 15, 400, 813, 162);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);

    Label3 = Place(Heading(QStringLiteral("ORBA Info"), panel), "Label3", 8, 4, 200, 16);
    Memo1 = Place(new QPlainTextEdit(panel), "Memo1", 8, 22, 474, 132);
    // A long line (a warning, a path) wraps at the memo's width, never cut
    // off at its edge; a word too long for a line breaks anywhere.
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    constexpr int x = 494;
    Label4 = Place(Heading(QStringLiteral("COM Port"), panel), "Label4", x, 4, 200, 16);
    ComboPortBox = Place(new QComboBox(panel), "ComboPortBox", x, 22, 276, 23);
    ComboPortBox->setEditable(true);
    ComboPortBox->setInsertPolicy(QComboBox::NoInsert);
    ComboPortBox->setEditText(QString::fromLatin1(kNoInterfaceText));
    ButtonRefresh = Place(BoldButton(QStringLiteral("R"), panel), "ButtonRefresh", 776, 22, 28, 23);
    ButtonRefresh->setToolTip(QStringLiteral("Refresh Interface"));

    ConnectButton = Place(new QPushButton(QStringLiteral("Test ORBA Con"), panel), "ConnectButton",
                          x, 52, 150, 25);
    ConnectButton->setToolTip(QStringLiteral("Test ORBA"));
    ButtonReset = Place(new QPushButton(QStringLiteral("Reset ORBA"), panel), "ButtonReset", 654,
                        52, 150, 25);
    ButtonReset->setToolTip(QStringLiteral("Reset ORBA"));

    EditFileName = Place(new QLineEdit(panel), "EditFileName", x, 86, 206, 23);
    ButtonReloadFile =
        Place(BoldButton(QStringLiteral("R"), panel), "ButtonReloadFile", 704, 86, 28, 23);
    ButtonReloadFile->setToolTip(QStringLiteral("Reload the last File"));
    FileOpenButton = Place(new QPushButton(QStringLiteral("Open File"), panel), "FileOpenButton",
                           736, 86, 68, 23);
    FileOpenButton->setToolTip(QStringLiteral("Open File for Memory Image"));

    ProgressBar1 = Place(new QProgressBar(panel), "ProgressBar1", x, 122, 190, 22);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setFormat(QStringLiteral("%p%"));
    ProgressBar1->setTextVisible(true);
    SetBarLook(*ProgressBar1, BarLook::Running);
    SendButton = Place(new QPushButton(QString::fromLatin1(kSendCaption), panel), "SendButton", 694,
                       118, 110, 30);
    SendButton->setToolTip(QStringLiteral("Send Data to ORBA ( Image1 or Image2 )"));
}

} // namespace marbek::gui
