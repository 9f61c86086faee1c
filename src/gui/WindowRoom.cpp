// What the window holds around the controls placed at fixed pixels: the
// menu bar, the map of the shown image, the status line, the room the
// window gives them as it grows, its place on the desktop, the recent files
// and dropped files.

#include "app/About.h"
#include "app/ImageMap.h"
#include "core/Memory.h"
#include "gui/EmuProgWinallg.h"
#include "gui/GrowingLayout.h"
#include "gui/HexDumpModel.h"
#include "gui/HexGrid.h"
#include "gui/ImageMapBar.h"
#include "gui/SystemText.h"
#include "gui/WindowMenus.h"
#include "gui/WindowPlacement.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QResizeEvent>
#include <QtGui/QScreen>
#include <QtGui/QShortcut>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTabWidget>

namespace marbek::gui {
namespace {

constexpr int kMapBarGap = 6;
constexpr int kMapBarHeight = 22;
constexpr int kStatusHeight = 20;
// Where the page control sat in the area its controls were placed for.
constexpr int kClassicPageTop = 8;
// The status line's colours for a command that failed and a load that warns.
const QColor kFailureColour(192, 0, 0);
const QColor kWarningColour(176, 88, 0);

} // namespace

void TForm1::CreateRoom() {
    Menus = new WindowMenus(
        this, {FileOpenButton, ButtonReloadFile, SendButton, ConnectButton, ButtonReset});
    const int menuHeight = Menus->Bar->sizeHint().height();
    Menus->Bar->setGeometry(0, 0, kClassicWidth, menuHeight);

    MapBar = new ImageMapBar(this);
    const int mapTop = menuHeight + kMapBarGap;
    MapBar->setGeometry(PageControl1->x(), mapTop, PageControl1->width(), kMapBarHeight);

    // The controls placed for the classic area move down below the map.
    const int shift = mapTop + kMapBarHeight + kMapBarGap / 2 - kClassicPageTop;
    PageControl1->move(PageControl1->pos() + QPoint(0, shift));
    Panel1->move(Panel1->pos() + QPoint(0, shift));

    StatusLine = new QLabel(this);
    StatusLine->setObjectName(QStringLiteral("StatusLine"));
    StatusLine->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusLine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    StatusLine->setGeometry(0, kClassicHeight + shift, kClassicWidth, kStatusHeight);

    const QSize base(kClassicWidth, kClassicHeight + shift + kStatusHeight);
    GrowingLayout::Parts parts;
    parts.menuBar = Menus->Bar;
    parts.mapBar = MapBar;
    parts.page = PageControl1;
    parts.pageGrids = {StringGrid1, StringGridUpdate};
    parts.panel = Panel1;
    parts.memoHeading = Label3;
    parts.memo = Memo1;
    parts.panelColumn = {Label4,       ComboPortBox,     ButtonRefresh,  ConnectButton, ButtonReset,
                         EditFileName, ButtonReloadFile, FileOpenButton, ProgressBar1,  SendButton};
    parts.statusLine = StatusLine;
    room_ = std::make_unique<GrowingLayout>(parts, base);

    setMinimumSize(base);
    resize(base);
    setAcceptDrops(true);
}

// Needs the menus and the map bar that CreateRoom makes. The guarded helper copies a handler into
// a slot that runs it through Guarded; quitting, stopping and About are connected without it.
void TForm1::ConnectRoom() {
    const auto guarded = [this](auto handler) { return [this, handler] { Guarded(handler); }; };
    connect(Menus->ActionOpen, &QAction::triggered, this,
            guarded([this] { FileOpenButtonClick(); }));
    connect(Menus->ActionReload, &QAction::triggered, this,
            guarded([this] { ButtonReloadFileClick(); }));
    connect(Menus->ActionQuit, &QAction::triggered, this, &QWidget::close);
    connect(Menus->ActionSend, &QAction::triggered, this, guarded([this] {
                // A trigger that arrives while a dialogue runs is dropped here, so the menu
                // reaches SendButtonClick only between dialogues.
                if (!DialogueRunning()) {
                    SendButtonClick();
                }
            }));
    connect(Menus->ActionStop, &QAction::triggered, this, [this] { RequestStop(); });
    connect(Menus->ActionTest, &QAction::triggered, this,
            guarded([this] { ConnectButtonClick(); }));
    connect(Menus->ActionReset, &QAction::triggered, this, guarded([this] { ButtonResetClick(); }));
    connect(Menus->ActionAbout, &QAction::triggered, this, [this] { ShowAbout(); });
    connect(Menus, &WindowMenus::RecentChosen, this,
            [this](const QString& path) { Guarded([&] { OpenRecent(path); }); });
    connect(MapBar, &ImageMapBar::GoTo, this, &TForm1::GoToAddress);
    auto* goTo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), this);
    connect(goTo, &QShortcut::activated, MapBar, &ImageMapBar::FocusGoTo);
    // Scrolling by wheel, key or bar ends up here, so the map follows the dump however it was
    // moved.
    connect(StringGrid1->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &TForm1::ShowDumpRange);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A resize event can come before CreateRoom has made room_. The shown range is renewed as
    // well, because a taller grid shows more rows without the scroll bar's value changing.
    if (room_) {
        room_->Apply(event->size());
        ShowDumpRange();
    }
}

