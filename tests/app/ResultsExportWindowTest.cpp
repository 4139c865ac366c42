// File > Export Results... on the offscreen platform: the dialog's request,
// the format chosen by the extension, cancelling, names that are refused
// and failures that say why.
#include "AppTestSupport.h"
#include "FrameTestSupport.h"

#include "app/ResultsCommands.h"
#include "document/ResultsExport.h"
#include "platform/base/MessageBox.h"
#include "platform/qt/FileDialogs.h"
#include "tests/support/ReadFile.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

// Row 3 is the 4 KiB row (the CSV line starts "4096,4 KiB"): 52428800 and 104857600 bytes per
// second are 50 and 100 MiB/s, and the device shares are 100 for write and 3 for read.
class ResultsExportWindowTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        RateEntry& row = m_doc.rates[3];
        row.writebps = 52428800;
        row.readbps = 104857600;
        row.writeiops = 12800;
        row.readiops = 25600;
        row.flags = RATE_WRITEBPS | RATE_READBPS | RATE_WRITEIOPS | RATE_READIOPS;
        row.writedevice = 100;
        row.readdevice = 3;
    }

    // Hidden files are listed too, so a stray temporary file left by a failed export would show up
    // in the before and after comparisons.
    QStringList Files() const { return QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden); }
};

TEST_F(ResultsExportWindowTest, JsonOrCsvIsWrittenByTheExtensionChosen)
{
    // The extension is matched without regard to case ("RUN.CSV" gives CSV), and a name with none
    // gets JSON.
    const struct
    {
        const char* name;
        bool bJson;
    } cases[] = {
        {"run.json", true},
        {"run.csv", false},
        {"RUN.CSV", false},
        {"noextension", true},   // the dialog's default extension
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMessageBoxRecorder boxes;
        CScriptedFileDialogs dialogs;
        const std::string path = Path(c.name);
        dialogs.Answer(path);
        m_pFrame->OnCommand(ID_FILE_EXPORT_RESULTS);

        ASSERT_EQ(dialogs.Requests().size(), 1u);
        const auto& request = dialogs.Requests()[0];
        EXPECT_EQ(request.kind, CScriptedFileDialogs::Kind::Save);
        EXPECT_EQ(request.title, "Export Results");
        EXPECT_EQ(request.filter, "JSON (*.json);;CSV (*.csv)");
        EXPECT_EQ(request.defaultExt, "json");
        EXPECT_EQ(request.initialName, "Untitled.json");
        EXPECT_TRUE(boxes.Boxes().empty());
        // When the name has no recognised extension, the file on disk is expected under the name
        // with ".json" added.
        const std::string written =
            ReadFile(c.bJson && ExportFormatOf(path) == ExportFormat::None ? path + ".json" : path);
        // The whole file is compared with the exporter's own output, then a known fragment is
        // searched for as well, so an exporter that is wrong in both places still fails.
        EXPECT_EQ(written, c.bJson ? ResultsJson(m_doc) : ResultsCsv(m_doc));
        EXPECT_NE(written.find(c.bJson ? "\"write_device_share\": 100"
                                       : "4096,4 KiB,52428800,104857600,12800,25600,100,3"),
                  std::string::npos)
            << written;
    }
}

TEST_F(ResultsExportWindowTest, TheDescriptionAsTheFormShowsItIsExported)
{
    CScriptedFileDialogs dialogs;
    // Control 1017 takes text typed on the form; the export must carry it although the document
    // was never saved.
    m_pView->SetDlgItemText(1017, "typed, not yet saved");
    dialogs.Answer(Path("described.json"));
    m_pFrame->OnCommand(ID_FILE_EXPORT_RESULTS);
    EXPECT_NE(ReadFile(Path("described.json")).find("\"description\": \"typed, not yet saved\""), std::string::npos);
}

TEST_F(ResultsExportWindowTest, ProposedNameFollowsTheDocumentTitle)
{
    const struct
    {
        const char* title;
        // Only a lower-case ".bmk" is replaced: "RUN1.BMK" keeps its ending and gets ".json"
        // added.
        const char* name;
    } cases[] = {
        {"run1.bmk", "run1.json"},
        {"Untitled", "Untitled.json"},
        {"RUN1.BMK", "RUN1.BMK.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        CScriptedFileDialogs dialogs;
        m_doc.SetTitle(c.title);
        m_pFrame->OnCommand(ID_FILE_EXPORT_RESULTS);
        ASSERT_EQ(dialogs.Requests().size(), 1u);
        EXPECT_EQ(dialogs.Requests()[0].initialName, c.name);
    }
}

TEST_F(ResultsExportWindowTest, CancelledDialogWritesNothingAndSaysNothing)
{
    CMessageBoxRecorder boxes;
    // With no answer scripted, the dialog returns as if cancelled.
    CScriptedFileDialogs dialogs;   // no answer: Cancel
    const QStringList before = Files();
    m_pFrame->OnCommand(ID_FILE_EXPORT_RESULTS);
    EXPECT_EQ(dialogs.Requests().size(), 1u);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_EQ(Files(), before);
}

TEST_F(ResultsExportWindowTest, RefusedNamesAndFailuresSayWhyAndWriteNothing)
{
    // An existing file with a refused extension: it must be refused by name, and its contents left
    // as they were.
    const std::string old = Path("keep.txt");
    {
        QFile file(QString::fromStdString(old));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    const struct
    {
        std::string path;
        std::string text;
        // The box's type is compared exactly: an exclamation icon for a refused name, an error
        // icon for a folder that does not exist.
        unsigned type;
    } cases[] = {
        {Path("run.txt"),
         "Results can be exported only as JSON or CSV: the file name must end in .json or .csv.\n\n" + Path("run.txt"),
         MB_ICONEXCLAMATION},
        {old, "Results can be exported only as JSON or CSV: the file name must end in .json or .csv.\n\n" + old,
         MB_ICONEXCLAMATION},
        {Path("missing/run.csv"),
         "Unable to export results to " + Path("missing/run.csv") + ": the folder " + Path("missing") +
             " does not exist.",
         MB_ICONERROR},
    };
    const QStringList before = Files();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CMessageBoxRecorder boxes;
        CScriptedFileDialogs dialogs;
        dialogs.Answer(c.path);
        m_pFrame->OnCommand(ID_FILE_EXPORT_RESULTS);
        ASSERT_EQ(boxes.Boxes().size(), 1u);
        EXPECT_EQ(boxes.Boxes()[0].text, c.text);
        EXPECT_EQ(boxes.Boxes()[0].type, c.type);
    }
    // After every case the folder holds the same files as before, none added.
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(ReadFile(old), "keep me");
}

}
