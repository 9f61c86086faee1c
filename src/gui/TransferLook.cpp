/*
 * Colours a transfer's outcome: the progress bar through its palette, the memo through the
 * character format of a failure line.
 */
#include "gui/TransferLook.h"

#include "gui/SystemText.h"
#include "link/DialogueSteps.h"

#include <QtGui/QColor>
#include <QtGui/QTextBlock>
#include <QtGui/QTextCharFormat>
#include <QtGui/QTextCursor>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>

namespace marbek::gui {

void SetBarLook(QProgressBar& bar, BarLook look) {
    // Changes a copy of the bar's own palette, so its other colours stay.
    QPalette palette = bar.palette();
    palette.setColor(QPalette::Highlight,
                     look == BarLook::Failed ? QColor(Qt::red) : QColor(0, 255, 0));
    bar.setPalette(palette);
}

void AppendDialogueLine(QPlainTextEdit& memo, const QString& line) {
    memo.appendPlainText(line);
    if (!IsFailureLine(ToSystemText(line))) {
        return;
    }
    // Its own cursor: the memo's cursor, whose format the next line takes,
    // stays as it was.
    QTextCursor cursor(memo.document()->lastBlock());
    // The cursor starts at the block's beginning, so this selects the whole last block; the
    // earlier lines keep their colour.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    QTextCharFormat red;
    red.setForeground(QColor(Qt::red));
    cursor.mergeCharFormat(red);
}

} // namespace marbek::gui