// ---------------------------------------------------------------------------
// Place on the desktop

void TForm1::RestorePlace(const std::optional<WindowPlace>& place) {
    // Kept even when empty: CurrentPlace hands it back as long as the window is not visible.
    storedPlace_ = place;
    if (!place) {
        return;
    }
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens.push_back(screen->availableGeometry());
    }
    // The minimum size comes from CreateRoom, which must therefore have run for it to count here.
    setGeometry(PlaceOnScreens(QRect(place->x, place->y, place->width, place->height), screens,
                               minimumSize()));
    if (place->maximized) {
        // Set after the geometry, so that leaving the maximised state returns to the stored
        // rectangle. The other state flags stay as they are.
        setWindowState(windowState() | Qt::WindowMaximized);
    }
}

WindowPlace TForm1::CurrentPlace() const {
    if (!isVisible() && storedPlace_) {
        return *storedPlace_; // never shown: nothing moved it
    }
    // A maximised window comes back to the size it had before.
    const QRect area = isMaximized() && normalGeometry().isValid() ? normalGeometry() : geometry();
    return {area.x(), area.y(), area.width(), area.height(), isMaximized()};
}

// ---------------------------------------------------------------------------
// Recent files, About

void TForm1::RememberRecent(const QString& path) {
    // Removing before prepending moves a known path to the front instead of listing it twice: a,
    // b, c becomes c, a, b when c is opened again. Paths are compared as exact strings.
    recentFiles_.removeAll(path);
    recentFiles_.prepend(path);
    while (recentFiles_.size() > static_cast<qsizetype>(kMaxRecentFiles)) {
        recentFiles_.removeLast();
    }
    Menus->SetRecentFiles(recentFiles_);
}

void TForm1::OpenRecent(const QString& path) {
    if (!FileOpenButton->isEnabled()) {
        return; // as the button: a switch entry or a running dialogue
    }
    Memo1->clear();
    if (!QFileInfo::exists(path)) {
        recentFiles_.removeAll(path); // gone: no use offering it again
        Menus->SetRecentFiles(recentFiles_);
    }
    // A path that no longer exists is passed on too; only its menu entry has been dropped.
    OpenPath(path);
}

QString TForm1::AboutText() const {
    return QStringLiteral("MARBEK %1\n%2\nSettings file: %3")
        .arg(QString::fromUtf8(marbek::ProgramVersion()), QString::fromUtf8(marbek::LicenceLine()),
             services_.settingsPath.empty() ? QStringLiteral("none in this run")
                                            : PathFromSystem(services_.settingsPath));
}

void TForm1::ShowAbout() {
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("About MARBEK"),
                                AboutText(), QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("AboutBox"));
    // The box outlives this method, so it is made on the heap and deletes itself when closed; as a
    // child of the window it goes at the latest with the window.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open(); // returns at once: the window goes on
}

// ---------------------------------------------------------------------------
// Dump and map

void TForm1::ShowImage(int imageNo) {
    // Set first, because RefreshMap picks the buffer and the overlaps by this number. The grid is
    // filled before ShowDumpRange, which reads the rows from it.
    shownImage_ = imageNo;
    FillHexGrid(images_.Buffer(imageNo), *StringGrid1, kImageSize);
    RefreshMap();
    ShowDumpRange();
}

