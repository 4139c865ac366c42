/*
 * Tests AddDefaultExtension and the scripted file dialogs. While a CScriptedFileDialogs exists,
 * FileDialogs() returns it and it hands out queued answers in order, recording each request. Once
 * it is destroyed, FileDialogs() returns a CQtFileDialogs again.
 */
#include "platform/qt/FileDialogs.h"

#include <gtest/gtest.h>

// Only the final path component is checked. A dot in a directory name does not count, and a
// leading dot as in ".hidden" is not taken as an extension, while an empty path stays empty.
TEST(FileDialogs, DefaultExtensionIsAddedOnlyToANameWithoutOne)
{
    const struct
    {
        const char* path;
        const char* result;
    } cases[] = {
        {"/data/run1", "/data/run1.bmk"},       {"/data/run1.bmk", "/data/run1.bmk"},
        {"/data/run1.xml", "/data/run1.xml"},   {"/data.d/run1", "/data.d/run1.bmk"},
        {"/data/.hidden", "/data/.hidden.bmk"}, {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(AddDefaultExtension(c.path, "bmk"), c.result);
    }
}

TEST(FileDialogs, ScriptedDialogsAnswerInOrderAndRecordTheRequests)
{
    {
        CScriptedFileDialogs dialogs;
        EXPECT_EQ(&FileDialogs(), &dialogs);
        dialogs.Answer("/tmp/a.bmk");
        dialogs.Answer("/tmp/saved");
        EXPECT_EQ(FileDialogs().GetOpenFileName("Open", "Benchmark Results (*.bmk)"), "/tmp/a.bmk");
        // The Save answer "/tmp/saved" gets the requested "bmk" added.
        EXPECT_EQ(FileDialogs().GetSaveFileName("Save As", "Benchmark Results (*.bmk)", "bmk", "Untitled"),
                  "/tmp/saved.bmk");
        // The two queued answers are used up, so this third request gets an empty answer.
        EXPECT_EQ(FileDialogs().GetExistingDirectory("", "/home"), "") << "an empty script cancels";
        ASSERT_EQ(dialogs.Requests().size(), 3u);
        EXPECT_EQ(dialogs.Requests()[1].kind, CScriptedFileDialogs::Kind::Save);
        EXPECT_EQ(dialogs.Requests()[1].filter, "Benchmark Results (*.bmk)");
        EXPECT_EQ(dialogs.Requests()[1].defaultExt, "bmk");
        EXPECT_EQ(dialogs.Requests()[1].initialName, "Untitled");
    }
    // Leaving the block destroyed the scripted dialogs.
    EXPECT_NE(dynamic_cast<CQtFileDialogs*>(&FileDialogs()), nullptr) << "the Qt dialogs are back";
}
