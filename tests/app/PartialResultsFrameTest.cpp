// A cancelled run's results in the frame: the caption says they are partial,
// and "Save changes?" offers No first where the file on disk holds more
// results than the window, so Enter does not overwrite a whole run with a
// part of one.
#include "AppTestSupport.h"
#include "FrameTestSupport.h"

#include "document/RunResults.h"
#include "platform/qt/Commands.h"
#include "platform/qt/FileDialogs.h"
#include "tests/support/ReadFile.h"

namespace {

const QString SUFFIX = QStringLiteral(" - Vessary Tarnwick 5.00.2");

// Both rates of rows 3 to nLastRow, the range 4 KiB to 32 KiB.
void MeasureRows(CBenchDoc& doc, int nLastRow)
{
    doc.ResetRates();
    doc.iosize1 = 3;
    doc.iosize2 = 6;
    for (int r = 3; r <= nLastRow; ++r) {
        doc.rates[r].writebps = doc.rates[r].readbps = 50'000'000;
        doc.rates[r].flags = RATE_WRITEBPS | RATE_READBPS | RATE_WRITEIOPS | RATE_READIOPS;
    }
}

TEST_F(FrameTest, CancelledRunsResultsAskBeforeOverwritingAFileThatHoldsMore)
{
    const struct
    {
        const char* pszCase;
        int nRowsOnDisk;    // last row measured in the saved file
        int nRowsInWindow;  // last row measured in the window
        int32_t nPartial;
        bool bNoFirst;
    } cases[] = {
        {"partial, the file holds the whole run", 6, 3, 1, true},
        {"partial, the file holds less", 3, 5, 1, false},
        {"partial, the file holds as much", 4, 4, 1, false},
        {"a whole run over a smaller file", 3, 6, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        CMessageBoxRecorder boxes;
        CScriptedFileDialogs dialogs;
        const std::string path = Path("whole.bmk");
        MeasureRows(m_doc, c.nRowsOnDisk);
        m_doc.partial = 0;
        dialogs.Answer(path);
        m_pFrame->OnCommand(ID_FILE_SAVE_AS);
        const std::string before = ReadFile(path);
        ASSERT_FALSE(before.empty());

        // What a run left in the window.
        MeasureRows(m_doc, c.nRowsInWindow);
        m_doc.partial = c.nPartial;
        m_doc.SetModifiedFlag(true);
        m_doc.SetTitle(m_doc.GetTitle());
        EXPECT_EQ(m_pFrame->windowTitle(),
                  QStringLiteral("whole.bmk") + (c.nPartial ? QStringLiteral(" (partial)") : QString()) + SUFFIX);

        // New asks first; the recorder gives the box's default answer, as Enter would.
        m_pFrame->OnCommand(ID_FILE_NEW);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Save changes to " + path + "?");
        EXPECT_EQ((boxes[0].type & MB_DEFBUTTON2) != 0, c.bNoFirst);
        if (c.bNoFirst)
            EXPECT_EQ(ReadFile(path), before);   // No: the whole run is still on disk
        else
            EXPECT_NE(ReadFile(path), before);   // Yes: saved over it
        EXPECT_EQ(m_pFrame->windowTitle(), QStringLiteral("Untitled") + SUFFIX);
        EXPECT_EQ(m_doc.partial, 0);
    }
}

}