void TForm1::RefreshMap() {
    const auto image = static_cast<std::size_t>(shownImage_);
    MapBar->SetMap(BuildImageMap(images_.Buffer(shownImage_), images_.Mem(shownImage_),
                                 overlaps_.at(image), names_.at(image)));
}

void TForm1::ShowDumpRange() {
    const int rows = StringGrid1->Model().rowCount();
    // The row at the viewport's top edge, or -1 when no row is there; the map then shows no range.
    const int first = StringGrid1->rowAt(0);
    if (first < 0 || StringGrid1->Model().Bytes().empty()) {
        MapBar->SetShownRange(std::nullopt);
        return;
    }
    int last = StringGrid1->rowAt(StringGrid1->viewport()->height() - 1);
    // When the rows end above the viewport's bottom edge, rowAt gives -1 and the last row of the
    // model counts.
    last = last < 0 ? rows - 1 : last;
    constexpr std::uint32_t kRowBytes = 16;
    // Both ends are inclusive: rows 2 to 11 give 0x20 to 0xBF, since 11 * 16 + 15 is 191.
    MapBar->SetShownRange(
        AddressRange{static_cast<std::uint32_t>(first) * kRowBytes,
                     static_cast<std::uint32_t>(last) * kRowBytes + kRowBytes - 1});
}

void TForm1::GoToAddress(std::uint32_t address) {
    PageControl1->setCurrentIndex(0); // the dump's page
    ScrollDumpTo(address);
}

void TForm1::ScrollDumpTo(std::uint32_t address) {
    const QModelIndex row = StringGrid1->Model().index(static_cast<int>(address / 16), 0);
    if (row.isValid()) {
        // A grid not shown yet (a file named at start) lays out its rows
        // only when shown; the scroll range must be there now.
        StringGrid1->doItemsLayout();
        StringGrid1->scrollTo(row, QAbstractItemView::PositionAtTop);
    }
    ShowDumpRange();
}

void TForm1::ShowFirstDataRow() {
    // A ROM for the top of the address space (a 6502's at 0xE000) would
    // otherwise open on 0x0000 and a screenful of FF.
    const sMemory& record = images_.Mem(shownImage_);
    if (record.ByteCount > 0 && record.StartAddress < kImageSize) {
        ScrollDumpTo(record.StartAddress);
    }
}

// ---------------------------------------------------------------------------
// Status line

void TForm1::ShowOutcome(const Outcome& outcome) {
    if (outcome.text.empty()) {
        return;
    }
    const QString text = FromSystemText(outcome.text);
    StatusLine->setText(text);
    // A line wider than the window shows its first words; the whole of it
    // is in the tool tip (and the memo).
    StatusLine->setToolTip(text);
    QColor colour = QGuiApplication::palette().color(QPalette::WindowText);
    if (outcome.failed) {
        colour = kFailureColour;
    } else if (outcome.warns) {
        colour = kWarningColour;
    }
    QPalette palette = StatusLine->palette();
    palette.setColor(QPalette::WindowText, colour);
    StatusLine->setPalette(palette);
}

void TForm1::ShowProgress(int percent, const QString& line) {
    ShowOutcome({ToSystemText(line.trimmed()), false});
    ProgressBar1->setValue(percent);
}

// ---------------------------------------------------------------------------
// Dropped files

std::optional<QString> TForm1::DroppedFile(const QMimeData* data) const {
    // Exactly one file is taken; a drop of several is refused as a whole.
    if (data == nullptr || !data->hasUrls() || data->urls().size() != 1) {
        return std::nullopt;
    }
    const QUrl url = data->urls().front();
    // As Open File: an image entry selected and no dialogue running.
    if (!url.isLocalFile() || !FileOpenButton->isEnabled() || DialogueRunning()) {
        return std::nullopt;
    }
    return url.toLocalFile();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers the later move and drop events only if the enter event was accepted.
    if (DroppedFile(event->mimeData())) {
        event->acceptProposedAction();
    }
}

void TForm1::dropEvent(QDropEvent* event) {
    // Asked again at the drop, because a dialogue may have started or the selection changed while
    // the file was dragged over the window.
    const auto path = DroppedFile(event->mimeData());
    if (!path) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    Guarded([this, &path] {
        Memo1->clear();
        OpenPath(*path);
    });
}

} // namespace marbek::gui
